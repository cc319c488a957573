// Code pages: OEM/ANSI conversions of both pairs, UTF-16 and UTF-8
// conversions with Windows' buffer rules, and the locale's comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Conformance.h"
#include "PlatformControl.h"

namespace {

// Each test starts and ends with the default pair.
class CodePages : public testing::Test
{
protected:
    // The pair belongs to the whole process, so a test that switches it would change the results
    // of the next one. A failure here is fatal and keeps the test body from running with the wrong
    // pair.
    void SetUp() override { LINUX_ONLY(ASSERT_TRUE(PlatformSetCodePages(437, 1252))); }
    void TearDown() override { LINUX_ONLY(PlatformSetCodePages(437, 1252)); }
};

// Makes a pair the one in force; false to skip the case. On Windows the
// pair is the system's, so only cases of the pair in force run there.
bool UsePair(UINT oem, UINT ansi)
{
#ifdef _WIN32
    // Nothing is switched on Windows, so a false result there is an ordinary skip and not a
    // failure.
    return GetOEMCP() == oem && GetACP() == ansi;
#else
    const bool switched = PlatformSetCodePages(oem, ansi) != FALSE;
    // A refused switch is reported once here, and the false result lets the caller pass over the
    // case instead of failing each of its conversions too.
    EXPECT_TRUE(switched) << oem << "/" << ansi;
    return switched;
#endif
}

// Both pages have one byte per character, so the result is exactly as long as the input. The
// length is passed explicitly, so NULs inside the string are converted like other bytes.
std::string ToAnsiPage(const std::string& oem)
{
    std::string ansi(oem.size(), '\0');
    EXPECT_TRUE(OemToCharBuffA(oem.data(), &ansi[0], static_cast<DWORD>(oem.size())));
    return ansi;
}

// The reverse of ToAnsiPage under the same pair. The two undo each other only for characters that
// both pages have.
std::string ToOemPage(const std::string& ansi)
{
    std::string oem(ansi.size(), '\0');
    EXPECT_TRUE(CharToOemBuffA(ansi.data(), &oem[0], static_cast<DWORD>(ansi.size())));
    return oem;
}

#ifndef _WIN32
// SetUp has just put this pair in force, so the two getters must report it.
TEST_F(CodePages, DefaultPairIs437And1252)
{
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(GetACP(), 1252u);
}
#endif

// Letters above 127 with a counterpart in the other page of the pair go
// there and back unchanged.
TEST_F(CodePages, LettersAbove127TravelBetweenThePagesOfEachPair)
{
    struct Case
    {
        UINT Oem, Ansi;
        unsigned char OemByte, AnsiByte;
        const char* Letter;
    };
    // The Cyrillic cases sit at the ends of the blocks. Bytes 0x80 to 0xAF of 866 lie 0x40 below
    // their 1251 form, as 0x80 and 0xC0 do, but from 0xE0 to 0xEF the distance is only 0x10, as
    // with 0xE0 and 0xF0. The letter IO and the numero sign follow neither rule.
    const Case cases[] = {
        {437, 1252, 0x80, 0xC7, "C cedilla"},
        {437, 1252, 0x81, 0xFC, "u diaeresis"},
        {437, 1252, 0x82, 0xE9, "e acute"},
        {437, 1252, 0x8E, 0xC4, "A diaeresis"},
        {437, 1252, 0x99, 0xD6, "O diaeresis"},
        {437, 1252, 0xA4, 0xF1, "n tilde"},
        {437, 1252, 0xE1, 0xDF, "sharp s"},
        {437, 1252, 0x9C, 0xA3, "pound sign"},
        {866, 1251, 0x80, 0xC0, "Cyrillic A"},
        {866, 1251, 0x9F, 0xDF, "Cyrillic YA"},
        {866, 1251, 0xA0, 0xE0, "Cyrillic a"},
        {866, 1251, 0xAF, 0xEF, "Cyrillic pe"},
        {866, 1251, 0xE0, 0xF0, "Cyrillic er"},
        {866, 1251, 0xEF, 0xFF, "Cyrillic ya"},
        {866, 1251, 0xF0, 0xA8, "Cyrillic IO"},
        {866, 1251, 0xF1, 0xB8, "Cyrillic io"},
        {866, 1251, 0xFC, 0xB9, "numero sign"},
    };
    for (const Case& c : cases) {
        if (!UsePair(c.Oem, c.Ansi))
            continue;
        // The bytes are kept unsigned in the table and cast here, because values above 127 do not
        // fit a signed char.
        const std::string oem(1, static_cast<char>(c.OemByte)), ansi(1, static_cast<char>(c.AnsiByte));
        EXPECT_EQ(ToAnsiPage(oem), ansi) << c.Letter;
        EXPECT_EQ(ToOemPage(ansi), oem) << c.Letter;
    }
}

// What has no counterpart takes Windows' best fit, else '?': plain letters
// for accented ones, a look-alike glyph of the control range for some
// symbols, the broken bar for vertical lines and shades.
TEST_F(CodePages, CharactersWithoutCounterpartTakeABestFit)
{
    struct Case
    {
        UINT Oem, Ansi;
        // Only one direction is checked per case, since a best fit cannot be undone: A grave
        // becomes 'A', and 'A' comes back as 'A'.
        bool FromOem;
        unsigned char Byte;
        char Expected;
        const char* What;
    };
    const Case cases[] = {
        {437, 1252, false, 0xC0, 'A', "A grave has no 437 form: plain A"},
        {437, 1252, false, 0xE3, 'a', "a tilde: plain a"},
        {437, 1252, false, 0x84, ',', "low double quote: a comma"},
        {437, 1252, false, 0x95, 0x07, "bullet: the 437 glyph of 0x07"},
        {437, 1252, false, 0xA4, 0x0F, "currency sign: the 437 glyph of 0x0F"},
        {437, 1252, true, 0xC4, '-', "horizontal box line"},
        {437, 1252, true, 0xB3, '\xA6', "vertical box line: broken bar"},
        {437, 1252, true, 0xDA, '+', "box corner"},
        {437, 1252, true, 0xB1, '\xA6', "shade block: broken bar"},
        {866, 1251, true, 0xC4, '-', "horizontal box line"},
        {866, 1251, false, 0x80, '?', "Serbian DJE has no 866 form"},
    };
    for (const Case& c : cases) {
        if (!UsePair(c.Oem, c.Ansi))
            continue;
        const std::string input(1, static_cast<char>(c.Byte));
        EXPECT_EQ(c.FromOem ? ToAnsiPage(input) : ToOemPage(input), std::string(1, c.Expected)) << c.What;
    }
}

TEST_F(CodePages, AsciiStaysAndBufferFormsConvertNulsAndInPlace)
{
    // The bytes expected below hold for this pair only, so on a Windows system with another pair
    // the whole test is passed over.
    if (!UsePair(437, 1252))
        return;
    std::string ascii;
    // Starts at 1; the NUL is left to the buffer with an embedded one below.
    for (int byte = 1; byte < 0x80; ++byte)
        ascii += static_cast<char>(byte);
    EXPECT_EQ(ToAnsiPage(ascii), ascii);
    EXPECT_EQ(ToOemPage(ascii), ascii);

    // The buffer forms take the length as given, NULs and all, and may
    // convert in place.
    char buffer[] = "\x80\0\x82x";
    // The length 4 covers 80 00 82 78, which becomes C7 00 E9 78. A call that stopped at the NUL
    // would leave 0x82 in the third place.
    EXPECT_TRUE(OemToCharBuffA(buffer, buffer, 4));
    // Compared as strings of a given length, because a comparison of C strings would end at the
    // NUL and miss the bytes behind it.
    EXPECT_EQ(std::string(buffer, 4), std::string("\xC7\0\xE9x", 4));

    // The text forms stop after the NUL.
    char text[] = "\x80\x81\0\x82";
    ArmLastError();
    // Only 80 81 and the NUL are converted. The 0x82 behind it must stay; if the call ran on, it
    // would become 0xE9.
    EXPECT_TRUE(OemToCharA(text, text));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(std::string(text, 4), std::string("\xC7\xFC\0\x82", 4));
    // Back again in the same array: C7 FC returns to 80 81, and the byte after the NUL is still
    // the original one.
    EXPECT_TRUE(CharToOemA(text, text));
    EXPECT_EQ(std::string(text, 4), std::string("\x80\x81\0\x82", 4));
}

// Every byte of each page maps to a character that maps back to it.
TEST_F(CodePages, EveryByteOfEachPageRoundTripsThroughUnicode)
{
    for (UINT page : {437u, 1252u, 866u, 1251u}) {
        for (int byte = 0; byte < 256; ++byte) {
            const char input = static_cast<char>(byte);
            WCHAR wide = 0;
            ASSERT_EQ(MultiByteToWideChar(page, 0, &input, 1, &wide, 1), 1) << page << " byte " << byte;
            char output = 0;
            // Starts as TRUE, so the FALSE expected below must have been written by the call.
            BOOL usedDefault = TRUE;
            // With best fit turned off, a character without an exact byte would give the default
            // character and set the flag, instead of passing as a look-alike.
            ASSERT_EQ(WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &wide, 1, &output, 1, nullptr, &usedDefault), 1);
            // Cast to unsigned first, since a signed char from 0x80 upwards would compare as a
            // negative number.
            EXPECT_EQ(static_cast<unsigned char>(output), byte) << "page " << page << " U+" << std::hex << wide;
            EXPECT_FALSE(usedDefault);
        }
    }
}

