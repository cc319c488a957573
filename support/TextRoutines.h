// Small text routines: command-line quoting, path joining, replacing,
// hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

// What lies between the first and the last quote character, or the whole
// text when the quote does not occur twice.
std::string QuotedPart(std::string_view text, char quote);

// Appends the separator to a non-empty path that does not end in it or ":".
std::string WithTrailingSeparator(std::string_view path, char separator);

// Joins a relative path onto a base path, resolving ".", ".." and drives.
std::string JoinPath(std::string_view base, std::string_view relative, char separator);

// Goes one level up from a path that normally ends with the separator.
void ParentPath(std::string& path, char separator);

// A copy of the text with every oldChar replaced by newChar.
std::string ReplaceChar(std::string_view text, char oldChar, char newChar);

// Copies text into a fixed field of size bytes, cut to fit, always
// terminated. Returns the number of characters copied.
size_t CopyToField(char* field, size_t size, std::string_view text);

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
int HexDigitValue(char character);
