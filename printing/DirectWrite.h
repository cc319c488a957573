// The direct writer: the one way text reaches the document's output.
// WriteBuffer hands it buffers of lines, WriteText single lines; it
// expands tabs, converts through the code tables, wraps, ends lines and
// breaks pages in one pass (DirectKernel.h), in two builds of the same
// code: SSE2 blocks where the processor has SSE2, plain copies elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

#include "PrintStream.h"

// Whether text is converted: decided on the tables as they stand before a
// line, which its detection may rewrite.
inline bool ConvertsText(const TDefaultOptions& options)
{
    return options.ConvertData != 0 && options.SourceTable != options.PrinterTable;
}

// What a mark is: in a buffer, CR, LF and tab (CR LF and LF CR are one
// line end); in a single line, the tab alone (CR and LF are text there).
enum class DirectUnit
{
    Buffer,
    Line,
};

// The two builds of the pass.
enum class DirectKernelKind
{
    Portable,   // any processor
    Sse2,       // only where ProcessorHasSse2
};

// Whether this processor runs SSE2 code (false where the target is not
// x86).
bool ProcessorHasSse2();

// The build WriteBuffer and WriteText take: SSE2 where the processor has it.
DirectKernelKind BestDirectKernel();

// Writes count bytes through the given build of the pass: the line ends
// and tabs of unit, the text converted when ConvertsText (the tables
// resolved on the first nonempty line, its first 16384 expanded bytes
// given to detection; each table asked for once per call), wrapped at
// CharsPerLine, a line end for an empty line and after text that left the
// column nonzero, a form feed at every LinesPerPage line ends. A last line
// without an end is left open. When resolving leaves the two tables equal,
// only the first line is converted, as a line writer converts only it.
// False at the first failed hand-over.
bool WriteDirect(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, DirectKernelKind kernel);

// WriteText through the given build of the pass.
bool WriteTextWith(TPrinterData& data, const char* bytes, uint32_t count, bool continues, DirectKernelKind kernel);

// The builds themselves (DirectKernelSse2.cpp, DirectKernelPortable.cpp),
// given the map of the call's conversion (null: none).
bool RunPortableKernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit,
                       const unsigned char* map);
bool RunSse2Kernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, const unsigned char* map);

// Rows that a print source builds straight into the output (the viewer's
// hex dump), each printed as WriteText(row, length, false) prints it:
// converted, wrapped, ended and counted. A row holds no tab and at most
// MaxRow bytes. The conversion is settled once, on the first row given to
// the constructor (as WriteText would settle it on that row), so the
// tables are asked for once per RowWriter, not per row.
class RowWriter
{
public:
    static constexpr uint32_t MaxRow = 256;

    RowWriter(TPrinterData& data, const char* firstRow, uint32_t length);
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Where the next row is built: MaxRow bytes at the output's cursor, or
    // in a row of its own when the output has not that much room.
    char* Begin()
    {
        m_row = m_data.Output.Room() >= MaxRow + RowEndRoom ? m_data.Output.Cursor() : m_spill;
        return m_row;
    }

    // Prints the row of length bytes (1 to MaxRow) built at Begin's place.
    // Returns false when a write failed.
    bool Commit(uint32_t length)
    {
        const uint32_t width = static_cast<uint32_t>(m_data.Options.CharsPerLine);
        if (m_row == m_spill || (width != 0 && m_data.Column + length > width))
            return CommitAside(length);
        // The row fits what is left of the printer line: itself and a line
        // end, in place (a row that reaches the width exactly gets the one
        // line end of its wrap).
        if (m_map != nullptr) {
            MapRow(length);
            m_map = m_restMap;
        }
        char* out = m_row + length;
        std::memcpy(out, LineEndBytes, sizeof LineEndBytes);
        out += sizeof LineEndBytes;
        m_data.Column = 0;
        const uint32_t pageLength = static_cast<uint32_t>(m_data.Options.LinesPerPage);
        if (++m_data.LineCount == pageLength && pageLength != 0) {
            *out++ = PageBreakByte;
            m_data.LineCount = 0;
        }
        m_data.Output.Advance(static_cast<uint32_t>(out - m_row));
        return true;
    }

private:
    static constexpr uint32_t RowEndRoom = sizeof LineEndBytes + 1;

    bool CommitAside(uint32_t length);
    void MapRow(uint32_t length);

    TPrinterData& m_data;
    unsigned char m_table[256];
    const unsigned char* m_map;       // the next row's conversion; null: none
    const unsigned char* m_restMap;   // the rows' after the first (none when resolving made the tables equal)
    char* m_row = nullptr;
    char m_spill[MaxRow];
};