TEST_F(CodePages, TablesComeFromTheRealPages)
{
    struct Case
    {
        UINT Page;
        unsigned char Byte;
        WCHAR Character;
    };
    const Case cases[] = {
        {437, 0x80, 0x00C7}, {437, 0xB3, 0x2502}, {437, 0xE1, 0x00DF}, {1252, 0x80, 0x20AC},
        {1252, 0x81, 0x0081}, // a hole of 1252 maps as Windows maps it
        {1252, 0xE9, 0x00E9}, {866, 0x80, 0x0410}, {866, 0xF0, 0x0401}, {1251, 0xC0, 0x0410},
        {1251, 0x98, 0x0098}, {1251, 0xB9, 0x2116},
    };
    for (const Case& c : cases) {
#ifndef _WIN32
        // The same character is asked for in two ways, from the layer's own table and through the
        // conversion call, so that the two cannot drift apart.
        WCHAR table[256];
        ASSERT_TRUE(PlatformCodePageToUnicode(c.Page, table));
        EXPECT_EQ(table[c.Byte], c.Character) << c.Page << " byte " << int(c.Byte);
#endif
        const char byte = static_cast<char>(c.Byte);
        WCHAR wide = 0;
        EXPECT_EQ(MultiByteToWideChar(c.Page, 0, &byte, 1, &wide, 1), 1);
        EXPECT_EQ(wide, c.Character);
    }
#ifndef _WIN32
    WCHAR table[256];
    // CP_OEMCP stands for the console page in force, which SetUp has made 437, hence 0x80 gives
    // U+00C7.
    ASSERT_TRUE(PlatformCodePageToUnicode(CP_OEMCP, table));
    EXPECT_EQ(table[0x80], 0x00C7);
    ArmLastError();
    // UTF-8 has no table of 256 single-byte characters, so it is refused with an error.
    EXPECT_FALSE(PlatformCodePageToUnicode(CP_UTF8, table));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
#endif
}

