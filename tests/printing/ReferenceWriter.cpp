// The reference writer the print stream is held to, byte for byte: the
// line-by-line writer the stream had before its direct writer took every
// option. Each buffer is split into lines with the line scanner, and each
// line is expanded, converted (the tables resolved and the host's table
// asked for on every line), wrapped and ended on its own. Tests, the fuzz
// target and nothing else use it.

#include "ReferenceWriter.h"

#include <algorithm>
#include <cstring>

#include "CodeTables.h"
#include "CopyRun.h"
#include "DirectWrite.h"
#include "LineScanner.h"

namespace {

// Room for the expanded copy of a long line. An 8192-byte read made only of
// tabs expands to 65536 bytes, so every line of a file print is converted
// and written in one piece; longer lines (editor text) go in chunks of this
// size. It is also well above the 16384 bytes that detection looks at, so
// the first chunk is all that detection needs.
constexpr uint32_t ChunkSize = 65536;

// Lines up to this length are expanded into a stack buffer of eight times
// this length: the expanded line is then one chunk, as it would be in a
// chunk of ChunkSize, and a line of 50 bytes does not touch 64 KB of stack
// (which the Windows build would also probe page by page).
constexpr uint32_t ShortLine = 256;
constexpr uint32_t ShortRoom = ShortLine * TabExpansion;

const char TabSpaces[TabExpansion] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// WriteBytes - one write into the document's output.
//
// Returns whether all count bytes were taken; written receives count then
// and 0 once the document failed.
inline bool WriteBytes(TPrinterData& data, const char* bytes, uint32_t count, uint32_t& written)
{
    const bool ok = data.Output.Append(bytes, count);
    written = ok ? count : 0;
    return ok;
}

// EndLine - the stream's line end: CR LF, counted, with the page break.
inline bool EndLine(TPrinterData& data)
{
    return NewLine(data);
}

// WritePieces - the wrapping half of WriteWrapped: the text in pieces of
// what is left of the printer line, each followed by a line end (whose own
// failure does not count). Returns false at the first failed or short
// write.
__attribute__((noinline)) bool WritePieces(TPrinterData& data, const char* bytes, uint32_t count)
{
    const uint32_t limit = static_cast<uint32_t>(data.Options.CharsPerLine);
    uint32_t written = 0;   // by the last write
    while (count > 0) {
        // A column already at the limit can only come from options changed in
        // mid-line; it gets its line end first, so no text is dropped.
        if (data.Column >= limit) {
            EndLine(data);
            continue;
        }
        const uint32_t piece = std::min(count, limit - data.Column);
        const bool ok = WriteBytes(data, bytes, piece, written);
        bytes += written;
        count -= written;
        data.Column += written;
        if (data.Column >= limit)
            EndLine(data);
        if (!ok)
            return false;
    }
    return true;
}

// WriteWrapped - writes text that is ready for the printer, wrapping at
// CharsPerLine (0: no wrapping).
//
// Text that fits in what is left of the printer line, as most lines do,
// is one write here; the rest goes to WritePieces. Returns false at the
// first failed or short write.
inline bool WriteWrapped(TPrinterData& data, const char* bytes, uint32_t count)
{
    const uint32_t limit = static_cast<uint32_t>(data.Options.CharsPerLine);
    if (limit == 0 || (count != 0 && data.Column < limit && count < limit - data.Column)) {
        uint32_t written = 0;
        const bool ok = WriteBytes(data, bytes, count, written);
        data.Column += written;
        return ok;
    }
    return WritePieces(data, bytes, count);
}

// The two conversion steps a line needs, settled on its first chunk.
struct ConversionSteps
{
    bool Resolved = false;   // the tables were resolved on the first chunk
    bool ToOem = false;      // source step needed
    bool FromOem = false;    // printer step needed
};

// ConvertChunk - converts one chunk of an expanded line in place, source
// step first; the tables are resolved on the line's first chunk only.
void ConvertChunk(TDefaultOptions& options, ConversionSteps& steps, char* chunk, uint32_t count)
{
    const int32_t length = static_cast<int32_t>(count);
    if (!steps.Resolved)
        steps.ToOem = ResolveTable(options.SourceTable, chunk, length);
    if (steps.ToOem)
        ConvertToOem(options.SourceTable, chunk, length);
    if (!steps.Resolved)
        steps.FromOem = ResolveTable(options.PrinterTable, chunk, length);
    if (steps.FromOem)
        ConvertFromOem(options.PrinterTable, chunk, length);
    steps.Resolved = true;
}

// WriteExpanded - writes a long line that has tabs or needs conversion.
//
// The line is expanded into a stack buffer chunk by chunk; each chunk is
// converted whole and then written. The tables are resolved on the first
// chunk only, which holds the first 16384 bytes of the expanded line (or all
// of it), exactly what detection would see of the whole copy; the decision
// to convert was taken by the caller on the tables as they stood before.
// Kept out of line, so that only lines this long pay for its 64 KB frame.
__attribute__((noinline)) bool WriteExpanded(TPrinterData& data, const char* bytes, uint32_t count, bool convert)
{
    char chunk[ChunkSize];           // expanded, then converted text
    const char* next = bytes;        // next byte of the line to expand
    const char* const end = bytes + count;
    uint32_t pendingSpaces = 0;      // spaces of a tab cut off by the chunk's end
    ConversionSteps steps;

    while (next < end || pendingSpaces > 0) {
        // Fill the chunk completely unless the line ends first.
        uint32_t filled = 0;
        while (filled < ChunkSize) {
            if (pendingSpaces > 0) {
                const uint32_t spaces = std::min(pendingSpaces, ChunkSize - filled);
                std::memset(chunk + filled, ' ', spaces);
                filled += spaces;
                pendingSpaces -= spaces;
                continue;
            }
            if (next == end)
                break;
            const uint32_t room = std::min<uint32_t>(static_cast<uint32_t>(end - next), ChunkSize - filled);
            const char* tab = static_cast<const char*>(std::memchr(next, '\t', room));
            const uint32_t run = tab ? static_cast<uint32_t>(tab - next) : room;
            std::memcpy(chunk + filled, next, run);
            filled += run;
            next += run;
            if (tab) {
                ++next;
                pendingSpaces = TabExpansion;
            }
        }

        if (convert)
            ConvertChunk(data.Options, steps, chunk, filled);
        if (!WriteWrapped(data, chunk, filled))
            return false;
    }
    return true;
}

// WriteShortExpanded - WriteExpanded for a line of at most ShortLine bytes,
// which expands into one chunk of at most ShortRoom bytes.
//
// nextTab(at) gives the offset of the line's first tab at or after offset
// at, or count when there is none; the runs between tabs are copied whole.
template <class NextTab>
bool WriteShortExpanded(TPrinterData& data, const char* bytes, uint32_t count, bool convert, NextTab nextTab)
{
    char chunk[ShortRoom];   // expanded, then converted text
    uint32_t filled = 0;
    for (uint32_t at = 0;;) {
        const uint32_t tab = nextTab(at);
        CopyRun(chunk + filled, bytes + at, tab - at);
        filled += tab - at;
        if (tab == count)
            break;
        std::memcpy(chunk + filled, TabSpaces, TabExpansion);
        filled += TabExpansion;
        at = tab + 1;
    }

    if (convert) {
        ConversionSteps steps;
        ConvertChunk(data.Options, steps, chunk, filled);
    }
    return WriteWrapped(data, chunk, filled);
}

// WriteLine - WriteText, told by the caller whether the line holds a tab
// and given the way to find its tabs (WriteBuffer knows both from its
// scanner).
template <class NextTab>
inline bool WriteLine(TPrinterData& data, const char* bytes, uint32_t count, bool continues, bool hasTab,
                      NextTab nextTab)
{
    if (count == 0) {
        EndLine(data);
        return true;
    }

    const bool convert = ConvertsText(data.Options);
    bool ok;
    if (!convert && !hasTab)
        ok = WriteWrapped(data, bytes, count);
    else if (count <= ShortLine)
        ok = WriteShortExpanded(data, bytes, count, convert,
                                [&](uint32_t at) { return hasTab ? nextTab(at) : count; });
    else
        ok = WriteExpanded(data, bytes, count, convert);

    if (ok && data.Column != 0 && !continues)
        EndLine(data);
    return ok;
}

} // namespace

