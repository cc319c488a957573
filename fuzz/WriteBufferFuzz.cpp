// The print stream's WriteBuffer with any text, any print options, short
// writes and a failing write, into one document of the embedded spooler
// that is replaced now and then so that it stays small.
//
// Input: options (conversion, tables, lines per page, characters per line,
// a short-write size, which write fails), then the text in up to four
// buffers.
#include "FuzzInput.h"
#include "FuzzScratch.h"
#include "MemoryBlocks.h"
#include "PlatformControl.h"
#include "PrintStream.h"
#include "spooler/SpoolerControl.h"

namespace {

constexpr int InputsPerDocument = 2000;
constexpr TableIndex Tables[] = {TableOemAlias, TableOem, TableAnsi, TableDetect, 0, 1};
constexpr int MaxBuffers = 4;

struct Document
{
    HANDLE Printer = nullptr;
    DWORD JobId = 0;
    int Inputs = 0;
};

Document g_document;

void StartFuzzDocument()
{
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<char*>("fuzz");
    info.pDatatype = const_cast<char*>("RAW");
    g_document.JobId = StartDocPrinterA(g_document.Printer, 1, reinterpret_cast<LPBYTE>(&info));
    FUZZ_CHECK(g_document.JobId != 0);
    g_document.Inputs = 0;
}

void ReplaceDocument()
{
    FUZZ_CHECK(EndDocPrinter(g_document.Printer));
    FUZZ_CHECK(SetJobA(g_document.Printer, g_document.JobId, 0, nullptr, JOB_CONTROL_DELETE));
    StartFuzzDocument();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CreatePrivateHeap();
    FUZZ_CHECK(PlatformSpoolerSetDirectory((FuzzScratch() / "spooler").c_str()));
    FUZZ_CHECK(PlatformSpoolerReset());
    FUZZ_CHECK(PlatformSpoolerHoldDevices(TRUE));
    PRINTER_INFO_2A printer = {};
    printer.pPrinterName = const_cast<char*>("Fuzz");
    printer.pDriverName = const_cast<char*>("Generic");
    printer.pPortName = const_cast<char*>("FILE:");
    FUZZ_CHECK(PlatformSpoolerAddPrinters(&printer, 1));
    FUZZ_CHECK(OpenPrinterA(const_cast<char*>("Fuzz"), &g_document.Printer, nullptr));
    StartFuzzDocument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (++g_document.Inputs > InputsPerDocument)
        ReplaceDocument();

    FuzzInput input(bytes, size);
    TPrinterData data;
    data.Printer = g_document.Printer;
    data.Options.ConvertData = input.Flag();
    data.Options.SourceTable = Tables[input.Byte() % std::size(Tables)];
    data.Options.PrinterTable = Tables[input.Byte() % std::size(Tables)];
    data.Options.FormFeed = input.Flag();
    data.Options.LinesPerPage = static_cast<int8_t>(input.Byte());
    data.Options.CharsPerLine = static_cast<int8_t>(input.Byte());
    const uint8_t shortWrites = input.Byte();
    const uint8_t failingWrite = input.Byte();
    PlatformSpoolerSetShortWrites(shortWrites < 200 ? 0 : shortWrites - 199);
    if (failingWrite >= 240)
        PlatformSpoolerFailCall("WritePrinter", failingWrite - 239, ERROR_DISK_FULL);

    bool written = true;
    const int buffers = 1 + input.Byte() % MaxBuffers;
    for (int buffer = 0; buffer < buffers && written; ++buffer) {
        const std::string text = buffer + 1 < buffers ? input.Text() : input.Rest();
        written = WriteBuffer(data, text.data(), static_cast<uint32_t>(text.size()));
        // A line is never left longer than the printer takes.
        if (written && data.Options.CharsPerLine > 0)
            FUZZ_CHECK(data.Column <= static_cast<uint32_t>(data.Options.CharsPerLine));
    }

    PlatformSpoolerFailCall(nullptr, 0, 0);
    PlatformSpoolerSetShortWrites(0);
    FUZZ_CHECK(PlatformOpenPrinterHandles() == 1);
    return 0;
}
