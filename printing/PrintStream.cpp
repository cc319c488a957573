// The print output stream.
//
// This is the hot path of every print: a file is fed through WriteBuffer in
// 8192-byte pieces, and every piece, like every line of WriteText, goes
// through the direct writer (DirectWrite.h) in one pass straight into the
// document's output, which reaches the spooler a buffer at a time. Nothing
// allocates or calls the host or the spooler per line.

#include "PrintStream.h"

#include "DirectWrite.h"

namespace {

// EndLine - NewLine for the stream's own line ends: CR LF, counted, with
// the page break at LinesPerPage. Returns whether CR LF was written whole.
inline bool EndLine(TPrinterData& data)
{
    const bool ok = data.Output.Append(LineEndBytes, sizeof LineEndBytes);
    data.Column = 0;
    // Pages break here whether FormFeed is on or not; it governs only the
    // form feed at the end of the document.
    const uint32_t limit = static_cast<uint32_t>(data.Options.LinesPerPage);   // 0: no paging
    if (++data.LineCount == limit && limit != 0)
        EjectPage(data);
    return ok;
}

} // namespace

// StartDocument - starts a raw document and its page.
bool StartDocument(TPrinterData& data, const char* documentName)
{
    data.LineCount = 0;
    data.Column = 0;
    data.SpareCount = 0;
    data.Output.Start(data.Printer);

    char dataType[] = "RAW";
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<char*>(documentName);
    info.pOutputFile = nullptr;
    info.pDatatype = dataType;
    if (StartDocPrinterA(data.Printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0)
        return false;
    if (StartPagePrinter(data.Printer))
        return true;
    // A document left open would queue an empty job and make the handle
    // refuse the next document.
    const DWORD error = GetLastError();
    AbortPrinter(data.Printer);
    SetLastError(error);
    return false;
}

// EndDocument - final form feed, the rest of the output, then the end of
// page and document, each tried whatever the one before answered.
bool EndDocument(TPrinterData& data)
{
    // A page filled to LinesPerPage was ejected by its last line end already.
    if (data.Options.FormFeed != 0 && data.LineCount > 0)
        EjectPage(data);

    bool ended = true;
    DWORD error = NO_ERROR;   // of the first failure
    auto note = [&](bool ok) {
        if (!ok && ended) {
            ended = false;
            error = GetLastError();
        }
    };
    note(data.Output.Flush());
    note(EndPagePrinter(data.Printer) != FALSE);
    if (!EndDocPrinter(data.Printer)) {
        note(false);
        // The handle must not keep a document that will never end.
        AbortPrinter(data.Printer);
    }
    if (!ended)
        SetLastError(error);
    return ended;
}

// FlushOutput - the end of a unit the print source checks.
bool FlushOutput(TPrinterData& data)
{
    return data.Output.Flush();
}

// NewLine - CR LF, counted, with the page break at LinesPerPage.
bool NewLine(TPrinterData& data)
{
    return EndLine(data);
}

// EjectPage - a form feed; the next line is the first of a page.
bool EjectPage(TPrinterData& data)
{
    const bool ok = WriteRaw(data, &PageBreakByte, 1);
    data.LineCount = 0;
    data.Column = 0;
    return ok;
}

// WriteText - one line through the direct writer, then its line end.
bool WriteText(TPrinterData& data, const char* bytes, uint32_t count, bool continues)
{
    return WriteTextWith(data, bytes, count, continues, BestDirectKernel());
}

// WriteBuffer - the whole buffer through the direct writer.
bool WriteBuffer(TPrinterData& data, const char* bytes, uint32_t count)
{
    return WriteDirect(data, bytes, count, DirectUnit::Buffer, BestDirectKernel());
}

// WriteRaw - the bytes unchanged, in one write.
bool WriteRaw(TPrinterData& data, const void* bytes, uint32_t count)
{
    return data.Output.Append(static_cast<const char*>(bytes), count);
}
