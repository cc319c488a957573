// Times the CUPS back-end against CUPS's own client programs, on a private
// cupsd (tests/cups/PrivateCupsd.h) whose raw queue prints to a raw printer
// on a loopback port (RawListener), side by side in one run:
//
// - print: a generated text file through the plug-in (the real Quillet.so
//   in the scripted host, PutFiles of one panel item: the print stream,
//   80 characters a line, CR LF ends) to the CUPS queue, beside
//   `lp -o raw` of the bytes the plug-in printed (the same file already
//   formatted) to the same queue. Each is timed until the client is done
//   and until the raw printer has the whole job.
// - list: a paused queue of N jobs read as the panel reads it (EnumJobsA
//   for the size, then into the buffer), beside `lpstat -o` of the queue.
//
// Usage: quillet-bench-cups [--megabytes N] [--jobs N] [--runs N] [--only print|list]
//   --megabytes N   size of the printed text file (default 100)
//   --jobs N        jobs in the listed queue (default 1000)
//   --runs N        timed runs of each, the best counts (default 3 for
//                   print, 10 for list)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "spooler/cups/CupsControl.h"
#include "PlatformControl.h"
#include "PrivateCupsd.h"
#include "RawListener.h"
#include "ScriptedHost.h"

namespace {

const char* const BenchQueue = "Bench";

// A failed step ends the bench through main, so that the server and the
// raw printer are stopped on the way out.
struct BenchFailure
{
    std::string What;
};
void Require(bool ok, const std::string& what)
{
    if (!ok)
        throw BenchFailure{what};
}
constexpr auto JobTimeout = std::chrono::minutes(5);

// Registry and temporary folder in dir; the queue's stored options say 80
// characters per line, and the print options dialog is off.
void PrepareSettings(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir / "tmp");
    setenv(PLATFORM_TEMP_ENV, (dir / "tmp").c_str(), 1);
    Require(PlatformSetRegistryFile((dir / "registry.txt").c_str()), "PlatformSetRegistryFile");
    const std::string root = HostOptions().RootKey + "\\Quillet\\";
    auto store = [](const std::string& path, const char* name, const char* value) {
        Require(StoreSetting(path, name, value), "RegCreateKeyExA " + path);
    };
    store(root + "INTERFACE", "Show dialog", "0");
    store(root + "DEFAULT\\" + BenchQueue, "Chars per line", "80");
}

struct Timing
{
    double Client = 1e9;    // until the client was done
    double Arrived = 1e9;   // until the raw printer had the whole job
    void Keep(double client, double arrived)
    {
        Client = std::min(Client, client);
        Arrived = std::min(Arrived, arrived);
    }
};

void BenchPrint(PrivateCupsd& cupsd, RawListener& printer, const std::filesystem::path& dir, uint64_t megabytes,
                int runs)
{
    const std::string text = (dir / "text.txt").string();
    const std::string formatted = (dir / "formatted.prn").string();
    // The text quillet-bench-print prints.
    Require(CreateTextFile(text, megabytes << 20), "writing " + text);
    PrepareSettings(dir);

    ScriptedHost host;
    Require(host.OpenPlugin(0) != INVALID_HANDLE_VALUE, "OpenPlugin");
    size_t jobs = 0;
    uint64_t printedSize = 0;
    Timing plugin, lp;
    for (int run = 0; run < runs; ++run) {
        // The plug-in.
        auto start = std::chrono::steady_clock::now();
        PanelItem item = PanelModel::FileItem(text);
        Require(host.Plugin().PutFiles(host.ActivePanel().Plugin(), &item, 1, 0, 0) == 1, "PutFiles");
        for (const MessageBoxRecord& box : host.MessageBoxes())
            Require(box.IsNotice(), "the print (reported: " + box.Title() + ")");
        const double client = Seconds(start);
        Require(printer.WaitForJobs(++jobs, JobTimeout), "the plug-in's job reaching the printer");
        plugin.Keep(client, Seconds(start));
        if (run == 0) {
            // What the plug-in printed is the already formatted file lp gets.
            const std::string bytes = printer.Jobs().back();
            printedSize = bytes.size();
            std::ofstream(formatted, std::ios::binary | std::ios::trunc) << bytes;
            printer.CountOnly(true);
        }
        Require(printer.JobSizes().back() == printedSize, "the plug-in's job size");

        // lp of the formatted bytes.
        start = std::chrono::steady_clock::now();
        ProgramResult result = cupsd.Run({"lp", "-d", BenchQueue, "-o", "raw", formatted});
        Require(result.ExitCode == 0, "lp: " + result.Output);
        const double lpClient = Seconds(start);
        Require(printer.WaitForJobs(++jobs, JobTimeout), "lp's job reaching the printer");
        lp.Keep(lpClient, Seconds(start));
        Require(printer.JobSizes().back() == printedSize, "lp's job size");
    }
    std::printf("print: %llu MB text, %llu bytes printed, best of %d\n\n", static_cast<unsigned long long>(megabytes),
                static_cast<unsigned long long>(printedSize), runs);
    std::printf("| what                              | client (s) | at the printer (s) | MB/s |\n");
    std::printf("|-----------------------------------|------------|--------------------|------|\n");
    const double mb = static_cast<double>(printedSize) / (1 << 20);
    std::printf("| plug-in, PutFiles of the text     | %10.3f | %18.3f | %4.0f |\n", plugin.Client, plugin.Arrived,
                mb / plugin.Arrived);
    std::printf("| lp -o raw of the formatted file   | %10.3f | %18.3f | %4.0f |\n", lp.Client, lp.Arrived,
                mb / lp.Arrived);
    std::printf("\nratio at the printer, plug-in / lp: %.2f\n\n", plugin.Arrived / lp.Arrived);
}

