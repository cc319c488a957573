// The printer handles of the winspool calls (SpoolerHandles.h).

#include "SpoolerHandles.h"

#include <deque>

namespace {

// Generic rights as the spooler maps them onto printer rights.
constexpr ACCESS_MASK GenericAll = 0x10000000;
constexpr ACCESS_MASK GenericExecute = 0x20000000;
constexpr ACCESS_MASK GenericWrite = 0x40000000;
constexpr ACCESS_MASK GenericRead = 0x80000000;

// A closed slot is reused only once this many are free, first closed first
// reused, so a stale handle matches a new one only after hundreds of
// thousands of opens.
constexpr size_t HandleReuseAfter = 256;

// The table's state besides the slots (under the global lock).
size_t g_slotsMade = 0;             // slots in the table
std::deque<uint32_t> g_freeSlots;   // closed slots, in the order they were closed

} // namespace

namespace Winspool {

// The slot table: chunks of slots made under the global lock, published
// with release and read with acquire by lookups that do not take it. They
// are never freed, as a thread may be in a call while the process ends.
std::atomic<HandleSlot*> g_slotChunks[HandleChunks];

// One lock for the handle table and every call but WritePrinter: those
// calls are short or go to the back-end, which serialises them anyway.
// Lock order: the global lock, then a slot lock.
std::mutex g_mutex;
DWORD g_openHandles = 0;

// Whether another handle can be opened (under the global lock).
bool HandleRoomLeft()
{
    return !g_freeSlots.empty() || g_slotsMade <= HandleIndexMask;
}

// A new handle on a printer (or the print server), counted among the open
// ones (under the global lock); null when the table is full.
HANDLE OpenHandle(SpoolerBackend& backend, SpoolerPrinterId printer, ACCESS_MASK access, const char* datatype,
                  bool server)
{
    uint32_t index = 0;
    if (!g_freeSlots.empty() && (g_freeSlots.size() > HandleReuseAfter || g_slotsMade > HandleIndexMask)) {
        index = g_freeSlots.front();
        g_freeSlots.pop_front();
    } else if (g_slotsMade <= HandleIndexMask) {
        index = static_cast<uint32_t>(g_slotsMade);
        std::atomic<HandleSlot*>& chunk = g_slotChunks[index >> HandleChunkBits];
        if (chunk.load(std::memory_order_relaxed) == nullptr)
            chunk.store(new HandleSlot[HandleChunkSize], std::memory_order_release);
        ++g_slotsMade;
    } else {
        return nullptr;
    }
    HandleSlot& slot =
        g_slotChunks[index >> HandleChunkBits].load(std::memory_order_relaxed)[index & (HandleChunkSize - 1)];
    HandleUse::Lock(slot);
    slot.Generation = slot.Generation % HandleGenerationMask + 1;
    slot.Open = true;
    slot.Handle.Printer = printer;
    slot.Handle.Backend = &backend;
    slot.Handle.Server = server;
    slot.Handle.Access = access;
    slot.Handle.Datatype = datatype ? datatype : "";
    const uintptr_t value = ((slot.Generation << HandleIndexBits) | index) << 2;
    slot.Busy.store(false, std::memory_order_release);
    ++g_openHandles;
    return reinterpret_cast<HANDLE>(value);
}

// Forgets an open handle (under the global lock and its slot's lock): its
// slot is free once the use ends. The document it had open is the
// caller's to end.
std::unique_ptr<SpoolerDocument> ForgetHandle(HandleUse& use)
{
    HandleSlot& slot = use.Slot();
    std::unique_ptr<SpoolerDocument> document = std::move(slot.Handle.Document);
    slot.Open = false;
    slot.Handle.Datatype = std::string();
    g_freeSlots.push_back(use.Index());
    --g_openHandles;
    return document;
}

// Maps the rights asked for onto the printer rights a handle carries: no
// rights means use, generic rights become their printer equivalents.
ACCESS_MASK MapAccess(ACCESS_MASK desired)
{
    if (desired == 0)
        return PRINTER_ACCESS_USE;
    ACCESS_MASK mapped = desired & ~(GenericAll | GenericExecute | GenericWrite | GenericRead | SYNCHRONIZE);
    if (desired & GenericAll)
        mapped |= PRINTER_ALL_ACCESS;
    if (desired & (GenericRead | GenericWrite | GenericExecute))
        mapped |= READ_CONTROL | PRINTER_ACCESS_USE;
    return mapped;
}

} // namespace Winspool
