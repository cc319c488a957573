// Texts crossing between the spooler (Windows code page) and the host
// (console code page), and texts of the host's fixed fields.
#pragma once

#include <cstddef>
#include <string>

// A spooler text in the console code page; a null text reads as empty.
std::string ConsoleText(const char* windowsText);

// A console-code-page text in the Windows code page; null reads as empty.
std::string WindowsText(const char* consoleText);

// The text of a fixed field of size bytes, up to its first NUL or its end.
std::string FieldText(const char* field, size_t size);
