// Printing from the viewer: the file shown in the host's current viewer, as
// text or as a hex dump.
//
// The viewer gives only the file's name, code page and mode; the file is
// opened a second time, beside the viewer's own handle, and read from its
// first byte.

#include <cstring>
#include <string>

#include "FormatText.h"
#include "HexDump.h"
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

// Size of one read of the viewed file: a multiple of the 16 bytes of a dump
// line, so that the dump's rows follow the file's without a break between
// reads, and of the 2 bytes of a UTF-16 character.
constexpr DWORD ViewerReadSize = 1600;
static_assert(ViewerReadSize % 16 == 0 && ViewerReadSize % 2 == 0, "reads hold whole rows and characters");

// The state of one viewer print.
struct ViewerPrint
{
    TPrinterData Data;
    std::string FileName;
    bool Unicode = false;   // the viewer shows the file as UTF-16 text
    bool Hex = false;       // print a dump (the dialog's mode flag)
    // While a document is printed: the offset of the next byte to dump and
    // one read of the file, with room for the byte that completes an odd
    // last UTF-16 character.
    uint64_t Offset = 0;
    char Buffer[ViewerReadSize + 1];
};

// WriteTextChunk - prints one read of the file as text.
//
// UTF-16 text is first converted to the console code page: count / 2
// characters, rounded up, the last byte of an odd-length file taken as a
// character whose high byte is 0 (its partner is not in the file). A
// byte-order mark is a character like any other. Returns what WriteBuffer
// returns; false when the conversion fails.
bool WriteTextChunk(ViewerPrint& print, char* bytes, uint32_t count)
{
    if (!print.Unicode)
        return WriteBuffer(print.Data, bytes, count);

    if (count % 2 != 0)
        bytes[count] = 0;
    const int characters = static_cast<int>((count + 1) / 2);
    WCHAR wide[ViewerReadSize / 2];
    std::memcpy(wide, bytes, characters * sizeof(WCHAR));
    char text[ViewerReadSize];
    const int length = WideCharToMultiByte(CP_OEMCP, 0, wide, characters, text, sizeof text, nullptr, nullptr);
    if (length <= 0)
        return false;
    return WriteBuffer(print.Data, text, static_cast<uint32_t>(length));
}

// WriteHexLines - prints one read of the file as dump lines at the
// running offset.
bool WriteHexLines(ViewerPrint& print, uint32_t count)
{
    return WriteHexDump(print.Data, print.Offset, reinterpret_cast<const unsigned char*>(print.Buffer), count);
}

// PrintViewedFile - prints the viewed file's content into the document.
//
// The file is opened for reading beside the viewer and read from the start
// in pieces of 1600 bytes. Returns true when every piece printed; an empty
// file prints nothing and counts as printed. False when the file does not
// open, a read fails or a write fails; the thread's last error is then that
// of the failed call, for the caller's report.
bool PrintViewedFile(ViewerPrint& print)
{
    DWORD error = NO_ERROR;   // of the failed call, kept across the close
    bool result = true;
    {
        PrintInputFile file(print.FileName.c_str());
        if (!file.IsOpen())
            return false;
        print.Offset = 0;
        for (;;) {
            DWORD read = 0;
            if (!file.Read(print.Buffer, ViewerReadSize, read)) {
                result = false;
                error = GetLastError();
                break;
            }
            if (read == 0)
                break;
            result = print.Hex ? WriteHexLines(print, read) : WriteTextChunk(print, print.Buffer, read);
            result = result && FlushOutput(print.Data);
            if (!result) {
                error = GetLastError();
                break;
            }
        }
    }
    if (!result)
        SetLastError(error);
    return result;
}

} // namespace

// PrintViewer - prints the current viewer's file, as text or hex dump.
//
// Does nothing on a host without the viewer command. The printer comes
// from the printer menu, the options from its stored defaults. The
// viewer's code page becomes the source table (its host table, else the
// Windows or the console code page; UTF-16 text reaches the stream already
// in the console code page), and conversion is turned on whenever it
// differs from the printer's table. The viewer's hex mode is the dialog's
// default. The screen is saved before the notice and restored at the end.
// Each of the Copies documents holds the prologue, the content and, when
// the content printed whole, the epilogue. A document that does not start
// is reported as "StartDocPrinter" and the next copy is tried; a file that
// does not open, a read error, a failed write or a document that did not
// end whole (its end hands over the epilogue and the final form feed) is
// reported as "PrintViewer". Exceptions pass to the caller after the document, printer
// and screen are seen to.
void PrintViewer()
{
    if (!HostHasViewer())
        return;
    const std::string printerName = ChoosePrinter(LangString(Msg::PrintToMenuTitle));
    if (printerName.empty())
        return;

    ViewerPrint print;
    TDefaultOptions& options = print.Data.Options;
    LoadPrinterOptions(printerName.c_str(), options);
    ViewerState state = {};
    state.StructSize = sizeof state;
    if (HostViewerCommand(0, &state) == 0)
        return;

    options.SourceTable = state.Unicode != 0  ? TableOem
                          : state.TableNum >= 0 ? state.TableNum
                          : state.AnsiMode != 0 ? TableAnsi
                                                : TableOem;
    // The printer must get the text in its own table, whatever the stored
    // setting says.
    if (options.SourceTable != options.PrinterTable)
        options.ConvertData = -1;
    int32_t hex = state.Hex;   // the dialog's mode flag
    print.Unicode = state.Unicode != 0;
    print.FileName = state.FileName != nullptr ? state.FileName : "";
    print.Data.FileName = print.FileName;

    if (!PrintOptionsForText(printerName.c_str(), print.FileName.c_str(), TextFromViewer, hex, options))
        return;
    print.Hex = hex != 0;

    ScreenSave screen;
    const std::string title = FormatText(LangString(Msg::PrintedFileTitle), {print.FileName});
    ShowNotice({LangString(Msg::PrintingTitle), title.c_str(), printerName.c_str()});
    PrinterHandle printer;
    if (!PreparePrinter(printerName.c_str(), printer.Holder()))
        return;
    print.Data.Printer = printer.Get();

    for (int32_t copy = 0; copy < options.Copies; ++copy) {
        PrintDocument document(print.Data, print.FileName.c_str());
        if (!document.Started()) {
            ReportWin32Error("StartDocPrinter");
            continue;
        }
        PrintSpecialData(print.Data, SpecialDataBefore);
        bool ok = PrintViewedFile(print);
        if (ok) {
            PrintSpecialData(print.Data, SpecialDataAfter);
            ok = document.End();
        }
        if (!ok)
            ReportWin32Error("PrintViewer");
    }
}
