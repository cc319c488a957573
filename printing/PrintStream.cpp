// The print output stream.
//
// This is the hot path of every print: a file is fed through WriteBuffer in
// 8192-byte pieces, and each line costs two spooler writes (text, line end).
// Nothing here allocates or calls the host per byte: line ends are found
// with memchr, text without tabs and conversion is written straight from
// the caller's buffer, and everything else goes through one bounded stack
// buffer, converted a whole chunk at a time.

#include "PrintStream.h"

#include <algorithm>
#include <cstring>

#include "CodeTables.h"

namespace {

// Room for the expanded copy of a line. An 8192-byte read made only of tabs
// expands to 65536 bytes, so every line of a file print is converted and
// written in one piece; longer lines (editor text) go in chunks of this
// size. It is also well above the 16384 bytes that detection looks at, so
// the first chunk is all that detection needs.
constexpr uint32_t ChunkSize = 65536;

// WriteBytes - one spooler write.
//
// Returns whether the call succeeded and wrote all count bytes; written
// receives the bytes the spooler took (never more than count).
bool WriteBytes(TPrinterData& data, const char* bytes, uint32_t count, uint32_t& written)
{
    DWORD done = 0;   // bytes the spooler reports
    const BOOL succeeded = WritePrinter(data.Printer, const_cast<char*>(bytes), count, &done);
    written = std::min<uint32_t>(done, count);
    return succeeded && done == count;
}

// WriteWrapped - writes text that is ready for the printer, wrapping at
// CharsPerLine.
//
// Each wrap adds a line end (whose own failure does not count). Returns
// false at the first failed or short write.
bool WriteWrapped(TPrinterData& data, const char* bytes, uint32_t count)
{
    const uint32_t limit = static_cast<uint32_t>(data.Options.CharsPerLine);   // 0: no wrapping
    uint32_t written = 0;                                                      // by the last write

    if (limit == 0) {
        const bool ok = WriteBytes(data, bytes, count, written);
        data.Column += written;
        return ok;
    }

    while (count > 0) {
        // A column already at the limit can only come from options changed in
        // mid-line; it gets its line end first, so no text is dropped.
        if (data.Column >= limit) {
            NewLine(data);
            continue;
        }
        const uint32_t piece = std::min(count, limit - data.Column);
        const bool ok = WriteBytes(data, bytes, piece, written);
        bytes += written;
        count -= written;
        data.Column += written;
        if (data.Column >= limit)
            NewLine(data);
        if (!ok)
            return false;
    }
    return true;
}

// WriteExpanded - writes a line that has tabs or needs conversion.
//
// The line is expanded into a stack buffer chunk by chunk; each chunk is
// converted whole and then written. The tables are resolved on the first
// chunk only, which holds the first 16384 bytes of the expanded line (or all
// of it), exactly what detection would see of the whole copy; the decision
// to convert was taken by the caller on the tables as they stood before.
bool WriteExpanded(TPrinterData& data, const char* bytes, uint32_t count, bool convert)
{
    TDefaultOptions& options = data.Options;
    char chunk[ChunkSize];           // expanded, then converted text
    const char* next = bytes;        // next byte of the line to expand
    const char* const end = bytes + count;
    uint32_t pendingSpaces = 0;      // spaces of a tab cut off by the chunk's end
    bool resolved = false;           // tables resolved for this line
    bool toOem = false;              // source step needed
    bool fromOem = false;            // printer step needed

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

        if (convert) {
            const int32_t length = static_cast<int32_t>(filled);
            if (!resolved)
                toOem = ResolveTable(options.SourceTable, chunk, length);
            if (toOem)
                ConvertToOem(options.SourceTable, chunk, length);
            if (!resolved)
                fromOem = ResolveTable(options.PrinterTable, chunk, length);
            if (fromOem)
                ConvertFromOem(options.PrinterTable, chunk, length);
            resolved = true;
        }

        if (!WriteWrapped(data, chunk, filled))
            return false;
    }
    return true;
}

