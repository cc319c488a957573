// Texts crossing between the spooler and the host.
#include "CodePageText.h"

#include <cstring>

#include "Win32.h"

namespace {

// CharToOemBuffA or OemToCharBuffA.
using CodePageConversion = BOOL(WINAPI*)(LPCSTR source, LPSTR destination, DWORD length);

// ConvertedText - the text converted byte for byte by one of the two
// conversions (both pages are single-byte, so the length stays). Null
// gives an empty text. Raises std::bad_alloc only.
std::string ConvertedText(const char* source, CodePageConversion convert)
{
    const size_t length = source ? std::strlen(source) : 0;
    std::string text(length, '\0');
    if (length)
        convert(source, &text[0], static_cast<DWORD>(length));
    return text;
}

} // namespace

// ConsoleText - the Windows-code-page text converted to the console code
// page, byte for byte. Null gives an empty text. Raises std::bad_alloc only.
std::string ConsoleText(const char* windowsText)
{
    return ConvertedText(windowsText, CharToOemBuffA);
}

// WindowsText - the console-code-page text converted to the Windows code
// page, byte for byte. Null gives an empty text. Raises std::bad_alloc only.
std::string WindowsText(const char* consoleText)
{
    return ConvertedText(consoleText, OemToCharBuffA);
}

// FieldText - the characters of a fixed host field up to its first NUL;
// a field that the host left unterminated is read to its end, never past
// it. A null field gives an empty text.
std::string FieldText(const char* field, size_t size)
{
    if (!field)
        return std::string();
    const void* end = std::memchr(field, 0, size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}
