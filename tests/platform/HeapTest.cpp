// Private heaps: zero fill, reallocation, live counts and refused pointers.
#include <gtest/gtest.h>

#include <cstring>

#include "Conformance.h"
#include "PlatformControl.h"

namespace {

// A heap for one test, destroyed with it.
class HeapHolder
{
public:
    // Growable as the plug-in's own heap, or fixed-size with a maximum.
    explicit HeapHolder(SIZE_T maximum = 0) : m_heap(HeapCreate(0, maximum ? 0 : 0x20000, maximum)) {}
    // The handle is null when HeapCreate failed or when Destroy has already run, and in both cases
    // nothing is left to destroy.
    ~HeapHolder()
    {
        if (m_heap != nullptr)
            HeapDestroy(m_heap);
    }
    HeapHolder(const HeapHolder&) = delete;
    HeapHolder& operator=(const HeapHolder&) = delete;
    HANDLE Get() const { return m_heap; }
    // Destroys the heap now (for tests of a destroyed heap).
    void Destroy()
    {
        HeapDestroy(m_heap);
        // Without this the destructor would destroy the same heap again.
        m_heap = nullptr;
    }

private:
    HANDLE m_heap;
};

// Checks the range from "from" up to but not including "to". An empty range counts as true, which
// the allocation of size 0 relies on.
bool AllBytesAre(const void* block, size_t from, size_t to, unsigned char value)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

TEST(Heap, ZeroMemoryAllocationsAreZeroAndExactlySized)
{
    HeapHolder heap;
    ASSERT_NE(heap.Get(), nullptr);
    // Size 0 must still give a real block that can be measured and freed. The last size, 1048576
    // bytes, is larger than the 0x20000 (131072) the heap starts with, so the heap has to grow for
    // it.
    for (SIZE_T size : {SIZE_T(0), SIZE_T(1), SIZE_T(366), SIZE_T(65536), SIZE_T(1) << 20}) {
        ArmLastError();
        void* block = HeapAlloc(heap.Get(), HEAP_ZERO_MEMORY, size);
        ASSERT_NE(block, nullptr) << "size " << size;
        EXPECT_EQ(GetLastError(), LastErrorMarker) << "a success leaves the last error alone";
        EXPECT_EQ(HeapSize(heap.Get(), 0, block), size);
        EXPECT_TRUE(AllBytesAre(block, 0, size, 0)) << "size " << size;
        EXPECT_TRUE(HeapFree(heap.Get(), 0, block));
    }
}

TEST(Heap, ReAllocationKeepsContentsAndZeroesGrowth)
{
    HeapHolder heap;
    void* block = HeapAlloc(heap.Get(), 0, 366);
    ASSERT_NE(block, nullptr);
    // A fill other than 0 makes the two halves of the next check distinct: bytes 0 to 365 must
    // still be 0xAB, and bytes 366 to 65535 must be 0.
    std::memset(block, 0xAB, 366);

    block = HeapReAlloc(heap.Get(), HEAP_ZERO_MEMORY, block, 65536);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(heap.Get(), 0, block), 65536u);
    EXPECT_TRUE(AllBytesAre(block, 0, 366, 0xAB));
    EXPECT_TRUE(AllBytesAre(block, 366, 65536, 0));

    block = HeapReAlloc(heap.Get(), HEAP_ZERO_MEMORY, block, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(heap.Get(), 0, block), 100u);
    EXPECT_TRUE(AllBytesAre(block, 0, 100, 0xAB));

    // Growing again after a shrink: the bytes beyond the old 100 are zero
    // again, not what the block held before.
    block = HeapReAlloc(heap.Get(), HEAP_ZERO_MEMORY, block, 366);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllBytesAre(block, 0, 100, 0xAB));
    EXPECT_TRUE(AllBytesAre(block, 100, 366, 0));
    EXPECT_TRUE(HeapFree(heap.Get(), 0, block));
}

