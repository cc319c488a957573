// Text in the terminal's cells under a UTF-8 locale and under C: what each
// byte becomes, how many cells it takes, tabs to their stops, and a left
// edge that cuts through a wide character.
#include <gtest/gtest.h>

#include <clocale>

#include "ScreenText.h"

namespace {

// Sets LC_CTYPE for one test and puts the old one back.
class LocaleScope
{
public:
    explicit LocaleScope(const char* name) : m_previous(std::setlocale(LC_CTYPE, nullptr))
    {
        m_set = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_CTYPE, m_previous.c_str()); }
    bool Set() const { return m_set; }

private:
    std::string m_previous;
    bool m_set = false;
};

TEST(ScreenText, DecodesTheLocaleWithOnePlaceholderCellPerByteItCannotShow)
{
    struct Case
    {
        const char* Locale;
        const char* Bytes;
        std::wstring Characters;
        int Cells;
    };
    const Case cases[] = {
        {"C.UTF-8", "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9", L"caf\u00E9 r\u00E9sum\u00E9", 11},
        // Wide East Asian characters take two cells each.
        {"C.UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC.txt", L"\u65E5\u672C.txt", 8},
        // A combining accent takes no cell of its own.
        {"C.UTF-8", "e\xCC\x81", L"e\u0301", 1},
        // A cut sequence and a stray continuation byte: one cell a byte.
        {"C.UTF-8", "a\xE6\x97" "b\x80", L"a??b?", 5},
        {"C.UTF-8", "tab\there\x01", L"tab\there.", 9},
        // Under C nothing beyond ASCII decodes: each byte a placeholder.
        {"C", "caf\xC3\xA9", L"caf??", 5},
        {"C", "\xE6\x97\xA5", L"???", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + " " + c.Bytes);
        LocaleScope locale(c.Locale);
        ASSERT_TRUE(locale.Set());
        const std::wstring characters = DecodeLocaleText(c.Bytes);
        EXPECT_EQ(characters, c.Characters);
        EXPECT_EQ(TextWidth(characters), c.Cells);
        EXPECT_EQ(LocaleIsUtf8(), std::string(c.Locale) == "C.UTF-8");
    }
}

TEST(ScreenText, ShowsUnderCOnlyWhatTheLocaleCanDraw)
{
    LocaleScope locale("C");
    ASSERT_TRUE(locale.Set());
    EXPECT_TRUE(IsShowable(L'a'));
    EXPECT_FALSE(IsShowable(L'\u00E9'));
    EXPECT_FALSE(IsShowable(L'\u2502'));
    EXPECT_EQ(CellWidth(L'\u65E5'), 1);     // drawn as the one-cell placeholder
    EXPECT_EQ(EncodeLocaleText(L"a\u00E9"), "a?");
}

TEST(ScreenText, ExpandsTabsToStopsCountedInCells)
{
    LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.Set());
    struct Case
    {
        std::wstring Text;
        std::wstring Expanded;
    };
    const Case cases[] = {
        {L"\tx", L"        x"},
        {L"a\tb\tc", L"a       b       c"},
        {L"12345678\tx", L"12345678        x"},
        // Two wide characters fill four cells: the stop is four blanks on.
        {L"\u65E5\u672C\tx", L"\u65E5\u672C    x"},
        {L"e\u0301\tx", L"e\u0301       x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTabs(c.Text, 8), c.Expanded);
}

TEST(ScreenText, SkipsColumnsLeavingABlankForACutWideCharacter)
{
    LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.Set());
    struct Case
    {
        std::wstring Text;
        int Columns;
        std::wstring Rest;
    };
    const Case cases[] = {
        {L"abcdef", 2, L"cdef"},
        {L"\u65E5\u672Cx", 2, L"\u672Cx"},
        {L"\u65E5\u672Cx", 1, L" \u672Cx"},
        {L"e\u0301x", 1, L"x"},
        {L"abc", 5, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SkipColumns(c.Text, c.Columns), c.Rest);
        if (!c.Rest.empty()) {
            EXPECT_EQ(TextWidth(SkipColumns(c.Text, c.Columns)), TextWidth(c.Text) - c.Columns);
        }
    }
}

TEST(ScreenText, KeepsTheEndOfATextTooWideForItsRoom)
{
    LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.Set());
    struct Case
    {
        std::wstring Text;
        int Width;
        std::wstring Shown;
    };
    const Case cases[] = {
        {L"/tmp/a.txt", 10, L"/tmp/a.txt"},
        {L"/tmp/folder/a.txt", 10, L"...r/a.txt"},
        {L"/tmp/\u65E5\u672C.txt", 9, L"...\u672C.txt"},     // a wide character is not halved
        {L"/tmp/a.txt", 3, L"txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepEnd(c.Text, c.Width), c.Shown);
}

} // namespace
