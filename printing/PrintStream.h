// The print output stream: raw spooler documents, line ends, page breaks,
// wrapping, tab expansion and code-page conversion of the text written.
#pragma once

#include <cstdint>
#include <string>

#include "PrintOutput.h"
#include "SettingsStore.h"
#include "Win32.h"

// The print context of one print run: one printer, one or more documents.
// The caller owns it for the length of the run and closes Printer at its end.
struct TPrinterData
{
    HANDLE Printer = nullptr;     // set by PreparePrinter
    TDefaultOptions Options;      // in force for the run; tables may be resolved in place
    uint32_t LineCount = 0;       // line ends on the current page
    uint32_t Column = 0;          // bytes on the current line
    uint32_t SpareCount = 0;      // cleared when a document starts, used by nobody
    std::string FileName;         // what the banner names
    PrintOutput Output;           // the current document's bytes on their way to the spooler
};

// Fixed bytes of the stream.
constexpr char LineEndBytes[] = {13, 10};
constexpr char PageBreakByte = 12;
constexpr uint32_t TabExpansion = 8;

// Every write below goes into the document's output buffer (PrintOutput),
// which hands it to the spooler when full, at FlushOutput and at EndDocument. A
// write's result is therefore that of the hand-overs it caused: true while
// nothing failed. A failed or short hand-over fails the document: from then
// on every write and flush of it fails with that call's error, so a print
// source finds the failure at the latest at its next FlushOutput.

// Starts a raw spooler document named documentName and its one page, and
// clears the counters and the output. Returns true only when both started;
// when the document started but the page did not, the document is aborted,
// so that no empty job stays queued and the handle can start the next one.
// Reports nothing: the last error is that of the failed call. Raises
// SystemError, before any spooler call, when no memory is left for the
// output buffer.
bool StartDocument(TPrinterData& data, const char* documentName);

// Writes a final form feed when FormFeed is on and the current page holds a
// line end, hands the rest of the output to the spooler and ends the page
// and the document. The document is ended on every way: after a failed
// hand-over or page end it is still ended, and one that does not end is
// aborted. Returns true only when the output went out whole and page and
// document ended; otherwise the last error is that of the first failure.
bool EndDocument(TPrinterData& data);

// Hands what the document's writes gathered to the spooler now: the end of
// a unit whose result a print source checks. Returns false when this or
// any earlier hand-over of the document failed or was short, with that
// call's error as the last error.
bool FlushOutput(TPrinterData& data);

// Writes CR LF and counts the line; ejects the page when it reaches
// LinesPerPage (compared unsigned, 0 = no limit). Returns whether the line
// end was written whole; the page break's result is not included.
bool NewLine(TPrinterData& data);

// Writes a form feed and restarts line and column counting. Returns whether
// the byte was written.
bool EjectPage(TPrinterData& data);

// Writes one line of text: tabs become eight spaces, the text is converted
// from SourceTable to PrinterTable when ConvertData is on, and it is wrapped
// at CharsPerLine (unsigned, 0 = no limit) with a line end at every wrap.
// Unless continues is set, a line end follows text that left the column
// nonzero. A count of 0 writes a bare line end and returns true. Lines of any
// length are handled in bounded memory. Returns false at the first failed or
// short write; the line ends and page breaks added here do not count.
bool WriteText(TPrinterData& data, const char* bytes, uint32_t count, bool continues);

// Converts bytes in place as WriteText converts a line of them (nothing when
// the options convert nothing); the options are not changed, so a table to
// detect is detected on these bytes alone. Writes nothing to the printer.
void ConvertAsText(TDefaultOptions options, char* bytes, uint32_t count);

// Writes a buffer of text lines ended by CR, LF, CR LF or LF CR (pairs are
// recognised only inside the buffer); a last line without an end is left
// open for the next buffer. Returns false as soon as a line failed, true for
// an empty buffer.
bool WriteBuffer(TPrinterData& data, const char* bytes, uint32_t count);

// Writes the bytes as they are, in order with the stream's other writes: no
// expansion, conversion, counting, wrapping or paging. Returns whether every
// byte was taken.
bool WriteRaw(TPrinterData& data, const void* bytes, uint32_t count);

// Owns a started document: starts it on construction and ends it on every
// way out, unless it did not start or was ended already.
class PrintDocument
{
public:
    PrintDocument(TPrinterData& data, const char* documentName)
        : m_data(data), m_started(StartDocument(data, documentName))
    {
    }
    ~PrintDocument() { End(); }
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    // Whether document and page started (check at once: the last error is
    // that of the failed call).
    bool Started() const { return m_started; }

    // Ends the document now; false when it was not open or did not end.
    bool End()
    {
        if (!m_started)
            return false;
        m_started = false;
        return EndDocument(m_data);
    }

private:
    TPrinterData& m_data;
    bool m_started;
};
