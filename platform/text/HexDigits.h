// Hexadecimal digits in the text files of the Linux layer (the registry
// file, the spooler's state): bytes are written as two upper-case digits
// and digits are read in either case. (Linux layer only.)
#pragma once

#include <string>

// Appends byte as two upper-case hexadecimal digits.
inline void AppendHexByte(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The value of one hexadecimal digit (either case), or -1 for any other
// character.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