// ReferenceWriteText - one line through expansion, conversion and wrapping.
bool ReferenceWriteText(TPrinterData& data, const char* bytes, uint32_t count, bool continues)
{
    const bool hasTab = count > 0 && std::memchr(bytes, '\t', count) != nullptr;
    return WriteLine(data, bytes, count, continues, hasTab, [bytes, count](uint32_t at) {
        const void* tab = std::memchr(bytes + at, '\t', count - at);
        return tab ? static_cast<uint32_t>(static_cast<const char*>(tab) - bytes) : count;
    });
}

// ReferenceWriteBuffer - splits a buffer into lines and writes each.
bool ReferenceWriteBuffer(TPrinterData& data, const char* bytes, uint32_t count)
{
    LineScanner scanner(bytes, count);
    uint32_t position = 0;   // start of the next line
    while (position < count) {
        bool hasTab = false;
        const uint32_t lineEnd = scanner.NextLineEnd(position, hasTab);
        const uint32_t start = position;
        const bool ok = WriteLine(data, bytes + start, lineEnd - start, lineEnd == count, hasTab,
                                  [&scanner, start, lineEnd](uint32_t at) {
                                      return scanner.NextTab(start + at, lineEnd) - start;
                                  });
        position = lineEnd;

        // CR LF and LF CR are one line end; CR CR and LF LF are two.
        if (position < count) {
            const char terminator = bytes[position++];
            const char other = terminator == '\r' ? '\n' : '\r';
            if (position < count && bytes[position] == other)
                ++position;
        }
        if (!ok)
            return false;
    }
    return true;
}

