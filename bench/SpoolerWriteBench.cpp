// Times the spooler's cost per WritePrinter: one document of the same bytes
// written through StartDocPrinterA / WritePrinter / EndDocPrinter in pieces
// of 1, 24, 80 and 8192 bytes (a byte stream, line pieces, whole lines,
// file reads), set beside a plain write(2) of the same bytes into a file in
// the same folder. What a piece costs above the baseline is the spooler's
// work per call; the 8192-byte row is what storing the bytes costs.
//
// Usage: quillet-bench-spooler-write [megabytes [piece...]]
//   megabytes   size of each document (default 100)
//   piece       piece sizes to time instead of 1, 24, 80 and 8192
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"

namespace {

char BenchPrinter[] = "Bench Printer";
char BenchDocument[] = "bench.prn";
char BenchDatatype[] = "RAW";

// The source of every run: 1 MB of text-like bytes, cycled through, so
// that what is timed is the writing and not the reading of a large source.
const std::vector<char>& SourceBytes()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> result(1 << 20);
        uint32_t seed = 2024;
        for (char& byte : result) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<char>(' ' + (seed >> 16) % 95);
        }
        return result;
    }();
    return bytes;
}

// Calls write for total bytes in pieces of the given size, taken in turn
// from the source (a piece never runs past the source's end, so it is
// always the size asked for, the last one excepted).
template <class Write>
void WriteInPieces(size_t total, size_t piece, Write&& write)
{
    const std::vector<char>& source = SourceBytes();
    const size_t usable = source.size() - source.size() % piece;
    size_t offset = 0;
    for (size_t done = 0; done < total;) {
        const size_t count = std::min(piece, total - done);
        write(source.data() + offset, count);
        done += count;
        offset += count;
        if (offset >= usable)
            offset = 0;
    }
}

// One document through the spooler on an empty, paused printer; the time
// from StartDocPrinterA to the end of EndDocPrinter.
double SpoolDocument(size_t total, size_t piece)
{
    ResetToPausedPrinter(BenchPrinter);
    HANDLE printer = nullptr;
    Check(OpenPrinterA(BenchPrinter, &printer, nullptr), "OpenPrinterA");

    const auto start = std::chrono::steady_clock::now();
    DOC_INFO_1A info = {BenchDocument, nullptr, BenchDatatype};
    const DWORD job = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    Check(job != 0, "StartDocPrinterA");
    WriteInPieces(total, piece, [printer](const char* bytes, size_t count) {
        DWORD written = 0;
        if (!WritePrinter(printer, const_cast<char*>(bytes), static_cast<DWORD>(count), &written) ||
            written != count)
            Check(false, "WritePrinter");
    });
    Check(EndDocPrinter(printer), "EndDocPrinter");
    const double seconds = Seconds(start);

    // The job must hold every byte, or the figure means nothing.
    DWORD needed = 0;
    GetJobA(printer, job, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    Check(GetJobA(printer, job, 2, buffer.data(), needed, &needed), "GetJobA");
    JOB_INFO_2A jobRecord;
    std::memcpy(&jobRecord, buffer.data(), sizeof jobRecord);
    Check(jobRecord.Size == total, "the job's size");
    Check(ClosePrinter(printer), "ClosePrinter");
    return seconds;
}

// The same bytes written with write(2) in pieces of the given size into a
// new file, closed at the end.
double WritePlain(const std::string& path, size_t total, size_t piece)
{
    const auto start = std::chrono::steady_clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "open");
    WriteInPieces(total, piece, [fd](const char* bytes, size_t count) {
        Check(::write(fd, bytes, count) == static_cast<ssize_t>(count), "write");
    });
    Check(::close(fd) == 0, "close");
    const double seconds = Seconds(start);
    ::unlink(path.c_str());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const size_t total = megabytes << 20;

    // The fixed clock of the folder: the paused printer keeps the job, and
    // nothing drains while it is timed.
    const BenchFolder folder("spooler");
    const std::filesystem::path& root = folder.Path();
    const std::string plain = (root / "plain.out").string();

    const int runs = 3;
    std::printf("document: %zu MB, best of %d runs\n\n", megabytes, runs);
    std::printf("| what                          |   calls    | seconds |  MB/s  | ns/call |\n");
    std::printf("|-------------------------------|------------|---------|--------|---------|\n");
    auto row = [&](const char* what, size_t piece, double seconds) {
        const double calls = static_cast<double>((total + piece - 1) / piece);
        std::printf("| %-29s | %10.0f | %7.3f | %6.0f | %7.1f |\n", what, calls, seconds,
                    static_cast<double>(megabytes) / seconds, seconds * 1e9 / calls);
    };

    double baseline = 1e9;
    for (int run = 0; run < runs; ++run)
        baseline = std::min(baseline, WritePlain(plain, total, 128 << 10));
    row("write(2), 128 KB pieces", 128 << 10, baseline);
    double plain8192 = 1e9;
    for (int run = 0; run < runs; ++run)
        plain8192 = std::min(plain8192, WritePlain(plain, total, 8192));
    row("write(2), 8192-byte pieces", 8192, plain8192);

    std::vector<size_t> pieces = {1, 24, 80, 8192};
    if (argc > 2)
        pieces.clear();
    for (int index = 2; index < argc; ++index)
        pieces.push_back(std::max<size_t>(1, std::strtoul(argv[index], nullptr, 10)));
    for (size_t piece : pieces) {
        double best = 1e9;
        for (int run = 0; run < runs; ++run)
            best = std::min(best, SpoolDocument(total, piece));
        const std::string what = "WritePrinter, " + std::to_string(piece) + (piece == 1 ? " byte" : " bytes");
        row(what.c_str(), piece, best);
    }
    std::printf("\nns/call of the write(2) rows: per write(2) call.\n");

    Check(PlatformSpoolerReset(), "PlatformSpoolerReset");
    return 0;
}
