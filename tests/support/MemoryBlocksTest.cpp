// Memory blocks: the 64 KB resize rule, zero fill, text buffers, failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Exceptions.h"
#include "MemoryBlocks.h"
#include "PlatformControl.h"
#include "PrivateHeapEnvironment.h"

namespace {

// Asks the heap itself, so the tests check the real size and not the library's bookkeeping. The
// pointer must be the start of a live block in the private heap; for a text buffer that is four
// bytes before the text.
SIZE_T BlockSize(const void* block)
{
    return HeapSize(PrivateHeap(), 0, block);
}

// The range is half open: from is checked, to is not. An empty range gives true, which the resize
// table relies on when nothing was grown.
bool AllBytesAre(const void* block, size_t from, size_t to, unsigned char value)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = from; i < to; ++i) {
        if (bytes[i] != value)
            return false;
    }
    return true;
}

// The word lies directly before the text and counts itself. Copying it with memcpy avoids reading
// a uint32_t through a char pointer.
uint32_t SizeWord(const char* text)
{
    uint32_t word = 0;
    std::memcpy(&word, text - 4, sizeof word);
    return word;
}

// The message of a SystemError: the fixed first line with the code, then the
// system's message without the blanks, line breaks and periods it ends in.
void ExpectSystemErrorText(const SystemError& error)
{
    const std::string text = error.what();
    EXPECT_EQ(text, Win32ErrorText(error.Code()));
    const std::string firstLine = "Win32 Error.  Code: " + std::to_string(error.Code()) + ".\n";
    // A failed ASSERT leaves only this helper, not the calling test. It guards the substr below,
    // which needs the whole first line to be present.
    ASSERT_EQ(text.compare(0, firstLine.size(), firstLine), 0) << text;
    const std::string message = text.substr(firstLine.size());
    ASSERT_FALSE(message.empty()) << "no system message for " << error.Code();
    const char last = message.back();
    // The cast keeps characters above 127 from turning negative where char is signed, which would
    // make them look like control characters.
    EXPECT_TRUE(last != '.' && last != ' ' && static_cast<unsigned char>(last) >= 32) << text;
}

TEST(MemoryBlocks, AllocatedBlocksHaveTheExactSizeAndAreZero)
{
    void* block = nullptr;
    AllocBlock(block, 366);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockSize(block), 366u);
    EXPECT_TRUE(AllBytesAre(block, 0, 366, 0));
    FreeBlock(block);
    EXPECT_EQ(block, nullptr);
}

// Steps through 366, 732 and 1098 bytes. The first call on a null holder allocates exactly 366,
// the second rounds up to 65536, and the third already fits, so the block stays where it is.
TEST(MemoryBlocks, GrowingByOneRecordReallocatesOnlyAtTheFirstStep)
{
    void* block = nullptr;
    ResizeBlock(block, 366);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockSize(block), 366u);
    // A non-zero pattern tells the surviving bytes from the zero-filled ones.
    std::memset(block, 0xAB, 366);

    ResizeBlock(block, 732);
    EXPECT_EQ(BlockSize(block), 65536u);
    EXPECT_TRUE(AllBytesAre(block, 0, 366, 0xAB)) << "contents survive";
    EXPECT_TRUE(AllBytesAre(block, 366, 65536, 0)) << "grown bytes are zero";

    void* const grown = block;
    ResizeBlock(block, 1098);
    EXPECT_EQ(block, grown);
    EXPECT_EQ(BlockSize(block), 65536u);

    ResizeBlock(block, 0);
    EXPECT_EQ(block, nullptr);
}

