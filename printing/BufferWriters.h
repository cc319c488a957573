// The two ways WriteBuffer writes a buffer of text lines. Both give the same
// bytes; the direct way is faster and covers the usual case, the way by
// lines covers every case. WriteBuffer chooses; the tests hold the two to
// the same bytes.
#pragma once

#include <cstdint>

#include "PrintStream.h"

// Whether text is converted: decided on the tables as they stand before a
// line, which its detection may rewrite.
inline bool ConvertsText(const TDefaultOptions& options)
{
    return options.ConvertData != 0 && options.SourceTable != options.PrinterTable;
}

// Splits the buffer into lines with the line scanner and writes each
// through WriteText's steps (expansion, conversion, wrapping).
bool WriteBufferByLines(TPrinterData& data, const char* bytes, uint32_t count);

// The narrowest printer line the direct way wraps at: one 16-byte block of
// text then reaches the width at most once.
constexpr uint32_t DirectMinWidth = 16;

// Whether WriteBufferDirect takes a buffer now: the processor runs SSE2, the
// text is not converted, and the width is 0 (no wrapping), or at least
// DirectMinWidth with the column short of it.
bool DirectWriteApplies(const TPrinterData& data);

// Writes the buffer in one pass that finds the line ends and tabs and
// copies the text between them 16 bytes at a time, straight into the
// document's output. Only when DirectWriteApplies.
bool WriteBufferDirect(TPrinterData& data, const char* bytes, uint32_t count);
