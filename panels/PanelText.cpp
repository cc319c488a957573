// Texts crossing between the spooler and the host.
#include "PanelText.h"

#include <cstring>

#include "Win32.h"

// ConsoleText - the Windows-code-page text converted to the console code
// page, byte for byte (both pages are single-byte, so the length stays).
// Null gives an empty text. Raises std::bad_alloc only.
std::string ConsoleText(const char* windowsText)
{
    const size_t length = windowsText ? std::strlen(windowsText) : 0;
    std::string text(length, '\0');
    if (length)
        CharToOemBuffA(windowsText, &text[0], static_cast<DWORD>(length));
    return text;
}

// WindowsText - the console-code-page text converted to the Windows code
// page, byte for byte. Null gives an empty text. Raises std::bad_alloc only.
std::string WindowsText(const char* consoleText)
{
    const size_t length = consoleText ? std::strlen(consoleText) : 0;
    std::string text(length, '\0');
    if (length)
        OemToCharBuffA(consoleText, &text[0], static_cast<DWORD>(length));
    return text;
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

// PlatformIsWindowsNT - asks the system's platform identifier afresh at
// every call; false when the system does not answer.
bool PlatformIsWindowsNT()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
