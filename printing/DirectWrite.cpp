// The direct writer: the choice of build and the call's conversion.
//
// Conversion is byte for byte, so one call needs one map of 256 bytes: the
// source table's step, then the printer table's, applied to every byte.
// The map is made once per call from the same routines that convert a
// line (the system's conversion for the Windows page, the host's table,
// asked for afresh, for a host table), run over the 256 byte values; the
// tables are resolved first, on the call's first nonempty line, as a line
// writer would resolve them on that line.

#include "DirectWrite.h"

#include <cstring>

#include "CodeTables.h"

namespace {

// The most text detection takes.
constexpr uint32_t DetectLimit = 16384;

bool IsLineEnd(char byte)
{
    return byte == '\r' || byte == '\n';
}

// DetectionText - the first limit bytes (at most) of the line at bytes,
// its tabs expanded; returns how many.
uint32_t DetectionText(const char* bytes, uint32_t count, char* text)
{
    uint32_t filled = 0;
    for (uint32_t at = 0; at < count && filled < DetectLimit; ++at) {
        if (bytes[at] == '\t') {
            const uint32_t spaces = DetectLimit - filled < TabExpansion ? DetectLimit - filled : TabExpansion;
            std::memset(text + filled, ' ', spaces);
            filled += spaces;
        } else {
            text[filled++] = bytes[at];
        }
    }
    return filled;
}

// ResolveAndMap - resolves both tables on the line at bytes and makes the
// map of the two steps; false when neither step is needed.
__attribute__((noinline)) bool ResolveAndMap(TDefaultOptions& options, const char* line, uint32_t length,
                                             unsigned char* map)
{
    char text[DetectLimit];
    uint32_t filled = 0;
    const bool detects = options.SourceTable == TableDetect || options.PrinterTable == TableDetect;
    if (detects)
        filled = DetectionText(line, length, text);

    for (int byte = 0; byte < 256; ++byte)
        map[byte] = static_cast<unsigned char>(byte);
    char* const mapBytes = reinterpret_cast<char*>(map);
    const bool toOem = ResolveTable(options.SourceTable, text, static_cast<int32_t>(filled));
    if (toOem) {
        ConvertToOem(options.SourceTable, mapBytes, 256);
        // The printer table is detected on the text in the console page.
        for (uint32_t at = 0; at < filled; ++at)
            text[at] = static_cast<char>(map[static_cast<unsigned char>(text[at])]);
    }
    const bool fromOem = ResolveTable(options.PrinterTable, text, static_cast<int32_t>(filled));
    if (fromOem)
        ConvertFromOem(options.PrinterTable, mapBytes, 256);
    return toOem || fromOem;
}

// The conversion of one call: the map of its text, and where the map
// stops applying.
struct CallConversion
{
    const unsigned char* Map = nullptr;   // null: the text goes as it is
    uint32_t MapEnd = 0;                  // the offset past the last byte the map applies to
};

// SettleCall - the map of this call's conversion, in table: none when no
// conversion, or no nonempty line to resolve the tables on (a buffer of
// line ends alone). Resolution can leave the two tables equal, and then
// the lines after the first are not converted: the map stops after the
// first line's end (and its pair).
CallConversion SettleCall(TDefaultOptions& options, const char* bytes, uint32_t count, DirectUnit unit,
                          unsigned char* table)
{
    CallConversion conversion;
    if (!ConvertsText(options))
        return conversion;
    uint32_t start = 0;
    uint32_t end = count;
    if (unit == DirectUnit::Buffer) {
        while (start < count && IsLineEnd(bytes[start]))
            ++start;
        end = start;
        while (end < count && !IsLineEnd(bytes[end]))
            ++end;
    }
    if (start == end || !ResolveAndMap(options, bytes + start, end - start, table))
        return conversion;
    conversion.Map = table;
    conversion.MapEnd = count;
    if (!ConvertsText(options) && end < count) {
        const char other = bytes[end] == '\r' ? '\n' : '\r';
        conversion.MapEnd = end + 1 < count && bytes[end + 1] == other ? end + 2 : end + 1;
    }
    return conversion;
}

// RunKernel - one pass of the chosen build.
bool RunKernel(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, const unsigned char* map,
               DirectKernelKind kernel)
{
    if (kernel == DirectKernelKind::Sse2 && ProcessorHasSse2())
        return RunSse2Kernel(data, bytes, count, unit, map);
    return RunPortableKernel(data, bytes, count, unit, map);
}

} // namespace

// ProcessorHasSse2 - asked once: the answer cannot change while we run.
bool ProcessorHasSse2()
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// BestDirectKernel - SSE2 where there is SSE2.
DirectKernelKind BestDirectKernel()
{
    return ProcessorHasSse2() ? DirectKernelKind::Sse2 : DirectKernelKind::Portable;
}

// ConvertAsText - see PrintStream.h. The same map the pass makes for a
// line of these bytes, applied in place.
void ConvertAsText(TDefaultOptions options, char* bytes, uint32_t count)
{
    if (count == 0 || !ConvertsText(options))
        return;
    unsigned char map[256];
    if (!ResolveAndMap(options, bytes, count, map))
        return;
    for (uint32_t at = 0; at < count; ++at)
        bytes[at] = static_cast<char>(map[static_cast<unsigned char>(bytes[at])]);
}

// WriteDirect - the call's map, then the pass (two passes when the map
// stops after the first line: the second starts a line, as a line writer's
// next line).
bool WriteDirect(TPrinterData& data, const char* bytes, uint32_t count, DirectUnit unit, DirectKernelKind kernel)
{
    unsigned char table[256];
    const CallConversion conversion = SettleCall(data.Options, bytes, count, unit, table);
    if (conversion.Map == nullptr || conversion.MapEnd == count)
        return RunKernel(data, bytes, count, unit, conversion.Map, kernel);
    return RunKernel(data, bytes, conversion.MapEnd, unit, conversion.Map, kernel) &&
           RunKernel(data, bytes + conversion.MapEnd, count - conversion.MapEnd, unit, nullptr, kernel);
}

// WriteTextWith - WriteText through the given build.
bool WriteTextWith(TPrinterData& data, const char* bytes, uint32_t count, bool continues, DirectKernelKind kernel)
{
    if (count == 0) {
        NewLine(data);
        return true;
    }
    const bool ok = WriteDirect(data, bytes, count, DirectUnit::Line, kernel);
    if (ok && data.Column != 0 && !continues)
        NewLine(data);
    return ok;
}

// RowWriter - the conversion settled on the first row.
RowWriter::RowWriter(TPrinterData& data, const char* firstRow, uint32_t length)
    : m_data(data), m_map(SettleCall(data.Options, firstRow, length, DirectUnit::Line, m_table).Map),
      m_restMap(ConvertsText(data.Options) ? m_map : nullptr)
{
}

// MapRow - the row built in place, through the map.
void RowWriter::MapRow(uint32_t length)
{
    unsigned char* const row = reinterpret_cast<unsigned char*>(m_row);
    for (uint32_t at = 0; at < length; ++at)
        row[at] = m_map[row[at]];
}

// CommitAside - a row that wraps, or that was built aside for want of room:
// copied out of the output's way, through the pass with the rows' map, then
// its line end.
bool RowWriter::CommitAside(uint32_t length)
{
    char row[MaxRow];
    std::memcpy(row, m_row, length);
    const bool ok = RunKernel(m_data, row, length, DirectUnit::Line, m_map, BestDirectKernel());
    m_map = m_restMap;
    if (ok && m_data.Column != 0)
        NewLine(m_data);
    return ok;
}