#ifndef _WIN32
TEST_F(CodePages, SwitchingThePairRefusesUnknownAndMultiBytePages)
{
    // A pair other than the default, so that a refused switch that fell back to 437/1252 would be
    // noticed below.
    ASSERT_TRUE(PlatformSetCodePages(866, 1251));
    EXPECT_EQ(GetOEMCP(), 866u);
    EXPECT_EQ(GetACP(), 1251u);
    // An unknown number, two multi-byte pages (932 and UTF-8) and zero. The ANSI page passed along
    // is a valid one, so the refusal is due to the console page.
    for (UINT bad : {12345u, 932u, 65001u, 0u}) {
        ArmLastError();
        EXPECT_FALSE(PlatformSetCodePages(bad, 1252)) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad;
    }
    EXPECT_EQ(GetOEMCP(), 866u) << "a refused switch keeps the pair";
    EXPECT_EQ(GetACP(), 1251u);
    // The conversions must have kept the pair as well as the getters: 0x80 gives 0xC0 under
    // 866/1251, but would give 0xC7 under 437/1252.
    EXPECT_EQ(ToAnsiPage("\x80"), "\xC0");
}
#endif

struct WideCase
{
    const char* Name;
    UINT Page;
    DWORD Flags;
    // UTF-16 on every platform; a wide literal would have four-byte characters on Linux.
    std::u16string Input;
    int InputLength;          // -1: up to the NUL
    int BufferSize;
    const char* DefaultChar;
    int ExpectedResult;
    DWORD ExpectedError;      // LastErrorMarker: left alone
    // Compared only when the call succeeds and was given a buffer, so it plays no part in size
    // queries and failures.
    std::string ExpectedOutput;
    int ExpectedUsedDefault;  // -1: not asked
    // Marks a case that may be passed over where Wine is known not to act as Windows does.
    bool WineDiffers = false;
};

