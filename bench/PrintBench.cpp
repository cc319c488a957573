// Times the print sources end to end, the plug-in loaded by the scripted
// host as Orvel would load it, printing into the embedded spooler:
//
// - a text file through PutFiles (8192-byte reads, the print stream with
//   CharsPerLine 80), beside `expand -t8 | fold -b -w80 | sed 's/$/\r/'`
//   and `cat` into a file, and beside the spooler taking the same file in
//   8192-byte WritePrinter calls (the floor any print pays);
// - a binary file as a hex dump through PrintViewer, beside `xxd` and
//   `hexdump -C` into a file;
// - the peak memory (VmHWM) of a process that prints a small and a large
//   text file, and a small and a large hex dump: it must not grow with the
//   file.
//
// Usage: quillet-bench-print [megabytes] [--large megabytes] [--runs n] [--only text|hex]
//   megabytes        size of the timed files (default 100)
//   --large N        size of the large file of the memory check (default 1024)
//   --runs N         timed runs, the best counts (default 3)
//   --only KIND      only the plug-in's prints of that kind, nothing else:
//                    for a profiler (perf record, valgrind --tool=callgrind)
//
// Every WritePrinter the plug-in makes passes through this program's own
// WritePrinter (exported, so the loaded plug-in binds to it first), which
// counts the call and hands it on to the platform's: the calls per print are
// part of the table. The end-to-end rows run the command-line host
// (quillet-host) as a process of its own over the same state, beside `cat`
// and `xxd` started the same way.
// Internal: quillet-bench-print --child text|hex FILE DIR prints FILE once in
// a fresh process over the state in DIR and writes its VmHWM in kB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "PlatformControl.h"
#include "ScriptedHost.h"
#include "spooler/SpoolerControl.h"

namespace {

const char* const BenchPrinter = "Bench Printer";

// WritePrinter calls since the last reset (see WritePrinter below).
uint64_t g_writeCalls = 0;

void CreateBinaryFile(const std::string& path, uint64_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    Random random{77};
    std::vector<char> block(1u << 20);
    uint64_t written = 0;
    while (written < size) {
        for (char& byte : block)
            byte = static_cast<char>(random.Next(256));
        const uint64_t take = std::min<uint64_t>(block.size(), size - written);
        file.write(block.data(), static_cast<std::streamsize>(take));
        written += take;
    }
    Check(file.good(), "writing " + path);
}

// Points registry, spooler and temporary folder into dir, with one printer
// whose devices are held (the jobs stay, nothing drains while timed) and
// whose stored options say 80 characters per line; the print options
// dialog is off.
void PrepareState(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir / "tmp");
    setenv(PLATFORM_TEMP_ENV, (dir / "tmp").c_str(), 1);
    Check(PlatformSetRegistryFile((dir / "registry.txt").c_str()), "PlatformSetRegistryFile");
    Check(PlatformSpoolerSetDirectory((dir / "spooler").c_str()), "PlatformSpoolerSetDirectory");
    Check(PlatformSpoolerReset(), "PlatformSpoolerReset");
    Check(PlatformSpoolerHoldDevices(TRUE), "PlatformSpoolerHoldDevices");
    PRINTER_INFO_2A printer = {};
    printer.pPrinterName = const_cast<char*>(BenchPrinter);
    printer.pDriverName = const_cast<char*>("Generic / Text Only");
    printer.pPortName = const_cast<char*>("LPT1:");
    Check(PlatformSpoolerAddPrinters(&printer, 1), "PlatformSpoolerAddPrinters");

    const std::string root = HostOptions().RootKey + "\\Quillet\\";
    auto store = [](const std::string& path, const char* name, const char* value) {
        Check(StoreSetting(path, name, value), "RegCreateKeyExA " + path);
    };
    store(root + "INTERFACE", "Show dialog", "0");
    store(root + "DEFAULT\\" + BenchPrinter, "Chars per line", "80");
}

