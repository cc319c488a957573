// The viewer's hex dump: 16 bytes of the file a line, offset first, the
// bytes in hexadecimal, then as text, each line through the print stream
// like any text (converted, wrapped, counted).
#pragma once

#include <cstdint>

#include "PrintStream.h"

// One hex dump line: offset, 16 bytes, separator, gap and text.
constexpr uint32_t HexBytesPerLine = 16;
constexpr uint32_t HexTextColumn = 61;
constexpr uint32_t HexLineLength = HexTextColumn + HexBytesPerLine;   // 77

// The vertical line between the eighth and the ninth byte, in the console
// code page.
constexpr char HexSeparator = static_cast<char>(179);

// Prints count bytes as dump lines at the running offset, which moves past
// them: "%8x:" of the offset's low 32 bits (uppercase), " %2x" per byte with
// a space and the separator before the ninth, three spaces per missing
// byte, two spaces of gap (four when the line lacks the separator), then the
// bytes as text, each below 32 as a space; the text always starts in column
// 61. Only the last line of a dump may hold fewer than 16 bytes. Returns
// false at the first line that did not print.
bool WriteHexDump(TPrinterData& data, uint64_t& offset, const unsigned char* bytes, uint32_t count);