TEST(Heap, InPlaceOnlyReAllocationNeverMoves)
{
    HeapHolder heap;
    void* block = HeapAlloc(heap.Get(), 0, 4096);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 4096);

    // Shrinking needs no new room, so with this flag it has to succeed and return the very same
    // pointer.
    EXPECT_EQ(HeapReAlloc(heap.Get(), HEAP_REALLOC_IN_PLACE_ONLY, block, 1000), block);
    EXPECT_EQ(HeapSize(heap.Get(), 0, block), 1000u);

    ArmLastError();
    // 16 MB cannot be had in place. The result is compared and not stored in "block", because the
    // null would lose the only pointer to a block that is still live.
    EXPECT_EQ(HeapReAlloc(heap.Get(), HEAP_REALLOC_IN_PLACE_ONLY, block, 1 << 24), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(HeapSize(heap.Get(), 0, block), 1000u) << "a failed reallocation leaves the block";
    EXPECT_TRUE(AllBytesAre(block, 0, 1000, 0x5A));
    EXPECT_TRUE(HeapFree(heap.Get(), 0, block));
}

TEST(Heap, LiveCountsFollowAllocationsPerHeapAndOverall)
{
    // Both counts cover the whole process, so the test compares with what was there at its start
    // instead of with 0.
    const DWORD heapsBefore = PlatformLiveHeaps();
    const DWORD blocksBefore = PlatformAllHeapsLiveBlocks();
    {
        HeapHolder first, second;
        EXPECT_EQ(PlatformLiveHeaps(), heapsBefore + 2);
        void* a = HeapAlloc(first.Get(), 0, 10);
        void* b = HeapAlloc(first.Get(), 0, 20);
        void* c = HeapAlloc(second.Get(), 0, 30);
        EXPECT_EQ(PlatformHeapLiveBlocks(first.Get()), 2u);
        EXPECT_EQ(PlatformHeapLiveBlocks(second.Get()), 1u);
        EXPECT_EQ(PlatformAllHeapsLiveBlocks(), blocksBefore + 3);

        // A reallocation moves a block but does not add one.
        b = HeapReAlloc(first.Get(), 0, b, 1 << 20);
        EXPECT_EQ(PlatformHeapLiveBlocks(first.Get()), 2u);

        EXPECT_TRUE(HeapFree(first.Get(), 0, a));
        EXPECT_EQ(PlatformHeapLiveBlocks(first.Get()), 1u);
        EXPECT_EQ(PlatformAllHeapsLiveBlocks(), blocksBefore + 2);
        (void)b;
        (void)c;
        // Destroying the heaps frees what they still hold.
    }
    // Two blocks were never freed one by one, the reallocated "b" and "c" of the second heap. The
    // overall count can return to its start only if destroying a heap also takes its blocks out of
    // the count.
    EXPECT_EQ(PlatformLiveHeaps(), heapsBefore);
    EXPECT_EQ(PlatformAllHeapsLiveBlocks(), blocksBefore);
}

TEST(Heap, RefusesPointersThatAreNotItsLiveBlocks)
{
    HeapHolder heap, other;
    char* block = static_cast<char*>(HeapAlloc(heap.Get(), 0, 64));
    void* foreign = HeapAlloc(other.Get(), 0, 64);
    // Nothing is allocated after this block is freed, so its address is not handed out again and
    // stays a pointer to no live block.
    void* freed = HeapAlloc(heap.Get(), 0, 64);
    ASSERT_TRUE(HeapFree(heap.Get(), 0, freed));

    struct Case
    {
        const char* Name;
        const void* Pointer;
    };
    const Case cases[] = {
        {"block of another heap", foreign},
        {"pointer into a block", block + 8},
        {"freed block", freed},
    };
    for (const Case& c : cases) {
        ArmLastError();
        EXPECT_FALSE(HeapFree(heap.Get(), 0, const_cast<void*>(c.Pointer))) << c.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.Name;
        ArmLastError();
        // HeapSize reports failure as the largest SIZE_T value, since 0 is the valid size of an
        // empty block.
        EXPECT_EQ(HeapSize(heap.Get(), 0, c.Pointer), static_cast<SIZE_T>(-1)) << c.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.Name;
        ArmLastError();
        EXPECT_EQ(HeapReAlloc(heap.Get(), 0, const_cast<void*>(c.Pointer), 128), nullptr) << c.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.Name;
    }
    // Only "block" is left: "freed" went before the loop, and "foreign" is counted in the other
    // heap.
    EXPECT_EQ(PlatformHeapLiveBlocks(heap.Get()), 1u) << "refused calls changed nothing";

    // Freeing null is allowed and does nothing.
    ArmLastError();
    EXPECT_TRUE(HeapFree(heap.Get(), 0, nullptr));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_TRUE(HeapFree(heap.Get(), 0, block));
    EXPECT_TRUE(HeapFree(other.Get(), 0, foreign));
}