TEST_F(CodePages, WideCharToMultiByteFollowsWindowsRules)
{
    // Results count bytes, and with length -1 the NUL counts too: "ab" gives 3. In the long UTF-8
    // case five UTF-16 units, the last two a surrogate pair, give 1 + 2 + 3 + 4 = 10 bytes. A lone
    // surrogate becomes the three bytes of U+FFFD, so with its two neighbours it gives 5.
    const WideCase cases[] = {
        {"size query", 1252, 0, u"abc\u00E9", 4, 0, nullptr, 4, LastErrorMarker, "", 0},
        {"exact fit", 1252, 0, u"abc\u00E9", 4, 4, nullptr, 4, LastErrorMarker, "abc\xE9", 0},
        {"one byte short", 1252, 0, u"abc\u00E9", 4, 3, nullptr, 0, ERROR_INSUFFICIENT_BUFFER, "abc", -1},
        {"to the NUL", 1252, 0, u"ab", -1, 10, nullptr, 3, LastErrorMarker, std::string("ab\0", 3), -1},
        {"default char", 1252, 0, u"a\u0416b", 3, 10, nullptr, 3, LastErrorMarker, "a?b", 1},
        {"own default char", 1252, 0, u"a\u0416b", 3, 10, "*", 3, LastErrorMarker, "a*b", 1},
        {"best fit", 1252, 0, u"\u0100", 1, 10, nullptr, 1, LastErrorMarker, "A", 0},
        {"no best fit", 1252, WC_NO_BEST_FIT_CHARS, u"\u0100", 1, 10, nullptr, 1, LastErrorMarker, "?", 1},
        {"Cyrillic to 1251", 1251, 0, u"\u0410\u044F", 2, 10, nullptr, 2, LastErrorMarker, "\xC0\xFF", 0},
        {"Cyrillic to 866", 866, 0, u"\u0410\u044F", 2, 10, nullptr, 2, LastErrorMarker, "\x80\xEF", 0},
        {"console page", CP_OEMCP, 0, u"\u00C7", 1, 10, nullptr, 1, LastErrorMarker, "\x80", 0},
        {"ANSI page", CP_ACP, 0, u"\u20AC", 1, 10, nullptr, 1, LastErrorMarker, "\x80", 0},
        {"UTF-8", CP_UTF8, 0, u"A\u00E9\u20AC\U0001F600", 5, 20, nullptr, 10, LastErrorMarker,
         "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", -1},
        {"UTF-8 size query", CP_UTF8, 0, u"A\u00E9\u20AC", 3, 0, nullptr, 6, LastErrorMarker, "", -1},
        {"UTF-8 lone surrogate", CP_UTF8, 0, u"a\xD800z", 3, 20, nullptr, 5, LastErrorMarker, "a\xEF\xBF\xBDz", -1},
        {"UTF-8 strict", CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800z", 3, 20, nullptr, 0, ERROR_NO_UNICODE_TRANSLATION,
         "", -1},
        {"UTF-8 too small", CP_UTF8, 0, u"\u00E9\u00E9", 2, 3, nullptr, 0, ERROR_INSUFFICIENT_BUFFER, "", -1},
        // Windows documents these three as failures; Wine 8 converts.
        {"UTF-8 with default char", CP_UTF8, 0, u"a", 1, 10, "?", 0, ERROR_INVALID_PARAMETER, "", -1, true},
        {"UTF-8 bad flags", CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, 10, nullptr, 0, ERROR_INVALID_FLAGS, "", -1, true},
        {"strict on a single-byte page", 1252, WC_ERR_INVALID_CHARS, u"a", 1, 10, nullptr, 0, ERROR_INVALID_FLAGS,
         "", -1, true},
        {"unknown page", 12345, 0, u"a", 1, 10, nullptr, 0, ERROR_INVALID_PARAMETER, "", -1},
        {"empty input", 1252, 0, u"a", 0, 10, nullptr, 0, ERROR_INVALID_PARAMETER, "", -1},
        {"negative size", 1252, 0, u"a", 1, -1, nullptr, 0, ERROR_INVALID_PARAMETER, "", -1},
    };
    for (const WideCase& c : cases) {
        if (c.WineDiffers && WineGap(std::string("WideCharToMultiByte, ") + c.Name + ": converts what Windows refuses"))
            continue;
        // These two constants stand for whichever pages are in force, so their expected bytes need
        // this pair. Cases that name a page by number do not depend on it.
        if ((c.Page == CP_OEMCP || c.Page == CP_ACP) && !UsePair(437, 1252))
            continue;
        // A size of -1 must reach the call as it is, but as a size_t it would ask for an enormous
        // buffer, so sizes below one get no room.
        const size_t room = c.BufferSize > 0 ? c.BufferSize : 0;
        PoisonedBuffer buffer(room);
        // Neither TRUE nor FALSE, so a flag the call did not write is not mistaken for an answer.
        BOOL usedDefault = 7;
        // Windows refuses a pointer for this flag when the target is UTF-8, so null is passed
        // there whatever the case says.
        const bool askUsed = c.Page != CP_UTF8 && c.ExpectedUsedDefault >= 0;
        ArmLastError();
        // The cast relies on WCHAR being 16 bits wide like char16_t. Size queries and the negative
        // size pass no buffer at all.
        const int result = WideCharToMultiByte(c.Page, c.Flags, reinterpret_cast<const WCHAR*>(c.Input.c_str()),
                                               c.InputLength, c.BufferSize > 0 ? buffer.Data() : nullptr,
                                               c.BufferSize, c.DefaultChar, askUsed ? &usedDefault : nullptr);
        EXPECT_EQ(result, c.ExpectedResult) << c.Name;
        // The marker set by ArmLastError must survive a success; a failure must replace it with
        // its own code.
        EXPECT_EQ(GetLastError(), c.ExpectedError) << c.Name;
        if (result > 0 && c.BufferSize > 0) {
            EXPECT_EQ(std::string(buffer.Data(), result), c.ExpectedOutput) << c.Name;
        }
        // Checked for failures too: a call that reports a short buffer may have filled it, but
        // must not have gone beyond it.
        EXPECT_TRUE(buffer.UntouchedFrom(room)) << c.Name << ": wrote past the buffer";
        if (askUsed) {
            EXPECT_EQ(usedDefault, c.ExpectedUsedDefault) << c.Name;
        }
    }
}