// Empties the queue between runs, so that the spooler's folder does not
// fill up with 100 MB documents.
void EmptyQueue()
{
    Check(PlatformSpoolerReset(), "PlatformSpoolerReset");
    Check(PlatformSpoolerHoldDevices(TRUE), "PlatformSpoolerHoldDevices");
    PRINTER_INFO_2A printer = {};
    printer.pPrinterName = const_cast<char*>(BenchPrinter);
    printer.pDriverName = const_cast<char*>("Generic / Text Only");
    printer.pPortName = const_cast<char*>("LPT1:");
    Check(PlatformSpoolerAddPrinters(&printer, 1), "PlatformSpoolerAddPrinters");
}

// The size of the one document in the queue, to check that a print did
// print.
uint64_t StoredSize()
{
    HANDLE printer = nullptr;
    Check(OpenPrinterA(const_cast<char*>(BenchPrinter), &printer, nullptr), "OpenPrinterA");
    DWORD needed = 0, count = 0;
    EnumJobsA(printer, 0, 1, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    Check(needed != 0 && EnumJobsA(printer, 0, 1, 2, buffer.data(), needed, &needed, &count) && count == 1,
          "EnumJobsA");
    const DWORD id = reinterpret_cast<const JOB_INFO_2A*>(buffer.data())->JobId;
    ClosePrinter(printer);
    DWORD size = 0;
    PlatformSpoolerReadDocument(id, nullptr, 0, &size);
    return size;
}

// What is printed and how.
enum class Source
{
    Files,    // PutFiles of one panel item
    Hex,      // PrintViewer, the viewer in hex
};

// One print through the plug-in's export; returns the seconds it took.
double PrintThroughPlugin(ScriptedHost& host, Source source, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    if (source == Source::Files) {
        PanelItem item = PanelModel::FileItem(path);
        Check(host.Plugin().PutFiles(host.ActivePanel().Plugin(), &item, 1, 0, 0) == 1, "PutFiles");
    } else {
        ViewerModel& viewer = host.Viewer();
        viewer.Open = true;
        viewer.FileName = path;
        viewer.TableNum = -1;
        viewer.Hex = 1;
        host.PickInViewerMenu();
    }
    const double seconds = Seconds(start);
    for (const MessageBoxRecord& box : host.MessageBoxes())
        Check(box.IsNotice(), "the print (reported: " + box.Title() + ")");
    return seconds;
}

// The host with the plug-in loaded and its panel open at the printer level
// (a single printer: PutFiles takes it without a menu).
struct BenchHost
{
    ScriptedHost Host;
    BenchHost()
    {
        Check(Host.OpenPlugin(0) != INVALID_HANDLE_VALUE, "OpenPlugin");
    }
};

double RunShell(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    Check(std::system(command.c_str()) == 0, command);
    return Seconds(start);
}

// The spooler alone taking the file in 8192-byte writes, one document.
double SpoolerAlone(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    HANDLE printer = nullptr;
    Check(OpenPrinterA(const_cast<char*>(BenchPrinter), &printer, nullptr), "OpenPrinterA");
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<char*>("raw");
    info.pDatatype = const_cast<char*>("RAW");
    Check(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info)) != 0, "StartDocPrinterA");
    Check(StartPagePrinter(printer), "StartPagePrinter");
    std::ifstream file(path, std::ios::binary);
    std::vector<char> buffer(8192);
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
        DWORD written = 0;
        Check(WritePrinter(printer, buffer.data(), static_cast<DWORD>(file.gcount()), &written), "WritePrinter");
    }
    Check(EndPagePrinter(printer) && EndDocPrinter(printer), "EndDocPrinter");
    ClosePrinter(printer);
    return Seconds(start);
}

// VmHWM of this process in kB.
long PeakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The child: one print in a process of its own, then its peak memory.
int RunChild(const std::string& kind, const std::string& path, const std::string& dir)
{
    PrepareState(dir);
    {
        BenchHost bench;
        PrintThroughPlugin(bench.Host, kind == "hex" ? Source::Hex : Source::Files, path);
    }
    std::printf("%ld\n", PeakMemory());
    return 0;
}

// Peak memory of a child printing path; -1 when it failed.
long ChildPeak(const char* self, const std::string& kind, const std::string& path, const std::filesystem::path& dir)
{
    std::filesystem::remove_all(dir);
    const std::string command = std::string("'") + self + "' --child " + kind + " '" + path + "' '" + dir.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    long peak = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%ld", &peak) != 1)
            peak = -1;
        pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    return peak;
}

