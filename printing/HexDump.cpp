// The viewer's hex dump.
//
// A dump prints five times the bytes of its file, so its lines are made
// from tables (the three characters of each byte's " XX", each byte's text
// character) straight into the document's output, through the stream's
// RowWriter, which converts, wraps, ends and counts them as WriteText
// would, with the tables asked for once per read.

#include "HexDump.h"

#include <cstring>

#include "DirectWrite.h"

namespace {

// The tables of the dump, made at compile time.
struct HexTables
{
    char Hex[256][4];   // " XX" and a spare byte, copied as four
    char Text[256];     // the byte as text: below 32 a space

    constexpr HexTables() : Hex(), Text()
    {
        const char digits[] = "0123456789ABCDEF";
        for (int byte = 0; byte < 256; ++byte) {
            Hex[byte][0] = ' ';
            Hex[byte][1] = digits[byte >> 4];
            Hex[byte][2] = digits[byte & 15];
            Hex[byte][3] = ' ';
            Text[byte] = byte < 32 ? ' ' : static_cast<char>(byte);
        }
    }
};

constexpr HexTables Tables;

// BuildHexLine - the dump line of b bytes (1 to 16) at the given offset,
// at line, which has room for HexLineLength bytes and 3 more (the last
// byte's four-byte copy). Returns the line's length.
__attribute__((always_inline)) inline uint32_t BuildHexLine(char* line, uint64_t offset, const unsigned char* bytes,
                                                        uint32_t b)
{
    char* out = line;
    const uint32_t low = static_cast<uint32_t>(offset);
    for (int shift = 24; shift >= 0; shift -= 8, out += 2)
        std::memcpy(out, Tables.Hex[(low >> shift) & 255] + 1, 2);
    *out++ = ':';
    const uint32_t firstHalf = b < 8 ? b : 8;
    for (uint32_t i = 0; i < firstHalf; ++i, out += 3)
        std::memcpy(out, Tables.Hex[bytes[i]], 4);
    if (b > 8) {
        *out++ = ' ';
        *out++ = HexSeparator;
        for (uint32_t i = 8; i < b; ++i, out += 3)
            std::memcpy(out, Tables.Hex[bytes[i]], 4);
    }
    const uint32_t fill = 3 * (HexBytesPerLine - b) + (b <= 8 ? 4 : 2);
    std::memset(out, ' ', fill);
    out += fill;
    for (uint32_t i = 0; i < b; ++i)
        out[i] = Tables.Text[bytes[i]];
    return static_cast<uint32_t>(out + b - line);
}

static_assert(HexLineLength + 3 <= RowWriter::MaxRow, "a dump line and its last copy fit a row");

} // namespace

// WriteHexDump - the lines built in place, the conversion settled on the
// first.
bool WriteHexDump(TPrinterData& data, uint64_t& offset, const unsigned char* bytes, uint32_t count)
{
    if (count == 0)
        return true;
    char first[HexLineLength + 3];
    const uint32_t firstLength =
        BuildHexLine(first, offset, bytes, count < HexBytesPerLine ? count : HexBytesPerLine);
    RowWriter rows(data, first, firstLength);
    while (count > 0) {
        const uint32_t b = count < HexBytesPerLine ? count : HexBytesPerLine;
        const uint32_t length = BuildHexLine(rows.Begin(), offset, bytes, b);
        offset += b;
        bytes += b;
        count -= b;
        if (!rows.Commit(length))
            return false;
    }
    return true;
}
