// Sizes in a column: every digit when they fit, else a rounded size with
// its unit, never the first digits of a number too long for the column.
#include <gtest/gtest.h>

#include "CompactSize.h"

namespace {

TEST(CompactSize, FitsTheColumnWithTheMostPreciseUnitAndNeverCutsTheDigits)
{
    struct Case
    {
        uint64_t Size;
        int Width;
        const char* Shown;
    };
    const Case cases[] = {
        {0, 8, "0"},
        {12345678, 8, "12345678"},               // exactly the column's width
        {123456789, 8, "120563K"},               // one digit too many: kilobytes
        {1090224001, 8, "1064672K"},             // a 1 GB job in the queue's size column
        {1090224001, 5, "1040M"},
        {1090224001, 4, "1G"},
        {1073741824, 10, "1073741824"},          // the file panel's column holds it whole
        {5368709120ull, 9, "5242880K"},
        {5368709120ull, 3, "5G"},
        {1535, 3, "1K"},                         // rounded down below the half
        {1536, 3, "2K"},                         // and up from it
        {1048575, 4, "1M"},                      // 1023.999K rounds to 1024K, too wide: M
        {UINT64_MAX, 3, "16E"},                  // the largest size has a form
        {UINT64_MAX, 2, "##"},                   // a column too narrow for any form
        {10, 1, "#"},
        {7, 1, "7"},
        {7, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Size) + " in " + std::to_string(c.Width));
        EXPECT_EQ(CompactSize(c.Size, c.Width), c.Shown);
    }
}

} // namespace