// One end-to-end print: the command-line host in a process of its own over
// the state in dir, printing path as the command line "prn:path" does (the
// only printer, no dialog), or as a hex dump from its viewer. Seconds.
double PrintThroughHostProcess(const std::filesystem::path& dir, Source source, const std::string& path)
{
    const std::string environment = "QUILLET_SPOOLER_DIR='" + (dir / "spooler").string() + "' QUILLET_REGISTRY='" +
                                    (dir / "registry.txt").string() + "' QUILLET_TEMP='" + (dir / "tmp").string() +
                                    "' ";
    const std::string arguments = source == Source::Files ? "--command '" + path + "'" : "--view-hex '" + path + "'";
    return RunShell(environment + QUILLET_HOST_PROGRAM + " " + arguments + " > /dev/null");
}

} // namespace

// The plug-in's WritePrinter: counted, then the platform's.
extern "C" __attribute__((visibility("default"))) BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count,
                                                                     LPDWORD written)
{
    ++g_writeCalls;
    return PlatformWritePrinter(printer, buffer, count, written);
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], argv[3], argv[4]);

    uint64_t megabytes = 100;
    uint64_t largeMegabytes = 1024;
    int runs = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--large") == 0 && i + 1 < argc)
            largeMegabytes = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            megabytes = std::strtoull(argv[i], nullptr, 10);
    }

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("quillet-bench-sources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const std::string text = (root / "text.txt").string();
    const std::string binary = (root / "binary.bin").string();
    const std::string out = (root / "out.txt").string();
    std::printf("generating %llu MB of text and %llu MB of binary data in %s\n",
                static_cast<unsigned long long>(megabytes), static_cast<unsigned long long>(megabytes),
                root.c_str());
    std::fflush(stdout);
    Check(CreateTextFile(text, megabytes << 20), "writing " + text);
    CreateBinaryFile(binary, megabytes << 20);

    if (!only.empty()) {
        PrepareState(root / "state");
        {
            BenchHost bench;
            for (int run = 0; run < runs; ++run) {
                EmptyQueue();
                const double seconds =
                    PrintThroughPlugin(bench.Host, only == "hex" ? Source::Hex : Source::Files, only == "hex" ? binary : text);
                std::printf("%s: %.3f s\n", only.c_str(), seconds);
                bench.Host.ClearRecords();
            }
            EmptyQueue();
        }
        std::filesystem::remove_all(root);
        return 0;
    }

    double putFiles = 1e9, spooler = 1e9, cat = 1e9, pipeline = 1e9;
    double viewerHex = 1e9, xxd = 1e9, hexdump = 1e9;
    double hostText = 1e9, hostHex = 1e9;
    uint64_t textPrinted = 0, hexPrinted = 0;
    uint64_t textCalls = 0, hexCalls = 0;
    {
        PrepareState(root / "state");
        BenchHost bench;
        for (int run = 0; run < runs; ++run) {
            EmptyQueue();
            g_writeCalls = 0;
            putFiles = std::min(putFiles, PrintThroughPlugin(bench.Host, Source::Files, text));
            textCalls = g_writeCalls;
            textPrinted = StoredSize();
            EmptyQueue();
            hostText = std::min(hostText, PrintThroughHostProcess(root / "state", Source::Files, text));
            EmptyQueue();
            spooler = std::min(spooler, SpoolerAlone(text));
            cat = std::min(cat, RunShell("cat '" + text + "' > '" + out + "'"));
            pipeline = std::min(pipeline, RunShell("expand -t8 '" + text + "' | fold -b -w80 | sed 's/$/\\r/' > '" +
                                                   out + "'"));
            EmptyQueue();
            g_writeCalls = 0;
            viewerHex = std::min(viewerHex, PrintThroughPlugin(bench.Host, Source::Hex, binary));
            hexCalls = g_writeCalls;
            hexPrinted = StoredSize();
            EmptyQueue();
            hostHex = std::min(hostHex, PrintThroughHostProcess(root / "state", Source::Hex, binary));
            EmptyQueue();
            xxd = std::min(xxd, RunShell("xxd '" + binary + "' > '" + out + "'"));
            hexdump = std::min(hexdump, RunShell("hexdump -C '" + binary + "' > '" + out + "'"));
            bench.Host.ClearRecords();
        }
        EmptyQueue();
    }
    std::filesystem::remove(out);

    std::printf("\n%llu MB each, best of %d runs\n\n", static_cast<unsigned long long>(megabytes), runs);
    std::printf("| what                                         | seconds | MB/s   | output MB |\n");
    std::printf("|----------------------------------------------|---------|--------|-----------|\n");
    // Output sizes are known for what the plug-in and cat store; the shell
    // pipelines' outputs are not measured and show as "-".
    auto row = [megabytes](const char* what, double seconds, uint64_t output) {
        char size[16] = "-";
        if (output != 0)
            std::snprintf(size, sizeof size, "%.1f", static_cast<double>(output) / (1 << 20));
        std::printf("| %-44s | %7.3f | %6.0f | %9s |\n", what, seconds, static_cast<double>(megabytes) / seconds,
                    size);
    };
    row("PutFiles, text, 80 columns", putFiles, textPrinted);
    row("quillet-host prn:FILE (a process)", hostText, 0);
    row("spooler alone, 8192-byte WritePrinter", spooler, megabytes << 20);
    row("cat > file", cat, megabytes << 20);
    row("expand -t8 | fold -b -w80 | sed > file", pipeline, 0);
    row("PrintViewer, hex dump", viewerHex, hexPrinted);
    row("quillet-host --view-hex FILE (a process)", hostHex, 0);
    row("xxd > file", xxd, 0);
    row("hexdump -C > file", hexdump, 0);
    std::printf("\nWritePrinter calls: text %llu (%.0f output bytes a call), hex dump %llu (%.0f bytes a call)\n",
                static_cast<unsigned long long>(textCalls), static_cast<double>(textPrinted) / textCalls,
                static_cast<unsigned long long>(hexCalls), static_cast<double>(hexPrinted) / hexCalls);
    std::printf("\nratios (below 1: the plug-in is faster)\n");
    std::printf("  PutFiles / pipeline   %.2f\n", putFiles / pipeline);
    std::printf("  PutFiles / cat        %.2f\n", putFiles / cat);
    std::printf("  host process / cat    %.2f\n", hostText / cat);
    std::printf("  PutFiles / spooler    %.2f\n", putFiles / spooler);
    std::printf("  hex dump / xxd        %.2f\n", viewerHex / xxd);
    std::printf("  host hex / xxd        %.2f\n", hostHex / xxd);
    std::printf("  hex dump / hexdump -C %.2f\n", viewerHex / hexdump);
    std::fflush(stdout);

    // Peak memory: a small and a large print, each in a process of its own.
    const std::string small = (root / "small.txt").string();
    Check(CreateTextFile(small, 10u << 20), "writing " + small);
    const long smallText = ChildPeak(argv[0], "text", small, root / "child");
    std::filesystem::remove(small);
    std::filesystem::remove(text);
    const std::string large = (root / "large.txt").string();
    Check(CreateTextFile(large, largeMegabytes << 20), "writing " + large);
    const long largeText = ChildPeak(argv[0], "text", large, root / "child");
    std::filesystem::remove(large);
    const std::string smallBinary = (root / "small.bin").string();
    CreateBinaryFile(smallBinary, 10u << 20);
    const long smallHex = ChildPeak(argv[0], "hex", smallBinary, root / "child");
    std::filesystem::remove(smallBinary);
    const long largeHex = ChildPeak(argv[0], "hex", binary, root / "child");

    std::printf("\npeak memory (VmHWM) of a process that prints one file\n");
    std::printf("  text, 10 MB:       %ld kB\n", smallText);
    std::printf("  text, %llu MB:   %ld kB\n", static_cast<unsigned long long>(largeMegabytes), largeText);
    std::printf("  hex dump, 10 MB:   %ld kB\n", smallHex);
    std::printf("  hex dump, %llu MB: %ld kB\n", static_cast<unsigned long long>(megabytes), largeHex);

    std::filesystem::remove_all(root);
    return 0;
}
