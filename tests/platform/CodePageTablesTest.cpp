// The OEM/ANSI conversions against the Win32 API's own tables
// (platform/text/CodePageTables.inc, printed under Wine): every byte of
// every pair, both ways, and every byte of each page to Unicode. The same
// cases run against our layer, where each pair is put in force in turn, and
// as a Windows program against the real calls, where OemToCharBuffA and
// CharToOemBuffA are those of the pair the system has in force; the
// conversions they are made of (MultiByteToWideChar of the source page,
// WideCharToMultiByte of the target page, best fit included) run for every
// pair on both.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "Conformance.h"
#include "PlatformControl.h"
#include "text/CodePageTables.h"

namespace {

using CodePageTables::PairTables;

// "n of 256 bytes differ: 0x84 gives 0x3F, not 0x2C; ..." (the first few),
// or empty when all agree.
std::string Differences(const BYTE* actual, const BYTE* expected)
{
    int count = 0;
    std::string shown;
    for (int byte = 0; byte < 256; ++byte) {
        if (actual[byte] == expected[byte])
            continue;
        if (++count <= 6) {
            char line[48];
            std::snprintf(line, sizeof line, "0x%02X gives 0x%02X, not 0x%02X; ", byte, actual[byte], expected[byte]);
            shown += line;
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " of 256 bytes differ: " + shown;
}

std::string PairName(const PairTables& pair, bool oemToAnsi)
{
    return oemToAnsi ? std::to_string(pair.Oem) + " to " + std::to_string(pair.Ansi)
                     : std::to_string(pair.Ansi) + " to " + std::to_string(pair.Oem);
}

// Every byte through one of the two buffer calls.
void ConvertAllBytes(BOOL(WINAPI* call)(LPCSTR, LPSTR, DWORD), BYTE output[256])
{
    char input[256];
    for (int byte = 0; byte < 256; ++byte)
        input[byte] = static_cast<char>(byte);
    ArmLastError();
    ASSERT_TRUE(call(input, reinterpret_cast<char*>(output), 256));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
}

// Every byte of one page to another, character by character, as the buffer
// calls convert: the page's character, then the target page's byte for it.
void ConvertThroughUnicode(UINT from, UINT to, BYTE output[256])
{
    for (int byte = 0; byte < 256; ++byte) {
        const char input = static_cast<char>(byte);
        WCHAR character = 0;
        ASSERT_EQ(MultiByteToWideChar(from, 0, &input, 1, &character, 1), 1) << from << ": " << byte;
        char converted = 0;
        ASSERT_EQ(WideCharToMultiByte(to, 0, &character, 1, &converted, 1, nullptr, nullptr), 1) << to << ": " << byte;
        output[byte] = static_cast<BYTE>(converted);
    }
}

// True when the pair can be the one in force: on Linux any pair of the
// tables is put in force; on Windows only the system's pair is there.
bool PutInForce(const PairTables& pair)
{
#ifdef _WIN32
    return GetOEMCP() == pair.Oem && GetACP() == pair.Ansi;
#else
    return PlatformSetCodePages(pair.Oem, pair.Ansi) != FALSE;
#endif
}

class CodePageTablesTest : public testing::Test
{
protected:
    void TearDown() override { LINUX_ONLY(PlatformSetCodePages(437, 1252)); }
};

TEST_F(CodePageTablesTest, TheBufferCallsConvertEveryByteOfThePairInForceAsTheTablesSay)
{
    int pairsInForce = 0;
    for (const PairTables& pair : CodePageTables::Pairs) {
        if (!PutInForce(pair))
            continue;
        ++pairsInForce;
        BYTE output[256];
        ConvertAllBytes(OemToCharBuffA, output);
        EXPECT_EQ(Differences(output, pair.OemToAnsi), "") << PairName(pair, true) << " (OemToCharBuffA)";
        ConvertAllBytes(CharToOemBuffA, output);
        EXPECT_EQ(Differences(output, pair.AnsiToOem), "") << PairName(pair, false) << " (CharToOemBuffA)";
    }
    // Our layer takes every pair; Windows has one, which the tables must have.
#ifdef _WIN32
    EXPECT_EQ(pairsInForce, 1) << "the system's pair " << GetOEMCP() << "/" << GetACP() << " is not in the tables";
#else
    EXPECT_EQ(pairsInForce, static_cast<int>(std::size(CodePageTables::Pairs)));
#endif
}

TEST_F(CodePageTablesTest, EveryPairConvertsThroughUnicodeAsTheTablesSay)
{
    for (const PairTables& pair : CodePageTables::Pairs) {
        BYTE output[256];
        ConvertThroughUnicode(pair.Oem, pair.Ansi, output);
        EXPECT_EQ(Differences(output, pair.OemToAnsi), "") << PairName(pair, true);
        ConvertThroughUnicode(pair.Ansi, pair.Oem, output);
        EXPECT_EQ(Differences(output, pair.AnsiToOem), "") << PairName(pair, false);
    }
}

TEST_F(CodePageTablesTest, EveryByteOfEachPageHasTheCharacterTheTablesSay)
{
    for (const CodePageTables::PageCharacters& page : CodePageTables::Pages) {
        int differing = 0;
        std::string shown;
        for (int byte = 0; byte < 256; ++byte) {
            const char input = static_cast<char>(byte);
            WCHAR character = 0;
            ASSERT_EQ(MultiByteToWideChar(page.Page, 0, &input, 1, &character, 1), 1) << page.Page << ": " << byte;
            if (character != page.Characters[byte] && ++differing <= 6) {
                char line[48];
                std::snprintf(line, sizeof line, "0x%02X is U+%04X, not U+%04X; ", byte, character,
                              page.Characters[byte]);
                shown += line;
            }
        }
        EXPECT_EQ(differing, 0) << "page " << page.Page << ": " << shown;
    }
}

} // namespace