// The wanted size is rounded up to a multiple of 65536 and compared with the current block. A
// smaller block grows to that step; one at least 65536 bytes larger shrinks to it; anything
// between stays. For 131072 wanted, 196607 is 65535 over and stays, while 196608 is 65536 over and
// shrinks.
TEST(MemoryBlocks, ResizeFollowsThe64KbRule)
{
    struct ResizeCase
    {
        size_t Allocated;   // exact size from AllocBlock
        size_t Wanted;
        size_t Expected;    // block size afterwards
    };
    const ResizeCase cases[] = {
        {366, 732, 65536},
        {100, 50, 65536},          // a small block takes a whole step even when asked for less
        {65535, 65536, 65536},
        {65536, 65536, 65536},
        {65536, 1, 65536},
        {65536, 65537, 131072},
        {131072, 100, 65536},      // at least 64 KB too large: shrinks
        {131072, 65536, 65536},
        {131072, 65537, 131072},   // fits the step: left alone
        {131072, 100000, 131072},
        {131072, 131072, 131072},
        {131072, 131073, 196608},
        {150000, 131072, 150000},  // at most 65535 bytes over: left alone
        {200000, 131072, 131072},  // 68928 bytes over: shrinks
        {196607, 131072, 196607},
        {196608, 131072, 131072},
    };
    for (const ResizeCase& c : cases) {
        void* block = nullptr;
        AllocBlock(block, c.Allocated);
        std::memset(block, 0xCD, c.Allocated);
        void* const before = block;
        ResizeBlock(block, c.Wanted);
        EXPECT_EQ(BlockSize(block), c.Expected) << "from " << c.Allocated << " to " << c.Wanted;
        // An unchanged size must also mean an unchanged address. Where the size changes, the block
        // may move, so the address is not checked.
        if (c.Expected == c.Allocated) {
            EXPECT_EQ(block, before) << "from " << c.Allocated << " to " << c.Wanted;
        }
        // The smaller of both sizes is what must survive. Going from 100 to 65536 leaves 100
        // pattern bytes and then zeros; going from 200000 to 131072 leaves the zero range empty.
        const size_t kept = c.Allocated < c.Expected ? c.Allocated : c.Expected;
        EXPECT_TRUE(AllBytesAre(block, 0, kept, 0xCD)) << "from " << c.Allocated << " to " << c.Wanted;
        EXPECT_TRUE(AllBytesAre(block, kept, c.Expected, 0)) << "from " << c.Allocated << " to " << c.Wanted;
        FreeBlock(block);
    }
}

TEST(MemoryBlocks, NullHoldersAndZeroSizes)
{
    void* block = nullptr;
    FreeBlock(block);
    EXPECT_EQ(block, nullptr);
    ResizeBlock(block, 0);
    EXPECT_EQ(block, nullptr);

    AllocBlock(block, 10);
    ResizeBlock(block, 0);
    EXPECT_EQ(block, nullptr);
    // The count covers the whole private heap, so a block left behind by an earlier test would
    // fail this too.
    EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), 0u);
}

// Sizes are in bytes, not elements. The typed pointer itself is updated, so numbers can be used
// right after a resize that moved the block.
TEST(MemoryBlocks, TypedHoldersStayCurrent)
{
    int* numbers = nullptr;
    ResizeBlock(numbers, 4 * sizeof(int));
    ASSERT_NE(numbers, nullptr);
    numbers[3] = 7;
    ResizeBlock(numbers, 100 * sizeof(int));
    EXPECT_EQ(numbers[3], 7);
    EXPECT_EQ(numbers[99], 0);
    FreeBlock(numbers);
    EXPECT_EQ(numbers, nullptr);
}

TEST(MemoryBlocks, BlockHolderFreesOnEveryWayOut)
{
    try {
        BlockHolder<int> holder(16 * sizeof(int));
        ASSERT_NE(holder.Get(), nullptr);
        // Holder() gives access to the stored pointer itself, so the resize updates it and the
        // destructor frees the current block, not the old one.
        ResizeBlock(holder.Holder(), 32 * sizeof(int));
        EXPECT_EQ(holder[31], 0);
        throw std::runtime_error("leaving early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), 0u);

    int* kept = nullptr;
    {
        BlockHolder<int> holder(sizeof(int));
        // Release hands the block to the caller and empties the holder. The destructor then frees
        // nothing, which is why one block is still alive below and must be freed by hand.
        kept = holder.Release();
        EXPECT_EQ(holder.Get(), nullptr);
    }
    EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), 1u);
    FreeBlock(kept);
}

// The size word is the text space plus its own 4 bytes: 10 + 4 = 14 for AllocText(10).
// DuplicateText adds the terminator, so "abc" gives 3 + 1 + 4 = 8 and "" gives 5.
TEST(TextBuffers, CarryTheirSizeWord)
{
    TextHolder buffer(AllocText(10));
    ASSERT_NE(buffer.Get(), nullptr);
    EXPECT_EQ(SizeWord(buffer.Get()), 14u);
    EXPECT_EQ(BlockSize(buffer.Get() - 4), 14u);
    EXPECT_TRUE(AllBytesAre(buffer.Get(), 0, 10, 0));

    TextHolder copy(DuplicateText("abc"));
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_STREQ(copy.Get(), "abc");
    EXPECT_EQ(SizeWord(copy.Get()), 8u);

    TextHolder empty(DuplicateText(""));
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(empty.Get()[0], '\0');
    EXPECT_EQ(SizeWord(empty.Get()), 5u);

    // A null text stays null and does not become an empty copy.
    EXPECT_EQ(DuplicateText(nullptr), nullptr);
    FreeText(nullptr);
}

