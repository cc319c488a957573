// The printer handles of the winspool calls: what a handle holds, the
// table of handles and the one lock of the calls. Shared by the winspool
// files of this folder. (Linux layer only.)
#pragma once

#include "SpoolerBackend.h"

#ifndef _WIN32

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Winspool {

// What a printer handle stands for.
struct PrinterHandle
{
    SpoolerPrinterId Printer = 0;
    SpoolerBackend* Backend = nullptr;          // the one that opened it, whatever is chosen since
    bool Server = false;                        // the local print server's (no printer)
    ACCESS_MASK Access = 0;
    std::string Datatype;                       // from the defaults; empty: none
    std::unique_ptr<SpoolerDocument> Document;  // the document being spooled
};

// Handles live in slots of a table that only grows: a slot, once made, is
// never freed, so any handle value, open, closed or made up, can be looked
// up without the global lock and without touching freed memory. A handle
// value is its slot's index and the slot's generation, which changes at
// every open, so a closed handle stays invalid after its slot is reused:
//   bits 0-1 zero, 2-19 the index, 20-30 the generation (never 0), 31 zero.
// The value is never null, never INVALID_HANDLE_VALUE and never negative.
constexpr unsigned HandleIndexBits = 18;
constexpr unsigned HandleGenerationBits = 11;
constexpr uintptr_t HandleIndexMask = (uintptr_t(1) << HandleIndexBits) - 1;
constexpr uintptr_t HandleGenerationMask = (uintptr_t(1) << HandleGenerationBits) - 1;
constexpr unsigned HandleChunkBits = 10;   // slots made at a time
constexpr size_t HandleChunkSize = size_t(1) << HandleChunkBits;
constexpr size_t HandleChunks = (HandleIndexMask + 1) >> HandleChunkBits;

// One slot; its own cache line, so threads working on distinct handles do
// not share one.
struct alignas(64) HandleSlot
{
    // Held by whoever uses the handle in this slot: one call at a time per
    // handle, and a close waits for the call that is in it.
    std::atomic<bool> Busy{false};
    // Written under the slot lock and the global lock; read under either.
    uintptr_t Generation = 0;   // of the handle open here (or last open)
    bool Open = false;
    PrinterHandle Handle;
};

// The slot table, the global lock and the count of open handles
// (SpoolerHandles.cpp).
extern std::atomic<HandleSlot*> g_slotChunks[HandleChunks];
extern std::mutex g_mutex;
extern DWORD g_openHandles;

// Use of the handle behind a HANDLE value for the length of a call: the
// slot's lock is held from the lookup to the end of the use. Empty (and
// nothing held) when the value is not an open printer handle; a handle on
// the print server counts only where serverToo says so (ClosePrinter), as
// it has no printer for the other calls to work on.
class HandleUse
{
public:
    explicit HandleUse(HANDLE value, bool serverToo = false)
    {
        const uintptr_t bits = reinterpret_cast<uintptr_t>(value);
        const uintptr_t index = (bits >> 2) & HandleIndexMask;
        const uintptr_t generation = bits >> (2 + HandleIndexBits);
        if ((bits & 3) != 0 || generation == 0 || generation > HandleGenerationMask)
            return;
        HandleSlot* chunk = g_slotChunks[index >> HandleChunkBits].load(std::memory_order_acquire);
        if (chunk == nullptr)
            return;
        HandleSlot& slot = chunk[index & (HandleChunkSize - 1)];
        Lock(slot);
        if (!slot.Open || slot.Generation != generation || (slot.Handle.Server && !serverToo)) {
            slot.Busy.store(false, std::memory_order_release);
            return;
        }
        m_slot = &slot;
        m_index = static_cast<uint32_t>(index);
    }
    ~HandleUse()
    {
        if (m_slot)
            m_slot->Busy.store(false, std::memory_order_release);
    }
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;

    explicit operator bool() const { return m_slot != nullptr; }
    PrinterHandle* operator->() const { return &m_slot->Handle; }
    HandleSlot& Slot() const { return *m_slot; }
    uint32_t Index() const { return m_index; }

    // Takes a slot's lock. Two calls on one handle at once are rare (and a
    // caller's race), so waiting gives the processor away rather than spin.
    static void Lock(HandleSlot& slot)
    {
        while (slot.Busy.exchange(true, std::memory_order_acquire))
            while (slot.Busy.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }

private:
    HandleSlot* m_slot = nullptr;
    uint32_t m_index = 0;
};

// The table's room, opening and forgetting, and the rights a handle
// carries (SpoolerHandles.cpp).
bool HandleRoomLeft();
HANDLE OpenHandle(SpoolerBackend& backend, SpoolerPrinterId printer, ACCESS_MASK access, const char* datatype,
                  bool server = false);
std::unique_ptr<SpoolerDocument> ForgetHandle(HandleUse& use);
ACCESS_MASK MapAccess(ACCESS_MASK desired);

} // namespace Winspool

#endif // !_WIN32