// WriteLine - WriteText, told by the caller whether the line holds a tab
// (WriteBuffer knows it from its own scan).
bool WriteLine(TPrinterData& data, const char* bytes, uint32_t count, bool continues, bool hasTab)
{
    if (count == 0) {
        NewLine(data);
        return true;
    }

    const TDefaultOptions& options = data.Options;
    const bool convert = options.ConvertData != 0 && options.SourceTable != options.PrinterTable;
    const bool ok = convert || hasTab ? WriteExpanded(data, bytes, count, convert) : WriteWrapped(data, bytes, count);

    if (ok && data.Column != 0 && !continues)
        NewLine(data);
    return ok;
}

} // namespace

// StartDocument - starts a raw document and its page.
bool StartDocument(TPrinterData& data, const char* documentName)
{
    data.LineCount = 0;
    data.Column = 0;
    data.SpareCount = 0;

    char dataType[] = "RAW";
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<char*>(documentName);
    info.pOutputFile = nullptr;
    info.pDatatype = dataType;
    if (StartDocPrinterA(data.Printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0)
        return false;
    return StartPagePrinter(data.Printer) != FALSE;
}

// EndDocument - final form feed, then the end of page and document.
bool EndDocument(TPrinterData& data)
{
    // A page filled to LinesPerPage was ejected by its last line end already.
    if (data.Options.FormFeed != 0 && data.LineCount > 0)
        EjectPage(data);
    if (!EndPagePrinter(data.Printer))
        return false;
    return EndDocPrinter(data.Printer) != FALSE;
}

// NewLine - CR LF, counted, with the page break at LinesPerPage.
bool NewLine(TPrinterData& data)
{
    const bool ok = WriteRaw(data, LineEndBytes, sizeof LineEndBytes);
    data.Column = 0;
    ++data.LineCount;
    // Pages break here whether FormFeed is on or not; it governs only the
    // form feed at the end of the document.
    const uint32_t limit = static_cast<uint32_t>(data.Options.LinesPerPage);   // 0: no paging
    if (limit != 0 && data.LineCount == limit)
        EjectPage(data);
    return ok;
}

// EjectPage - a form feed; the next line is the first of a page.
bool EjectPage(TPrinterData& data)
{
    const bool ok = WriteRaw(data, &PageBreakByte, 1);
    data.LineCount = 0;
    data.Column = 0;
    return ok;
}

// WriteText - one line through expansion, conversion and wrapping.
bool WriteText(TPrinterData& data, const char* bytes, uint32_t count, bool continues)
{
    return WriteLine(data, bytes, count, continues, count > 0 && std::memchr(bytes, '\t', count) != nullptr);
}

// WriteBuffer - splits a buffer into lines and writes each.
bool WriteBuffer(TPrinterData& data, const char* bytes, uint32_t count)
{
    if (count == 0)
        return true;

    // Where the next CR and the next LF lie (count when there is none). Each
    // is searched again only once the scan has passed it, so a buffer of
    // only one kind of line end is still scanned once.
    auto find = [bytes, count](uint32_t from, char which) {
        const void* found = std::memchr(bytes + from, which, count - from);
        return found ? static_cast<uint32_t>(static_cast<const char*>(found) - bytes) : count;
    };
    uint32_t position = 0;
    uint32_t nextCr = find(0, '\r');
    uint32_t nextLf = find(0, '\n');
    uint32_t nextTab = find(0, '\t');   // likewise, so that a line is not scanned for tabs again

    while (position < count) {
        if (nextCr < position)
            nextCr = find(position, '\r');
        if (nextLf < position)
            nextLf = find(position, '\n');
        if (nextTab < position)
            nextTab = find(position, '\t');
        const uint32_t lineEnd = std::min(nextCr, nextLf);

        const bool ok = WriteLine(data, bytes + position, lineEnd - position, lineEnd == count, nextTab < lineEnd);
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

// WriteRaw - the bytes unchanged, in one write.
bool WriteRaw(TPrinterData& data, const void* bytes, uint32_t count)
{
    uint32_t written = 0;
    return WriteBytes(data, static_cast<const char*>(bytes), count, written);
}
