// Times the panel list (GetFindData's work and its release) over long
// queues and many printers in the embedded spooler, and prints the time per
// item at each size: a cost that is linear in the list shows the same time
// per item at every size. For queues it also times the spooler's own read
// of the queue, which is part of the list's time.
//
// Usage: quillet-bench-panels [--quick]
//   --quick   sizes up to 10,000 only (a few seconds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchHost.h"
#include "BenchSupport.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PanelLists.h"
#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"

namespace {

// A host that offers what the list needs and does nothing: texts are
// empty, panel commands succeed, the version is 1.70.
int32_t HOSTAPI BenchPanelCommand(HANDLE, int32_t, void*) { return 1; }
void HOSTAPI BenchScreenText(int32_t, int32_t, int32_t, const char*) { }
intptr_t HOSTAPI BenchAdvancedCommand(int32_t, int32_t, void*) { return (1 << 8) | 70; }

void InstallBenchHost()
{
    HostInfoRecord& record = BenchHostRecord(sizeof(HostInfoRecord));
    record.PanelCommand = BenchPanelCommand;
    record.ScreenText = BenchScreenText;
    record.AdvancedCommand = BenchAdvancedCommand;
    TakeHostInfo(&record);
}

char BenchPrinter[] = "Bench Queue";
char BenchDriver[] = "Generic / Text Only";
char BenchPort[] = "LPT1:";
char BenchUser[] = "bench";

// A paused printer with count jobs: paused, so that nothing drains while
// the list is timed.
void CreateQueue(DWORD count)
{
    ResetToPausedPrinter(BenchPrinter);

    std::vector<std::string> names(count);
    std::vector<JOB_INFO_2A> jobs(count);
    for (DWORD index = 0; index < count; ++index) {
        names[index] = "Document " + std::to_string(index + 1) + ".txt";
        jobs[index].pDocument = &names[index][0];
        jobs[index].pUserName = BenchUser;
        jobs[index].Size = 1000 + index;
    }
    Check(PlatformSpoolerAddJobs(BenchPrinter, jobs.data(), count, nullptr), "PlatformSpoolerAddJobs");
}

// count idle printers, each with an empty queue.
void CreatePrinters(DWORD count)
{
    Check(PlatformSpoolerReset(), "PlatformSpoolerReset");
    std::vector<std::string> names(count);
    std::vector<PRINTER_INFO_2A> printers(count);
    for (DWORD index = 0; index < count; ++index) {
        names[index] = "Printer " + std::to_string(index + 1);
        printers[index].pPrinterName = &names[index][0];
        printers[index].pDriverName = BenchDriver;
        printers[index].pPortName = BenchPort;
    }
    Check(PlatformSpoolerAddPrinters(printers.data(), count), "PlatformSpoolerAddPrinters");
}

struct Timing
{
    double BestSeconds;
    int32_t Items;
};

// Reads and releases the list repeatedly; the best run is the one least
// disturbed by the rest of the machine.
Timing TimeList(PrinterPanel& panel, int runs)
{
    Timing timing = {1e30, 0};
    for (int run = 0; run < runs; ++run) {
        PanelItem* items = nullptr;
        int32_t count = 0;
        const auto start = std::chrono::steady_clock::now();
        const int32_t result = PanelFindData(&panel, &items, &count, 0);
        PanelFreeFindData(&panel, items, count);
        const auto end = std::chrono::steady_clock::now();
        Check(result == 1, "GetFindData");
        timing.Items = count;
        timing.BestSeconds = std::min(timing.BestSeconds, std::chrono::duration<double>(end - start).count());
    }
    return timing;
}

// The spooler's own share of a job list: the size query and the read of
// the whole queue, with nothing made of the records.
double TimeQueueRead(int runs)
{
    double best = 1e30;
    HANDLE printer = nullptr;
    Check(OpenPrinterA(BenchPrinter, &printer, nullptr), "OpenPrinterA");
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        DWORD needed = 0, returned = 0;
        EnumJobsA(printer, 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed);
        Check(EnumJobsA(printer, 0, 0x7FFFFFFF, 2, buffer.data(), needed, &needed, &returned), "EnumJobsA");
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(end - start).count());
    }
    ClosePrinter(printer);
    return best;
}

void PrintRow(const char* level, DWORD size, const Timing& timing, double spoolerSeconds)
{
    const double items = std::max(timing.Items, 1);
    std::printf("| %-8s | %9u | %9d | %10.2f | %13.0f |", level, static_cast<unsigned>(size), timing.Items,
                timing.BestSeconds * 1e3, timing.BestSeconds * 1e9 / items);
    if (spoolerSeconds >= 0)
        std::printf(" %13.0f |\n", spoolerSeconds * 1e9 / items);
    else
        std::printf(" %13s |\n", "-");
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    // A private spooler, so that the user's own printers stay untouched.
    const BenchFolder folder("panels");

    CreatePrivateHeap();
    InstallBenchHost();

    PrinterPanel panel = {};
    char title[] = "Printers";
    std::printf("| level    |      size |     items | best (ms)  | per item (ns) | spooler (ns)  |\n");
    std::printf("|----------|-----------|-----------|------------|---------------|---------------|\n");

    std::vector<DWORD> queueSizes = {1000, 10000};
    if (!quick)
        queueSizes.push_back(100000);
    for (DWORD size : queueSizes) {
        CreateQueue(size);
        panel.Name = BenchPrinter;
        panel.Flags = InsidePrinter;
        const int runs = size >= 100000 ? 3 : 10;
        const Timing timing = TimeList(panel, runs);
        PrintRow("jobs", size, timing, TimeQueueRead(runs));
    }

    std::vector<DWORD> printerSizes = {1000, 10000};
    for (DWORD size : printerSizes) {
        CreatePrinters(size);
        panel.Name = title;
        panel.Flags = 0;
        PrintRow("printers", size, TimeList(panel, size >= 10000 ? 3 : 10), -1);
    }

    PlatformSpoolerReset();
    DestroyPrivateHeap();
    return 0;
}