struct MultiCase
{
    const char* Name;
    UINT Page;
    DWORD Flags;
    std::string Input;
    int InputLength;
    int BufferSize;           // in characters
    int ExpectedResult;
    DWORD ExpectedError;
    std::u16string ExpectedOutput;
    bool WineDiffers = false;
};

TEST_F(CodePages, MultiByteToWideCharFollowsWindowsRules)
{
    // Results count UTF-16 units, so the ten bytes of the UTF-8 case give 5, two of them for the
    // last character. Of the ill-formed ones, C0 80 gives two U+FFFD, as C0 can never begin a
    // character, while E2 82 is a proper beginning cut short and gives a single one.
    const MultiCase cases[] = {
        {"size query", 866, 0, "\x80\xA0", 2, 0, 2, LastErrorMarker, u""},
        {"866 Cyrillic", 866, 0, "\x80\xA0", 2, 2, 2, LastErrorMarker, u"\u0410\u0430"},
        {"1251 Cyrillic", 1251, 0, "\xC0\xE0", 2, 2, 2, LastErrorMarker, u"\u0410\u0430"},
        {"437 box line", 437, 0, "\xC4", 1, 1, 1, LastErrorMarker, u"\u2500"},
        {"to the NUL", 1252, 0, "\x80", -1, 5, 2, LastErrorMarker, std::u16string(u"\u20AC\0", 2)},
        {"too small", 1252, 0, "abc", 3, 2, 0, ERROR_INSUFFICIENT_BUFFER, u""},
        {"UTF-8", CP_UTF8, 0, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10, 10, 5, LastErrorMarker,
         u"A\u00E9\u20AC\U0001F600"},
        {"UTF-8 overlong", CP_UTF8, 0, "\xC0\x80z", 3, 10, 3, LastErrorMarker, u"\uFFFD\uFFFDz"},
        {"UTF-8 truncated", CP_UTF8, 0, "\xE2\x82z", 3, 10, 2, LastErrorMarker, u"\uFFFDz"},
        // One U+FFFD per maximal ill-formed part, as Unicode recommends;
        // Wine 8 takes the lead byte and the first bad continuation as one.
        {"UTF-8 surrogate", CP_UTF8, 0, "\xED\xA0\x80", 3, 10, 3, LastErrorMarker, u"\uFFFD\uFFFD\uFFFD", true},
        {"UTF-8 past U+10FFFF", CP_UTF8, 0, "\xF4\x90\x80\x80", 4, 10, 4, LastErrorMarker,
         u"\uFFFD\uFFFD\uFFFD\uFFFD", true},
        {"UTF-8 strict", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFFz", 3, 10, 0, ERROR_NO_UNICODE_TRANSLATION, u""},
        // Windows documents these two as failures; Wine 8 converts.
        {"UTF-8 bad flags", CP_UTF8, MB_PRECOMPOSED, "a", 1, 10, 0, ERROR_INVALID_FLAGS, u"", true},
        {"both compose flags", 1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, 10, 0, ERROR_INVALID_FLAGS, u"", true},
        {"unknown page", 12345, 0, "a", 1, 10, 0, ERROR_INVALID_PARAMETER, u""},
        {"empty input", 1252, 0, "a", 0, 10, 0, ERROR_INVALID_PARAMETER, u""},
    };
    for (const MultiCase& c : cases) {
        if (c.WineDiffers && WineGap(std::string("MultiByteToWideChar, ") + c.Name + ": differs from Windows"))
            continue;
        // The case counts characters but the buffer counts bytes: room for 5 characters is 10
        // bytes. UntouchedFrom below needs the same byte count.
        const size_t room = c.BufferSize > 0 ? c.BufferSize * sizeof(WCHAR) : 0;
        PoisonedBuffer buffer(room);
        WCHAR* wide = reinterpret_cast<WCHAR*>(buffer.Data());
        ArmLastError();
        // With length -1 the call reads up to the NUL, which a std::string keeps behind its data.
        const int result = MultiByteToWideChar(c.Page, c.Flags, c.Input.data(), c.InputLength,
                                               c.BufferSize > 0 ? wide : nullptr, c.BufferSize);
        EXPECT_EQ(result, c.ExpectedResult) << c.Name;
        EXPECT_EQ(GetLastError(), c.ExpectedError) << c.Name;
        if (result > 0 && c.BufferSize > 0) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide), result), c.ExpectedOutput) << c.Name;
        }
        EXPECT_TRUE(buffer.UntouchedFrom(room)) << c.Name << ": wrote past the buffer";
    }
}

