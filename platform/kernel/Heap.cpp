// Private heaps: HeapCreate and friends over the C allocator.
//
// Every heap keeps a table of its blocks, so that a block of another heap, a
// pointer into the middle of a block or a freed block is refused with an
// error instead of corrupting memory, and so that tests can count what is
// still allocated. One mutex guards all heaps; HEAP_NO_SERIALIZE is accepted
// and ignored. HEAP_GENERATE_EXCEPTIONS is accepted too, but failures are
// always reported by result and last error (there are no structured
// exceptions here).
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "FaultSites.h"
#include "PlatformControl.h"

namespace {

struct Heap
{
    SIZE_T MaximumSize = 0;              // 0: growable
    SIZE_T BytesInUse = 0;               // sum of the blocks' sizes
    std::unordered_map<void*, SIZE_T> Blocks; // block -> size asked for
};

std::mutex g_heapLock;
std::unordered_set<Heap*> g_heaps;       // every live heap
DWORD g_failCountdown = 0;               // PlatformFailHeapAllocation

// Finds the heap behind a handle; null (with ERROR_INVALID_HANDLE set) when
// the handle is not a live heap. Caller holds g_heapLock.
Heap* FindHeap(HANDLE handle)
{
    Heap* heap = static_cast<Heap*>(handle);
    if (g_heaps.count(heap) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return heap;
}

// Consumes one allocation from the test countdown; true when this one is
// the allocation that must fail. Caller holds g_heapLock.
bool AllocationMustFail()
{
    if (g_failCountdown == 0)
        return false;
    return --g_failCountdown == 0;
}

// True when a heap with a maximum has room for growth more bytes.
bool HeapHasRoom(const Heap& heap, SIZE_T growth)
{
    return heap.MaximumSize == 0 || growth <= heap.MaximumSize - heap.BytesInUse;
}

} // namespace

// HeapCreate: makes a new, empty heap. A non-zero maximum makes the heap
// fixed-size: allocations that would take its blocks past that many bytes
// fail. Returns the heap's handle; null with ERROR_INVALID_PARAMETER when the
// maximum is below the initial size, ERROR_NOT_ENOUGH_MEMORY when out of
// memory.
HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize)
{
    if (maximumSize != 0 && maximumSize < initialSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Heap* heap = new (std::nothrow) Heap;
    if (heap == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->MaximumSize = maximumSize;
    std::lock_guard<std::mutex> lock(g_heapLock);
    g_heaps.insert(heap);
    return heap;
}

// HeapDestroy: frees every block of the heap and the heap itself. Fails with
// ERROR_INVALID_HANDLE for a handle that is not a live heap.
BOOL WINAPI HeapDestroy(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    Heap* heap = FindHeap(handle);
    if (heap == nullptr)
        return FALSE;
    for (auto& block : heap->Blocks)
        std::free(block.first);
    g_heaps.erase(heap);
    delete heap;
    return TRUE;
}

// HeapAlloc: a block of exactly bytes bytes (0 is allowed and gives a
// distinct block of size 0), zero-filled with HEAP_ZERO_MEMORY. Returns null
// with ERROR_INVALID_HANDLE for a bad heap, ERROR_NOT_ENOUGH_MEMORY when
// memory, the heap's maximum or the test countdown says no.
LPVOID WINAPI HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    Heap* heap = FindHeap(handle);
    if (heap == nullptr)
        return nullptr;
    if (AllocationMustFail() || SiteFailure(PLATFORM_SITE_HEAP, "HeapAlloc") != ERROR_SUCCESS ||
        !HeapHasRoom(*heap, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // malloc(0) may give null; a zero-size block must still be a real one.
    void* block = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->Blocks.emplace(block, bytes);
    heap->BytesInUse += bytes;
    return block;
}

// HeapReAlloc: gives the block a new size, keeping its contents up to the
// smaller of the two sizes; with HEAP_ZERO_MEMORY the bytes added by growth
// are zero. With HEAP_REALLOC_IN_PLACE_ONLY the block may not move, which
// works only while the new size fits the memory already behind it. Returns
// the (possibly moved) block; null with ERROR_INVALID_HANDLE for a bad heap,
// ERROR_INVALID_PARAMETER for a pointer that is not a block of this heap,
// ERROR_NOT_ENOUGH_MEMORY when the block cannot grow. The old block stays
// valid and unchanged on failure.
LPVOID WINAPI HeapReAlloc(HANDLE handle, DWORD flags, LPVOID memory, SIZE_T bytes)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    Heap* heap = FindHeap(handle);
    if (heap == nullptr)
        return nullptr;
    auto found = heap->Blocks.find(memory);
    if (found == heap->Blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZE_T oldSize = found->second;
    const SIZE_T growth = bytes > oldSize ? bytes - oldSize : 0;
    if (AllocationMustFail() || SiteFailure(PLATFORM_SITE_HEAP, "HeapReAlloc") != ERROR_SUCCESS ||
        !HeapHasRoom(*heap, growth)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    void* block = memory;
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
        if (bytes > malloc_usable_size(memory)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    } else {
        block = std::realloc(memory, bytes ? bytes : 1);
        if (block == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize)
        std::memset(static_cast<char*>(block) + oldSize, 0, bytes - oldSize);

    heap->Blocks.erase(found);
    heap->Blocks.emplace(block, bytes);
    heap->BytesInUse = heap->BytesInUse - oldSize + bytes;
    return block;
}

// HeapFree: frees one block; a null pointer is accepted and does nothing.
// Fails with ERROR_INVALID_HANDLE for a bad heap and ERROR_INVALID_PARAMETER
// for a pointer that is not a live block of this heap (double frees
// included).
BOOL WINAPI HeapFree(HANDLE handle, DWORD flags, LPVOID memory)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    Heap* heap = FindHeap(handle);
    if (heap == nullptr)
        return FALSE;
    if (memory == nullptr)
        return TRUE;
    auto found = heap->Blocks.find(memory);
    if (found == heap->Blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    heap->BytesInUse -= found->second;
    heap->Blocks.erase(found);
    std::free(memory);
    return TRUE;
}

// HeapSize: the size last asked for the block. Returns (SIZE_T)-1 with
// ERROR_INVALID_HANDLE for a bad heap, ERROR_INVALID_PARAMETER for a pointer
// that is not a live block of this heap.
SIZE_T WINAPI HeapSize(HANDLE handle, DWORD flags, LPCVOID memory)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    Heap* heap = FindHeap(handle);
    if (heap == nullptr)
        return static_cast<SIZE_T>(-1);
    auto found = heap->Blocks.find(const_cast<void*>(memory));
    if (found == heap->Blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return found->second;
}

// PlatformHeapLiveBlocks: blocks allocated and not freed in one heap; 0 for
// a handle that is not a live heap.
DWORD WINAPI PlatformHeapLiveBlocks(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    Heap* heap = static_cast<Heap*>(handle);
    return g_heaps.count(heap) ? static_cast<DWORD>(heap->Blocks.size()) : 0;
}

// PlatformAllHeapsLiveBlocks: blocks allocated and not freed in every live
// heap of the process.
DWORD WINAPI PlatformAllHeapsLiveBlocks(void)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    DWORD count = 0;
    for (const Heap* heap : g_heaps)
        count += static_cast<DWORD>(heap->Blocks.size());
    return count;
}

// PlatformLiveHeaps: heaps created and not destroyed.
DWORD WINAPI PlatformLiveHeaps(void)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    return static_cast<DWORD>(g_heaps.size());
}

// PlatformFailHeapAllocation: the nth next HeapAlloc or HeapReAlloc that
// reaches the allocation step (1: the very next) fails with
// ERROR_NOT_ENOUGH_MEMORY; 0 disarms.
void WINAPI PlatformFailHeapAllocation(DWORD nth)
{
    std::lock_guard<std::mutex> lock(g_heapLock);
    g_failCountdown = nth;
}