TEST(Heap, RefusesHandlesThatAreNotLiveHeaps)
{
    HeapHolder heap;
    // Copied before Destroy sets the holder's handle to null, so the loop can try the value of a
    // heap that once existed.
    HANDLE destroyed = heap.Get();
    heap.Destroy();
    int notAHeap = 0;
    for (HANDLE handle : {destroyed, static_cast<HANDLE>(&notAHeap), static_cast<HANDLE>(nullptr)}) {
        ArmLastError();
        EXPECT_EQ(HeapAlloc(handle, 0, 10), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        EXPECT_FALSE(HeapDestroy(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        ArmLastError();
        // The pointer is no heap block either, yet ERROR_INVALID_HANDLE is expected and not
        // ERROR_INVALID_PARAMETER, so the handle must be checked first.
        EXPECT_FALSE(HeapFree(handle, 0, &notAHeap));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(PlatformHeapLiveBlocks(handle), 0u);
    }
}

TEST(Heap, ArmedFailureHitsExactlyTheNthAllocation)
{
    HeapHolder heap;
    // Allocated before the failure is armed, so it does not use up one of the three counted calls.
    void* kept = HeapAlloc(heap.Get(), 0, 16);
    std::memset(kept, 0x11, 16);

    // Reallocations count as well: the two HeapAlloc calls are numbers one and two, and the
    // HeapReAlloc of "kept" is the third. It must fail without touching the 16 bytes it was given.
    PlatformFailHeapAllocation(3);
    void* first = HeapAlloc(heap.Get(), 0, 8);
    void* second = HeapAlloc(heap.Get(), HEAP_ZERO_MEMORY, 8);
    ArmLastError();
    EXPECT_EQ(HeapReAlloc(heap.Get(), 0, kept, 4096), nullptr) << "the third allocation fails";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(HeapSize(heap.Get(), 0, kept), 16u);
    EXPECT_TRUE(AllBytesAre(kept, 0, 16, 0x11));
    void* fourth = HeapAlloc(heap.Get(), 0, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(fourth, nullptr) << "the countdown disarms itself";

    PlatformFailHeapAllocation(1);
    PlatformFailHeapAllocation(0);
    void* fifth = HeapAlloc(heap.Get(), 0, 8);
    EXPECT_NE(fifth, nullptr) << "0 disarms";
    // The five are "kept", "first", "second", "fourth" and "fifth". The failed reallocation
    // neither added a block nor took one away.
    EXPECT_EQ(PlatformHeapLiveBlocks(heap.Get()), 5u);
}

TEST(Heap, FixedSizeHeapRefusesGrowthPastItsMaximum)
{
    HeapHolder heap(4096);
    ASSERT_NE(heap.Get(), nullptr);
    // Leaves 96 of the 4096 bytes. The 200 asked for next would make 4200, and growing this block
    // to 5000 would pass the maximum by itself.
    void* block = HeapAlloc(heap.Get(), 0, 4000);
    ASSERT_NE(block, nullptr);
    ArmLastError();
    EXPECT_EQ(HeapAlloc(heap.Get(), 0, 200), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    ArmLastError();
    EXPECT_EQ(HeapReAlloc(heap.Get(), 0, block, 5000), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(HeapFree(heap.Get(), 0, block));
    // The full 4096 bytes must fit in one block, so only the bytes asked for may count against the
    // maximum.
    EXPECT_NE(HeapAlloc(heap.Get(), 0, 4096), nullptr) << "freed room is usable again";

    ArmLastError();
    EXPECT_EQ(HeapCreate(0, 8192, 4096), nullptr) << "maximum below the initial size";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