struct CompareCase
{
    const char* Name;
    UINT Ansi;
    DWORD Flags;
    const char* First;
    // As in the call itself, -1 means up to the NUL. A counted length may end before it: "abcX"
    // with length 3 equals "abc".
    int FirstLength;
    const char* Second;
    int SecondLength;
    int Expected;
};

TEST_F(CodePages, CompareStringAFoldsCaseOfEveryLetterOfThePage)
{
    // Bytes above 127 are letters of the page named in the case, so the same byte can be e acute
    // in 1252 and a Cyrillic letter in 1251. Without flags the lower case sorts before the upper
    // case, and a plain letter before its accented form.
    const CompareCase cases[] = {
        {"ASCII, case ignored", 1252, NORM_IGNORECASE, "Printer", -1, "pRINTER", -1, CSTR_EQUAL},
        {"ASCII, case counts", 1252, 0, "printer", -1, "Printer", -1, CSTR_LESS_THAN},
        {"ASCII order", 1252, NORM_IGNORECASE, "alpha", -1, "Beta", -1, CSTR_LESS_THAN},
        {"prefix first", 1252, 0, "abc", -1, "abcd", -1, CSTR_LESS_THAN},
        {"counted lengths", 1252, 0, "abcX", 3, "abcY", 3, CSTR_EQUAL},
        {"one counted, one to NUL", 1252, 0, "abcX", 3, "abc", -1, CSTR_EQUAL},
        {"accented Latin, case ignored", 1252, NORM_IGNORECASE, "\xE9t\xE9 \xE0 \xC5s", -1, "\xC9T\xC9 \xC0 \xE5S", -1,
         CSTR_EQUAL},
        {"accented Latin, case counts", 1252, 0, "\xE9", -1, "\xC9", -1, CSTR_LESS_THAN},
        {"accent is a difference", 1252, NORM_IGNORECASE, "e", -1, "\xE9", -1, CSTR_LESS_THAN},
        {"accent ignored", 1252, NORM_IGNORECASE | NORM_IGNORENONSPACE, "resume", -1, "R\xC9SUM\xC9", -1, CSTR_EQUAL},
        {"symbols ignored", 1252, NORM_IGNORESYMBOLS, "a-b c", -1, "abc", -1, CSTR_EQUAL},
        {"Cyrillic, case ignored", 1251, NORM_IGNORECASE, "\xEF\xF0\xE8\xED\xF2\xE5\xF0 \xB8", -1,
         "\xCF\xD0\xC8\xCD\xD2\xC5\xD0 \xA8", -1, CSTR_EQUAL},
        {"Cyrillic, case counts", 1251, 0, "\xE0", -1, "\xC0", -1, CSTR_LESS_THAN},
        {"Cyrillic order", 1251, NORM_IGNORECASE, "\xC0", -1, "\xE1", -1, CSTR_LESS_THAN},
        {"Cyrillic differs", 1251, NORM_IGNORECASE, "\xEF", -1, "\xD0", -1, CSTR_LESS_THAN},
    };
    for (const CompareCase& c : cases) {
        // The cases name only the ANSI page; the console page that belongs to it is filled in
        // here, because pairs are switched as a whole.
        if (!UsePair(c.Ansi == 1251 ? 866 : 437, c.Ansi))
            continue;
        ArmLastError();
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.Flags, c.First, c.FirstLength, c.Second, c.SecondLength),
                  c.Expected)
            << c.Name;
        EXPECT_EQ(GetLastError(), LastErrorMarker) << c.Name;
        // Swapped, the order turns round.
        const int swapped = c.Expected == CSTR_EQUAL ? CSTR_EQUAL : 4 - c.Expected;
        // The results are 1 for less, 2 for equal and 3 for greater, so 4 minus the result turns
        // the order round: 4 - 1 = 3. The lengths are swapped along with their strings.
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, c.Flags, c.Second, c.SecondLength, c.First, c.FirstLength),
                  swapped)
            << c.Name << " swapped";
    }
}