// Prints count small documents to the (paused) queue through the layer.
void FillQueue(int count)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults = {const_cast<char*>("RAW"), nullptr, PRINTER_ACCESS_USE};
    Require(OpenPrinterA(const_cast<char*>(BenchQueue), &printer, &defaults), "OpenPrinterA");
    char line[] = "a job in a long queue\r\n";
    for (int index = 0; index < count; ++index) {
        std::string title = "Document " + std::to_string(index + 1);
        DOC_INFO_1A info = {&title[0], nullptr, const_cast<char*>("RAW")};
        DWORD written = 0;
        Require(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info)) != 0 &&
                  WritePrinter(printer, line, sizeof line - 1, &written) && EndDocPrinter(printer),
              "printing job " + std::to_string(index + 1));
    }
    ClosePrinter(printer);
}

void BenchList(PrivateCupsd& cupsd, int jobs, int runs)
{
    Require(cupsd.Run({"cupsdisable", BenchQueue}).ExitCode == 0, "cupsdisable");
    FillQueue(jobs);

    HANDLE printer = nullptr;
    Require(OpenPrinterA(const_cast<char*>(BenchQueue), &printer, nullptr), "OpenPrinterA");
    double enumerate = 1e9, lpstat = 1e9;
    std::vector<BYTE> buffer;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        DWORD needed = 0, returned = 0;
        EnumJobsA(printer, 0, 0xFFFFFFFF, 2, nullptr, 0, &needed, &returned);
        buffer.resize(needed);
        Require(EnumJobsA(printer, 0, 0xFFFFFFFF, 2, buffer.data(), needed, &needed, &returned) &&
                  returned == static_cast<DWORD>(jobs),
              "EnumJobsA");
        enumerate = std::min(enumerate, Seconds(start));

        start = std::chrono::steady_clock::now();
        ProgramResult result = cupsd.Run({"lpstat", "-o", BenchQueue});
        const double seconds = Seconds(start);
        Require(result.ExitCode == 0 && std::count(result.Output.begin(), result.Output.end(), '\n') == jobs,
              "lpstat -o");
        lpstat = std::min(lpstat, seconds);
    }
    ClosePrinter(printer);
    std::printf("list: a queue of %d jobs, best of %d\n\n", jobs, runs);
    std::printf("| what                                   | ms     |\n");
    std::printf("|----------------------------------------|--------|\n");
    std::printf("| EnumJobsA, size query and read         | %6.1f |\n", enumerate * 1000);
    std::printf("| lpstat -o (a process)                  | %6.1f |\n", lpstat * 1000);
    std::printf("\nratio, EnumJobsA / lpstat -o: %.2f\n", enumerate / lpstat);
}

int Run(uint64_t megabytes, int jobs, int printRuns, int listRuns, const std::string& only);

} // namespace

int main(int argc, char** argv)
{
    uint64_t megabytes = 100;
    int jobs = 1000, printRuns = 3, listRuns = 10;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc)
            megabytes = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            printRuns = listRuns = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: quillet-bench-cups [--megabytes N] [--jobs N] [--runs N] [--only print|list]\n");
            return 2;
        }
    }

    try {
        return Run(megabytes, jobs, printRuns, listRuns, only);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "bench: %s failed (error %u)\n", failure.What.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
}

namespace {

int Run(uint64_t megabytes, int jobs, int printRuns, int listRuns, const std::string& only)
{
    PrivateCupsd cupsd;
    Require(cupsd.Running(), "starting cupsd: " + cupsd.Failure());
    RawListener printer;
    Require(printer.Port() != 0, "the raw printer");
    Require(cupsd.AddQueue(BenchQueue, printer.DeviceUri()), "lpadmin: " + cupsd.Failure());
    setenv(PLATFORM_SPOOLER_BACKEND_ENV, PLATFORM_SPOOLER_BACKEND_CUPS, 1);
    setenv("CUPS_SERVER", cupsd.Server().c_str(), 1);
    const std::filesystem::path dir = cupsd.Folder() + "/bench";
    std::filesystem::create_directories(dir);

    if (only.empty() || only == "print")
        BenchPrint(cupsd, printer, dir, megabytes, printRuns);
    if (only.empty() || only == "list")
        BenchList(cupsd, jobs, listRuns);
    return 0;
}

} // namespace
