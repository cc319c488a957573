// The viewer's hex dump.

#include "HexDump.h"

#include <cstring>

namespace {

// BuildHexLine - the dump line of b bytes (1 to 16) at the given offset.
//
// "%8x:" of the offset's low 32 bits (uppercase), " %2x" per byte with a
// space and the separator before the ninth, three spaces per missing byte,
// two spaces of gap (four when the line lacks the separator), then the
// bytes as text, each below 32 as a space. The text always starts in
// column 61. Returns the line's length.
uint32_t BuildHexLine(char* line, uint64_t offset, const unsigned char* bytes, uint32_t b)
{
    static const char Digits[] = "0123456789ABCDEF";
    char* out = line;
    const uint32_t low = static_cast<uint32_t>(offset);
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = Digits[(low >> shift) & 15];
    *out++ = ':';
    for (uint32_t i = 0; i < b; ++i) {
        if (i == 8) {
            *out++ = ' ';
            *out++ = HexSeparator;
        }
        *out++ = ' ';
        *out++ = Digits[bytes[i] >> 4];
        *out++ = Digits[bytes[i] & 15];
    }
    const uint32_t fill = 3 * (HexBytesPerLine - b) + (b <= 8 ? 4 : 2);
    std::memset(out, ' ', fill);
    out += fill;
    for (uint32_t i = 0; i < b; ++i)
        *out++ = bytes[i] < 32 ? ' ' : static_cast<char>(bytes[i]);
    return static_cast<uint32_t>(out - line);
}

} // namespace

// WriteHexDump - one line at a time through WriteText.
bool WriteHexDump(TPrinterData& data, uint64_t& offset, const unsigned char* bytes, uint32_t count)
{
    char line[HexLineLength];
    bool result = true;
    while (result && count > 0) {
        const uint32_t b = count < HexBytesPerLine ? count : HexBytesPerLine;
        const uint32_t length = BuildHexLine(line, offset, bytes, b);
        result = WriteText(data, line, length, false);
        offset += b;
        bytes += b;
        count -= b;
    }
    return result;
}
