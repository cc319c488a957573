// Times the print stream on a large text file, read and written as a file
// print does it (8192-byte reads, WriteBuffer, one document), into the
// embedded spooler, and sets it beside two shell baselines over the same
// file: `cat` (copying only) and `expand -t8 | fold -b -w80 | sed 's/$/\r/'`
// (tab expansion, wrapping at 80 and CR LF line ends, the stream's work).
//
// Usage: quillet-bench-print-stream [megabytes] [--convert]
//   megabytes   size of the text file (default 100)
//   --convert   also time a run that converts from the Windows code page
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "BenchSupport.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PlatformControl.h"
#include "PrintStream.h"
#include "spooler/SpoolerControl.h"

namespace {

char BenchPrinter[] = "Bench Printer";

const char* HOSTAPI BenchLangString(int32_t, int32_t) { return ""; }
int32_t HOSTAPI BenchMessageBox(int32_t, uint32_t, const char*, const char* const*, int32_t, int32_t) { return 0; }

void InstallBenchHost()
{
    static HostInfoRecord record;
    std::memset(&record, 0, sizeof record);
    record.StructSize = 336;
    record.LangString = BenchLangString;
    record.ShowMessageBox = BenchMessageBox;
    TakeHostInfo(&record);
}

// Text of the shape source files and logs have: lines of 0 to 140 bytes
// (a fifth of them longer than 80, so they wrap), a tab in about every
// third line, LF line ends. Fixed seed.
void CreateTextFile(const std::string& path, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string line;
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    size_t written = 0;
    while (written < size) {
        line.clear();
        if (next(3) == 0)
            line += '\t';
        const uint32_t length = next(5) == 0 ? 81 + next(60) : next(80);
        for (uint32_t i = 0; i < length; ++i)
            line += next(7) == 0 ? ' ' : static_cast<char>('a' + next(26));
        line += '\n';
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += line.size();
    }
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

double RunShell(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    Check(std::system(command.c_str()) == 0, command.c_str());
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 100;
    bool convert = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--convert") == 0)
            convert = true;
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
    CreateTextFile(text, megabytes << 20);

    const int runs = 3;
    double readOnly = 1e9, raw = 1e9, print = 1e9, printConverted = 1e9, cat = 1e9, pipeline = 1e9;
    for (int run = 0; run < runs; ++run) {
        readOnly = std::min(readOnly, PrintFile(text, Mode::ReadOnly));
        raw = std::min(raw, PrintFile(text, Mode::Raw));
        print = std::min(print, PrintFile(text, Mode::Text));
        if (convert)
            printConverted = std::min(printConverted, PrintFile(text, Mode::Converted));
        cat = std::min(cat, RunShell("cat '" + text + "' > '" + out + "'"));
        pipeline = std::min(pipeline, RunShell("expand -t8 '" + text + "' | fold -b -w80 | sed 's/$/\\r/' > '" +
                                               out + "'"));
    }

    std::printf("text file: %zu MB, best of %d runs\n\n", megabytes, runs);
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
    row("cat", cat);
    row("expand | fold | sed", pipeline);
    std::printf("\nprint stream / cat: %.2f   print stream / pipeline: %.2f\n", print / cat, print / pipeline);

    DestroyPrivateHeap();
    return 0;
}