TEST_F(CodePages, CompareStringARefusesBadArguments)
{
    // Each case has one bad argument and valid ones otherwise, so the error code can be traced to
    // it.
    struct Case
    {
        const char* Name;
        LCID Locale;
        DWORD Flags;
        const char* First;
        const char* Second;
        DWORD Error;
    };
    const Case cases[] = {
        {"unknown flag", LOCALE_USER_DEFAULT, 0x00000100, "a", "a", ERROR_INVALID_FLAGS},
        {"unknown locale", 0x12345, 0, "a", "a", ERROR_INVALID_PARAMETER},
        {"null first", LOCALE_USER_DEFAULT, 0, nullptr, "a", ERROR_INVALID_PARAMETER},
        {"null second", LOCALE_SYSTEM_DEFAULT, 0, "a", nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        ArmLastError();
        // Zero is the failure result and lies outside the three comparison results 1 to 3, so even
        // two equal strings must not give 2 here.
        EXPECT_EQ(CompareStringA(c.Locale, c.Flags, c.First, -1, c.Second, -1), 0) << c.Name;
        EXPECT_EQ(GetLastError(), c.Error) << c.Name;
    }
}

// The name comparison the plug-in makes: console-page names converted to
// the ANSI page, then compared without case.
TEST_F(CodePages, ConsoleNamesDifferingInCaseCompareEqual)
{
    struct Case
    {
        UINT Oem, Ansi;
        const char* First;
        const char* Second;
    };
    // In the first case 0x8F and 0xAF of 866 become 0xCF and 0xEF of 1251, the capital and small
    // form of one letter. Unconverted, the comparison would read the bytes as other characters of
    // 1251.
    const Case cases[] = {
        {866, 1251, "\x8F\x90\x88\x8D\x92\x85\x90 \xF0", "\xAF\xE0\xA8\xAD\xE2\xA5\xE0 \xF1"},   // ПРИНТЕР Ё / принтер ё
        {437, 1252, "\x90\x8E\x99\x9A", "\x82\x84\x94\x81"},                                      // ÉÄÖÜ / éäöü
    };
    for (const Case& c : cases) {
        if (!UsePair(c.Oem, c.Ansi))
            continue;
        std::string first(c.First), second(c.Second);
        // Converted in place: source and target are the same storage, which is large enough
        // because each byte gives one byte and the NUL stays where it was.
        ASSERT_TRUE(OemToCharA(first.c_str(), &first[0]));
        ASSERT_TRUE(OemToCharA(second.c_str(), &second[0]));
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, first.c_str(), -1, second.c_str(), -1),
                  CSTR_EQUAL)
            << c.Oem << "/" << c.Ansi;
        // The same strings without the flag must differ, which shows that the equality above comes
        // from ignoring case and not from a conversion that made them identical.
        EXPECT_NE(CompareStringA(LOCALE_USER_DEFAULT, 0, first.c_str(), -1, second.c_str(), -1), CSTR_EQUAL);
    }
}

} // namespace
