// Printing files: what PutFiles does with files copied onto the panel, and
// what the command-line prints hand to it.
//
// Every file is printed once per copy as a document of its own, through one
// printer opened for the whole request: as text, line by line through the
// print stream, or raw when the print options dialog asks for it.

#include <cstring>
#include <string>

#include "FormatText.h"
#include "Host.h"
#include "Messages.h"
#include "PreparePrinter.h"
#include "PrintInputFile.h"
#include "PrintOptions.h"
#include "PrintSources.h"
#include "PrintStream.h"
#include "PrinterSelection.h"
#include "SettingsStore.h"
#include "SpecialData.h"

namespace {

// Size of one read of a file being printed.
constexpr DWORD FileReadSize = 8192;

// The item's name as the host gives it: at most 259 characters, cut there
// when the host left it unterminated.
std::string ItemName(const PanelItem& item)
{
    return std::string(item.Name, strnlen(item.Name, sizeof item.Name - 1));
}

// What became of one copy of a file.
enum class CopyOutcome
{
    Printed,      // the whole file went out, epilogue included
    Failed,       // the document was started but not printed whole
    NotStarted,   // the spooler refused the document
};

// PrintFileCopy - prints one copy of an open file as one document.
//
// Every report names the file in its box: of several files printed, the
// user must learn which one failed.
// The file is read from its first byte in pieces of FileReadSize bytes,
// each written raw or through WriteBuffer and handed to the spooler before
// the next read. Returns Printed when every piece was written, the epilogue
// followed and the document ended whole; the item then loses its
// selection. Returns Failed after reporting a read error ("PutFiles"), or a
// failed write or document end ("WritePrinter": the end hands over the
// epilogue and the final form feed, and a document that did not end is no
// print of the file), NotStarted after reporting "StartDocPrinter". The
// document is ended on every way out, exceptions included; a read error
// ends it like a failed write, since a document cut off in the middle is no
// print of the file.
CopyOutcome PrintFileCopy(TPrinterData& data, PrintInputFile& file, PanelItem& item, const std::string& name,
                          const std::string& printerName, bool raw, char* buffer)
{
    if (!file.Rewind()) {
        ReportWin32Error("PutFiles", name);
        return CopyOutcome::NotStarted;
    }

    PrintDocument document(data, name.c_str());
    if (!document.Started()) {
        ReportWin32Error("StartDocPrinter", name);
        return CopyOutcome::NotStarted;
    }
    const std::string title = FormatText(LangString(Msg::PrintedFileTitle), {name});
    ShowNotice({LangString(Msg::PrintingTitle), title.c_str(), printerName.c_str()});
    PrintSpecialData(data, SpecialDataBefore);

    for (;;) {
        DWORD read = 0;   // bytes of this piece
        if (!file.Read(buffer, FileReadSize, read)) {
            ReportWin32Error("PutFiles", name);
            return CopyOutcome::Failed;
        }
        if (read == 0)
            break;
        const bool written = raw ? WriteRaw(data, buffer, read) : WriteBuffer(data, buffer, read);
        if (!written || !FlushOutput(data)) {
            ReportWin32Error("WritePrinter", name);
            return CopyOutcome::Failed;
        }
    }
    PrintSpecialData(data, SpecialDataAfter);
    if (!document.End()) {
        ReportWin32Error("WritePrinter", name);
        return CopyOutcome::Failed;
    }
    item.Flags &= ~PanelItemSelected;
    return CopyOutcome::Printed;
}

// PrintItems - the work of PutFiles: choose the printer, ask for the
// options, print every file, update the panel. Returns 1 when the printer
// opened and every item was gone through, 0 when nothing was printed.
int32_t PrintItems(PrinterPanel* panel, PanelItem* items, int32_t count)
{
    const std::string printerName = (panel->Flags & InsidePrinter) != 0 && panel->Name != nullptr
                                        ? std::string(panel->Name)
                                        : ChoosePrinter(LangString(Msg::PrintToMenuTitle));
    if (printerName.empty())
        return 0;

    TPrinterData data;
    LoadPrinterOptions(printerName.c_str(), data.Options);
    int32_t raw = 0;   // the dialog's mode flag: the files' bytes unchanged
    if (!PrintOptionsForFiles(printerName.c_str(), items, count, raw, data.Options))
        return 0;

    ShowNotice({LangString(Msg::PrintingTitle), LangString(Msg::PreparingPrinterText), printerName.c_str()});
    PrinterHandle printer;
    if (!PreparePrinter(printerName.c_str(), printer.Holder()))
        return 0;
    data.Printer = printer.Get();

    char buffer[FileReadSize];   // one read of the file being printed
    for (int32_t i = 0; i < count; ++i) {
        PanelItem& item = items[i];
        if ((item.Attributes & FileAttributeDirectory) != 0)
            continue;
        const std::string name = ItemName(item);
        PrintInputFile file(name.c_str());
        if (!file.IsOpen()) {
            ReportWin32Error("FileOpen", name);
            continue;
        }
        data.FileName = name;
        for (int32_t copy = 0; copy < data.Options.Copies; ++copy) {
            if (PrintFileCopy(data, file, item, name, printerName, raw != 0, buffer) == CopyOutcome::NotStarted)
                break;
        }
    }

    HostPanelCommand(panel, PanelUpdate, nullptr);
    HostPanelCommand(panel, PanelRedraw, nullptr);
    return 1;
}

} // namespace

// PrintPanelItems - prints files to the panel's printer.
//
// Inside a printer the printer is the one the panel shows; otherwise the
// user chooses one from the printer menu. With the printer's stored options
// (and the print options dialog, when the "Show dialog" setting is on) each
// file that is not a directory is printed Copies times, every copy a
// document of its own; an item loses its selection once one copy of it has
// printed. Files that do not open, documents that do not start and writes
// that fail are reported and the work goes on with the next copy or file.
// The move flag and the operation mode are not looked at: nothing is ever
// deleted. Afterwards the panel is read again and redrawn.
//
// Returns 1 when the printer was opened and the items were gone through; 0
// for no items, no printer chosen, the dialog cancelled, a printer that did
// not open, or an exception, which is reported as "PutFiles" after the
// open document, file and printer have been closed.
int32_t PrintPanelItems(PrinterPanel* panel, PanelItem* items, int32_t count, int32_t move, int32_t operationMode)
{
    (void)move;
    (void)operationMode;
    if (count <= 0 || items == nullptr || panel == nullptr)
        return 0;
    try {
        return PrintItems(panel, items, count);
    } catch (...) {
        ReportException("PutFiles");
        return 0;
    }
}
