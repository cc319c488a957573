// Times the print stream on a large text file, read and written as a file
// print does it (8192-byte reads, WriteBuffer, one document), into the
// embedded spooler, and sets it beside two shell baselines over the same
// file: `cat` (copying only) and `expand -t8 | fold -b -w80 | sed 's/$/\r/'`
// (tab expansion, wrapping at 80 and CR LF line ends, the stream's work).
//
// A last row times the stream's own work alone: the same text from memory,
// 8192 bytes at a time through WriteBuffer, its spooler hand-overs taken by
// this program's WritePrinter and dropped, so neither file reads nor the
// spooler's writes are in the figure.
//
// Usage: quillet-bench-print-stream [megabytes] [--convert] [--regular] [--only stream]
//   megabytes       size of the text file (default 100)
//   --convert       also time a run that converts from the Windows code page
//   --regular       lines of 45 letters and no tabs instead of lines of
//                   random shape: what the shape costs
//   --only stream   the in-memory row alone, for a profiler
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "BenchHost.h"
#include "BenchSupport.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PlatformControl.h"
#include "PrintStream.h"
#include "spooler/SpoolerControl.h"

namespace {

char BenchPrinter[] = "Bench Printer";

// While set, WritePrinter below drops what it is handed.
bool g_dropWrites = false;

void InstallBenchHost()
{
    TakeHostInfo(&BenchHostRecord(336));
}

// How a run treats the text.
enum class Mode
{
    ReadOnly,    // the 8192-byte reads alone
    Raw,         // each read through WriteRaw: the spooler's share
    Text,        // each read through WriteBuffer: a text print
    Converted,   // the same, converting from the Windows code page
};

// One file print: open, one document, 8192-byte reads through the stream.
double PrintFile(const std::string& path, Mode mode)
{
    ResetToPausedPrinter(BenchPrinter);

    const auto start = std::chrono::steady_clock::now();
    TPrinterData data;
    data.Options.CharsPerLine = 80;
    data.Options.FormFeed = 0;
    if (mode == Mode::Converted) {
        data.Options.ConvertData = 1;
        data.Options.SourceTable = TableAnsi;
        data.Options.PrinterTable = TableOem;
    }
    Check(OpenPrinterA(BenchPrinter, &data.Printer, nullptr), "OpenPrinterA");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(file != INVALID_HANDLE_VALUE, "CreateFileA");
    {
        PrintDocument document(data, "bench.txt");
        Check(document.Started(), "StartDocument");
        char buffer[8192];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            if (mode == Mode::Raw)
                Check(WriteRaw(data, buffer, read), "WriteRaw");
            else if (mode != Mode::ReadOnly)
                Check(WriteBuffer(data, buffer, read), "WriteBuffer");
        }
        Check(document.End(), "EndDocument");
    }
    CloseHandle(file);
    ClosePrinter(data.Printer);
    return Seconds(start);
}

// The stream alone: the text from memory through WriteBuffer, 8192 bytes
// at a time, into one document whose hand-overs are dropped.
double PrintFromMemory(const std::string& text)
{
    ResetToPausedPrinter(BenchPrinter);
    TPrinterData data;
    data.Options.CharsPerLine = 80;
    data.Options.FormFeed = 0;
    Check(OpenPrinterA(BenchPrinter, &data.Printer, nullptr), "OpenPrinterA");
    const auto start = std::chrono::steady_clock::now();
    {
        PrintDocument document(data, "bench.txt");
        Check(document.Started(), "StartDocument");
        g_dropWrites = true;
        for (size_t at = 0; at < text.size(); at += 8192) {
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(8192, text.size() - at));
            Check(WriteBuffer(data, text.data() + at, count), "WriteBuffer");
            Check(FlushOutput(data), "FlushOutput");
        }
        g_dropWrites = false;
        Check(document.End(), "EndDocument");
    }
    const double seconds = Seconds(start);
    ClosePrinter(data.Printer);
    return seconds;
}

double RunShell(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    Check(std::system(command.c_str()) == 0, command.c_str());
    return Seconds(start);
}

} // namespace

// The stream's WritePrinter: dropped while the in-memory row runs, else the
// platform's.
extern "C" BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    if (!g_dropWrites)
        return PlatformWritePrinter(printer, buffer, count, written);
    *written = count;
    return TRUE;
}

int main(int argc, char** argv)
{
    size_t megabytes = 100;
    bool convert = false;
    bool regular = false;
    bool streamOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--convert") == 0)
            convert = true;
        else if (std::strcmp(argv[i], "--regular") == 0)
            regular = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "stream") == 0)
            streamOnly = (++i, true);
        else
            megabytes = std::strtoul(argv[i], nullptr, 10);
    }

    // Everything lives in a private folder: the spooler, the text, the
    // outputs of the shell baselines.
    const BenchFolder folder("print");
    const std::filesystem::path& root = folder.Path();
    CreatePrivateHeap();
    InstallBenchHost();

    const std::string text = (root / "text.txt").string();
    const std::string out = (root / "out.txt").string();
    Check(CreateTextFile(text, megabytes << 20, regular), "writing " + text);

    std::string inMemory;
    {
        std::ifstream file(text, std::ios::binary);
        inMemory.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const int runs = 3;
    double stream = 1e9;
    if (streamOnly) {
        for (int run = 0; run < 2 * runs; ++run)
            stream = std::min(stream, PrintFromMemory(inMemory));
        std::printf("stream alone, from memory: %.3f s\n", stream);
        DestroyPrivateHeap();
        return 0;
    }
    double readOnly = 1e9, raw = 1e9, print = 1e9, printConverted = 1e9, cat = 1e9, pipeline = 1e9;
    for (int run = 0; run < runs; ++run) {
        readOnly = std::min(readOnly, PrintFile(text, Mode::ReadOnly));
        raw = std::min(raw, PrintFile(text, Mode::Raw));
        print = std::min(print, PrintFile(text, Mode::Text));
        if (convert)
            printConverted = std::min(printConverted, PrintFile(text, Mode::Converted));
        stream = std::min(stream, PrintFromMemory(inMemory));
        cat = std::min(cat, RunShell("cat '" + text + "' > '" + out + "'"));
        pipeline = std::min(pipeline, RunShell("expand -t8 '" + text + "' | fold -b -w80 | sed 's/$/\\r/' > '" +
                                               out + "'"));
    }

    std::printf("%s text file: %zu MB, best of %d runs\n\n", regular ? "regular" : "mixed", megabytes, runs);
    std::printf("| what                                 | seconds | MB/s   |\n");
    std::printf("|--------------------------------------|---------|--------|\n");
    auto row = [megabytes](const char* what, double seconds) {
        std::printf("| %-36s | %7.3f | %6.0f |\n", what, seconds, static_cast<double>(megabytes) / seconds);
    };
    row("reads only, empty document", readOnly);
    row("raw print (WriteRaw per read)", raw);
    row("print stream, 80 columns", print);
    if (convert)
        row("print stream, 80 columns, ANSI->OEM", printConverted);
    row("stream alone, from memory", stream);
    row("cat", cat);
    row("expand | fold | sed", pipeline);
    std::printf("\nprint stream / cat: %.2f   print stream / pipeline: %.2f\n", print / cat, print / pipeline);

    DestroyPrivateHeap();
    return 0;
}
