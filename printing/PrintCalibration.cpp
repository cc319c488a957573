// Printing the calibration page of a printer: one raw document through the
// printer's own stored options, as the print sources send theirs.

#include <string>
#include <vector>

#include "CalibrationPage.h"
#include "CodeTables.h"
#include "FormatText.h"
#include "Host.h"
#include "Messages.h"
#include "PreparePrinter.h"
#include "PrintSources.h"
#include "PrintStream.h"
#include "SettingsStore.h"
#include "SpecialData.h"

namespace {

// The bytes a printer takes as control codes rather than glyphs.
constexpr unsigned char FirstPrintableByte = 0x20;
constexpr unsigned char DeleteByte = 0x7F;

// CalibrationTextsFor - the page's language texts, and what it tells of
// this printer and this moment.
CalibrationTexts CalibrationTextsFor(const char* printerName, const TDefaultOptions& options)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);

    CalibrationTexts texts;
    texts.Title = LangString(Msg::CalibrationTitle);
    texts.PrinterLabel = LangString(Msg::PrinterColumnTitle);
    texts.PrinterName = printerName;
    texts.DateLabel = LangString(Msg::CalibrationDateLabel);
    texts.DateTime = DateText(now) + " " + TimeText(now);
    texts.CharsPerLineLabel = LangString(Msg::CharsPerLineLabel);
    texts.LinesPerPageLabel = LangString(Msg::LinesPerPageLabel);
    texts.SourceTableLabel = LangString(Msg::SourceTableButton);
    texts.SourceTableName = TableIndexName(options.SourceTable);
    texts.PrinterTableLabel = LangString(Msg::PrinterTableButton);
    texts.PrinterTableName = TableIndexName(options.PrinterTable);
    texts.ConvertDataLabel = LangString(Msg::ConvertDataLabel);
    texts.FormFeedLabel = LangString(Msg::FormFeedLabel);
    texts.PrintBeforeLabel = LangString(Msg::PrintBeforeLabel);
    texts.PrintAfterLabel = LangString(Msg::PrintAfterLabel);
    texts.NoneSetNote = LangString(Msg::CalibrationNoneSetNote);
    texts.TooLargeNote = LangString(Msg::CalibrationTooLargeNote);
    texts.ControlNote = LangString(Msg::CalibrationControlNote);
    return texts;
}

// ControlCellsFor - the grid's bytes converted as the stream will convert
// them, all in one run (a table to detect is detected on the run); the
// cells that come out as a control code.
CalibrationControlCells ControlCellsFor(const TDefaultOptions& options)
{
    char bytes[CalibrationGridCells];
    for (uint32_t cell = 0; cell < CalibrationGridCells; ++cell)
        bytes[cell] = static_cast<char>(CalibrationGridFirst + cell);
    ConvertAsText(options, bytes, CalibrationGridCells);
    CalibrationControlCells cells;
    for (uint32_t cell = 0; cell < CalibrationGridCells; ++cell) {
        const unsigned char converted = static_cast<unsigned char>(bytes[cell]);
        cells.set(cell, converted < FirstPrintableByte || converted == DeleteByte);
    }
    return cells;
}

} // namespace

// PrintCalibrationPage - see PrintSources.h.
//
// The page's lines are built before the printer opens, from the options as
// stored; the stream then converts, wraps and pages them like any text,
// with the prologue before and the epilogue after. A write that fails is
// reported at once, while its error is current, and the document is ended
// (by its holder) before the printer closes.
void PrintCalibrationPage(const char* printerName)
{
    TPrinterData data;
    LoadPrinterOptions(printerName, data.Options);
    // The page names the printer and the time itself: no banner.
    data.Options.PrintHeader = 0;
    const CalibrationTexts texts = CalibrationTextsFor(printerName, data.Options);
    const std::vector<std::string> lines = CalibrationPageLines(data.Options, texts, ControlCellsFor(data.Options));

    ShowNotice({LangString(Msg::PrintingTitle), texts.Title.c_str(), printerName});
    PrinterHandle printer;
    if (!PreparePrinter(printerName, printer.Holder()))
        return;
    data.Printer = printer.Get();

    PrintDocument document(data, texts.Title.c_str());
    if (!document.Started()) {
        ReportWin32Error("StartDocPrinter");
        return;
    }
    PrintSpecialData(data, SpecialDataBefore);
    bool ok = true;
    for (const std::string& line : lines) {
        ok = WriteText(data, line.data(), static_cast<uint32_t>(line.size()), false);
        if (!ok)
            break;
    }
    ok = ok && FlushOutput(data);
    if (ok) {
        PrintSpecialData(data, SpecialDataAfter);
        ok = document.End();
    }
    if (!ok)
        ReportWin32Error("WritePrinter");
}
