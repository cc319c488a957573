// Text as the terminal's cells hold it.
#include "ScreenText.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace {

// Converts between the locale's bytes and wide characters, and measures and cuts text by the cells
// it takes on the screen. The conversions, the widths and LocaleIsUtf8 follow the LC_CTYPE locale
// in force, so the program has to set it before the first call. TextWidth, ExpandTabs, SkipColumns
// and KeepEnd all count with CellWidth, which gives a tab one cell; text therefore goes through
// ExpandTabs before its width or a cut can match its tab stops.
bool IsControl(wchar_t character)
{
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

} // namespace

std::wstring DecodeLocaleText(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    std::mbstate_t state = {};
    size_t at = 0;
    while (at < bytes.size()) {
        wchar_t character = 0;
        const size_t used = std::mbrtowc(&character, bytes.data() + at, bytes.size() - at, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            // One byte at a time, so that each byte of a damaged sequence
            // takes one cell and the next sequence is read whole.
            text.push_back(PlaceholderCharacter);
            // The state is unspecified after an invalid sequence and holds the partial one after a
            // cut sequence, so it starts afresh. In UTF-8 the bytes E2 82 41 give two placeholders
            // and then A.
            state = std::mbstate_t();
            ++at;
            continue;
        }
        // A null byte is reported as length 0; it still counts as one byte, or the loop would not
        // move on. It then becomes a dot like other control characters.
        at += used == 0 ? 1 : used;
        if (character == L'\t')
            text.push_back(character);
        else if (IsControl(character))
            text.push_back(ControlCharacter);
        else
            text.push_back(character);
    }
    return text;
}

std::string EncodeLocaleText(const std::wstring& text)
{
    std::string bytes;
    std::mbstate_t state = {};
    char sequence[MB_LEN_MAX];
    for (wchar_t character : text) {
        const size_t length = std::wcrtomb(sequence, character, &state);
        if (length == static_cast<size_t>(-1)) {
            bytes.push_back(static_cast<char>(PlaceholderCharacter));
            state = std::mbstate_t();
        } else {
            bytes.append(sequence, length);
        }
    }
    return bytes;
}

bool IsShowable(wchar_t character)
{
    // A tab counts as a control character here, so it is not showable although CellWidth gives it
    // a cell.
    return !IsControl(character) && wcwidth(character) >= 0;
}

int CellWidth(wchar_t character)
{
    if (character == L'\t')
        return 1;
    // Control characters are tested first because wcwidth gives 0 for the null character, while
    // the dot that stands for it takes a cell.
    const int width = IsControl(character) ? -1 : wcwidth(character);
    return width < 0 ? 1 : width;
}

int TextWidth(const std::wstring& text)
{
    int width = 0;
    for (wchar_t character : text)
        width += CellWidth(character);
    return width;
}

std::wstring ExpandTabs(const std::wstring& text, int tabWidth)
{
    std::wstring expanded;
    expanded.reserve(text.size());
    int column = 0;
    for (wchar_t character : text) {
        if (character == L'\t') {
            // At column 3 with stops every 8 cells this gives 5 blanks, at column 8 a full 8.
            // tabWidth must be above 0.
            const int blanks = tabWidth - column % tabWidth;
            expanded.append(blanks, L' ');
            column += blanks;
        } else {
            expanded.push_back(character);
            column += CellWidth(character);
        }
    }
    return expanded;
}

std::wstring SkipColumns(const std::wstring& text, int columns)
{
    int column = 0;
    size_t at = 0;
    // Stops before a character that would cross the edge, so column ends below columns only at
    // such a character or at the end of the text.
    while (at < text.size() && column + CellWidth(text[at]) <= columns)
        column += CellWidth(text[at++]);
    // Combining marks of a skipped character go with it.
    while (at < text.size() && CellWidth(text[at]) == 0)
        ++at;
    std::wstring rest = text.substr(at);
    if (column < columns && !rest.empty()) {
        // A wide character across the left edge: its visible half is blank.
        rest[0] = L' ';
        // With columns 1, a character of two cells followed by b gives one blank and b: 2 - (1 -
        // 0) - 1 is 0, so no further blank is added.
        for (int blanks = CellWidth(text[at]) - (columns - column) - 1; blanks > 0; --blanks)
            rest.insert(rest.begin(), L' ');
    }
    return rest;
}

std::wstring KeepEnd(const std::wstring& text, int width)
{
    if (TextWidth(text) <= width)
        return text;
    // Below 4 cells the dots would leave no room for the text. In 8 cells /tmp/report.txt becomes
    // "...t.txt", in 3 cells "txt".
    const std::wstring mark = width >= 4 ? L"..." : L"";
    std::wstring end = text;
    while (!end.empty() && TextWidth(end) > width - static_cast<int>(mark.size()))
        end.erase(0, 1);
    while (!end.empty() && CellWidth(end[0]) == 0)
        end.erase(0, 1);      // no mark without its character
    return mark + end;
}

bool LocaleIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}
