// Text as the terminal's cells hold it: bytes in the locale's encoding made
// characters, each character's width in cells (wcwidth: two for East Asian
// wide ones, none for combining marks), tabs expanded to their stops, and
// a placeholder of one cell for every byte or character the locale cannot
// show, so that a row keeps its width whatever its bytes are.
#pragma once

#include <string>

// What stands for a byte the locale does not decode, or a character it
// cannot show.
constexpr wchar_t PlaceholderCharacter = L'?';
// What stands for a control character.
constexpr wchar_t ControlCharacter = L'.';

// The characters of bytes in the locale's encoding (LC_CTYPE): an invalid
// or cut sequence gives one placeholder per byte, a control character a
// dot; a tab stays a tab for ExpandTabs.
std::wstring DecodeLocaleText(const std::string& bytes);
// The locale's encoding of the characters (a character it lacks as the
// placeholder), for what the user types into a text of the locale.
std::string EncodeLocaleText(const std::wstring& text);

// The cells character takes: 0 for a combining mark, 2 for a wide one, and
// 1 for the placeholder it is shown as when the locale cannot show it.
int CellWidth(wchar_t character);
bool IsShowable(wchar_t character);
// The cells the text takes.
int TextWidth(const std::wstring& text);

// Tabs replaced by blanks up to the next multiple of tabWidth cells.
std::wstring ExpandTabs(const std::wstring& text, int tabWidth);
// The text from its cell column on: a wide character cut by the edge
// leaves a blank in its second cell.
std::wstring SkipColumns(const std::wstring& text, int columns);
// The text's end in at most width cells, "..." in front when it was cut,
// so that a long path still shows its file's name.
std::wstring KeepEnd(const std::wstring& text, int width);
// Whether the locale's encoding is UTF-8.
bool LocaleIsUtf8();