TEST(MemoryBlocks, FailedAllocationNullsTheHolderAndRaises)
{
    int stale = 0;
    // The holder starts non-null so that the test can see it being cleared on failure.
    void* block = &stale;
    PlatformFailHeapAllocation(1);
    try {
        AllocBlock(block, 100);
        FAIL() << "no exception";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        ExpectSystemErrorText(error);
    }
    EXPECT_EQ(block, nullptr);

    // The typed form as well.
    int* numbers = &stale;
    // The earlier request was used up by the failed allocation, so it is made again before each
    // call that should fail.
    PlatformFailHeapAllocation(1);
    EXPECT_THROW(AllocBlock(numbers, 100), SystemError);
    EXPECT_EQ(numbers, nullptr);

    PlatformFailHeapAllocation(1);
    EXPECT_THROW(AllocText(5), SystemError);
}

// Unlike AllocBlock, a failed resize leaves the old block, its contents and the holder as they
// were, so the caller still owns the block and must free it.
TEST(MemoryBlocks, FailedResizeKeepsBlockAndHolder)
{
    void* block = nullptr;
    AllocBlock(block, 366);
    std::memset(block, 0xAB, 366);
    void* const before = block;

    PlatformFailHeapAllocation(1);
    try {
        ResizeBlock(block, 732);
        FAIL() << "no exception";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        ExpectSystemErrorText(error);
    }
    EXPECT_EQ(block, before);
    EXPECT_EQ(BlockSize(block), 366u);
    EXPECT_TRUE(AllBytesAre(block, 0, 366, 0xAB));
    FreeBlock(block);

    // A null holder allocates, and stays null when that fails.
    PlatformFailHeapAllocation(1);
    EXPECT_THROW(ResizeBlock(block, 10), SystemError);
    EXPECT_EQ(block, nullptr);
}

TEST(MemoryBlocks, FailedFreeKeepsTheHolder)
{
    // The heap refuses a pointer that is none of its blocks.
    char notABlock[16] = {};
    void* block = notABlock;
    try {
        FreeBlock(block);
        FAIL() << "no exception";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.Code(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        ExpectSystemErrorText(error);
    }
    EXPECT_EQ(block, static_cast<void*>(notABlock));

    char* typed = notABlock;
    EXPECT_THROW(FreeBlock(typed), SystemError);
    EXPECT_EQ(typed, notABlock);
    // FreeText steps back over the size word. Passing the address 4 bytes in makes it arrive at
    // the start of the array, which the heap refuses.
    EXPECT_THROW(FreeText(notABlock + 4), SystemError);
}

TEST(MemoryBlocks, HolderDestructorsSwallowAFailedFree)
{
    // A destructor that let the failure out would end the program; one that
    // never asked the heap would leave the marker as the last error.
    const DWORD marker = 0x5EEDu;
    char notABlock[16] = {};
    SetLastError(marker);
    {
        BlockHolder<char> holder;
        holder.Holder() = notABlock;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(marker);
    {
        TextHolder text(notABlock + 4);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(AllBytesAre(notABlock, 0, sizeof notABlock, 0));
}

TEST(MemoryBlocks, SizeBeyondTheLastStepFails)
{
    void* block = nullptr;
    AllocBlock(block, 16);
    void* const before = block;
    // This is the largest size_t. Rounding it up to the next 64 KB would wrap round to a tiny
    // size, so the call must fail and leave the 16 bytes alone.
    EXPECT_THROW(ResizeBlock(block, static_cast<size_t>(-1)), SystemError);
    EXPECT_EQ(block, before);
    EXPECT_EQ(BlockSize(block), 16u);
    FreeBlock(block);
}

TEST(Win32ErrorText, FormatsTheCodeAndTheSystemMessage)
{
    // Code 0 gives the fixed sentence alone, without the code line or a system message.
    EXPECT_EQ(Win32ErrorText(0), "A Win32 API function failed");
    EXPECT_EQ(SystemError(0).what(), std::string("A Win32 API function failed"));

    const SystemError denied(ERROR_ACCESS_DENIED);
    EXPECT_EQ(denied.Code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_STREQ(denied.ClassName(), "SystemError");
    ExpectSystemErrorText(denied);

    // FromLastError reads the thread's last error, so no other call may come between these two
    // lines.
    SetLastError(ERROR_FILE_NOT_FOUND);
    const SystemError last = SystemError::FromLastError();
    EXPECT_EQ(last.Code(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ExpectSystemErrorText(last);
}

} // namespace
