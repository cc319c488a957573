// CompareNames: console-code-page names compared by the user's locale.
#include <gtest/gtest.h>

#include <string>

#include "Exceptions.h"
#include "NameCompare.h"
#include "PlatformControl.h"
#include "PrivateHeapEnvironment.h"

namespace {

// Each test may switch the code pages; the pair in force before comes back.
class NameCompare : public testing::Test
{
protected:
    void SetUp() override
    {
        m_oemCodePage = GetOEMCP();
        m_ansiCodePage = GetACP();
    }
    void TearDown() override { PlatformSetCodePages(m_oemCodePage, m_ansiCodePage); }

private:
    UINT m_oemCodePage = 0;
    UINT m_ansiCodePage = 0;
};

struct CompareCase
{
    const char* Name;
    UINT OemCodePage;
    UINT AnsiCodePage;
    const char* First;    // console code page
    const char* Second;
    int Expected;
};

TEST_F(NameCompare, IgnoresLetterCaseAboveAsciiInTheConsolePage)
{
    const CompareCase cases[] = {
        // 437: a-umlaut 0x84 / 0x8E, e-acute 0x82 / 0x90, n-tilde 0xA4 / 0xA5,
        // c-cedilla 0x87 / 0x80. Read as 1252 bytes they are no case pairs,
        // so the names must be converted before they are compared.
        {"437 umlaut", 437, 1252, "Dr\x84ger", "DR\x8EGER", 0},
        {"437 accents", 437, 1252, "\x82t\x87 \xA4", "\x90T\x80 \xA5", 0},
        {"437 different letters", 437, 1252, "\x84", "\x82", -1},
        // 866: lower-case Cyrillic at 0xA0-0xAF and 0xE0-0xEF, upper case at
        // 0x80-0x9F; "printer" in both cases.
        {"866 Cyrillic", 866, 1251, "\xAF\xE0\xA8\xAD\xE2\xA5\xE0", "\x8F\x90\x88\x8D\x92\x85\x90", 0},
        {"866 first and last letters", 866, 1251, "\xA0\xEF", "\x80\x9F", 0},
        {"866 different letters", 866, 1251, "\xA0", "\xA1", -1},
        // Plain ASCII names and their order.
        {"ASCII case", 437, 1252, "LaserJet 4", "laserjet 4", 0},
        {"ASCII before", 437, 1252, "printer1", "PRINTER2", -1},
        {"ASCII after", 437, 1252, "printer2", "PRINTER1", 1},
        {"prefix sorts first", 437, 1252, "prn", "prnx", -1},
        {"empty names", 437, 1252, "", "", 0},
    };
    for (const CompareCase& c : cases) {
        ASSERT_TRUE(PlatformSetCodePages(c.OemCodePage, c.AnsiCodePage)) << "case: " << c.Name;
        EXPECT_EQ(CompareNamesNoCase(c.First, c.Second), c.Expected) << "case: " << c.Name;
    }
}

TEST_F(NameCompare, HonoursFlagsAndLength)
{
    ASSERT_TRUE(PlatformSetCodePages(437, 1252));
    EXPECT_NE(CompareNames("Laser", "laser", 0, -1), 0);
    EXPECT_EQ(CompareNames("Laser", "Laser", 0, -1), 0);
    EXPECT_EQ(CompareNames("printer1", "PRINTER2", NORM_IGNORECASE, 7), 0);
    EXPECT_EQ(CompareNames("printer1", "PRINTER2", NORM_IGNORECASE, 8), -1);
    // A length beyond the shorter name still compares only that name.
    EXPECT_EQ(CompareNames("pr", "prn", NORM_IGNORECASE, 3), -1);
}

TEST_F(NameCompare, FailedComparisonIsNoEquality)
{
    // No comparison knows this flag, so the comparison itself fails.
    EXPECT_EQ(CompareNames("same", "same", 0x80000000u, -1), -2);
}

TEST_F(NameCompare, FailedAllocationFreesTheFirstBuffer)
{
    // The second buffer cannot be had: the first must not be left behind
    // (the leak check after the test counts the blocks).
    PlatformFailHeapAllocation(2);
    EXPECT_THROW(CompareNamesNoCase("first", "second"), SystemError);
    PlatformFailHeapAllocation(0);
    EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), 0u);
}

} // namespace
