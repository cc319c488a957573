// Times what the embedded spooler's cost depends on: how many jobs it holds.
//
// - adding jobs one at a time: N prints of a small document into one paused
//   printer (StartDocPrinterA, StartPagePrinter, WritePrinter, EndPagePrinter,
//   EndDocPrinterA on one open handle), timed in slices of 1,000, so that the
//   cost of the last jobs can be set beside the cost of the first;
// - a long queue: with Q jobs queued (put there at once by a test control),
//   listing the queue (EnumJobsA size query and read), one more print and one
//   cancel, each as the first request of a process (the spooler is pointed at
//   its folder again, which drops all it holds in memory) and as a further
//   request of the same process.
//
// Usage: quillet-bench-spooler-queue [--add N...] [--queue Q] [--runs R]
//   --add N     sizes of the one-at-a-time runs (default 1000 3000 10000)
//   --queue Q   jobs in the long queue (default 100000; 0 skips it)
//   --runs R    runs of each long-queue step, the best shown (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"

namespace {

char BenchPrinter[] = "Queue Bench";
char BenchDocument[] = "page.txt";
char BenchDatatype[] = "RAW";
const char PageText[] = "A line of a small document, as a short file prints.\r\n\f";

constexpr size_t SliceJobs = 1000;

// A printer handle that may administer the queue (cancel anyone's job).
struct Printer
{
    HANDLE Handle = nullptr;
    explicit Printer(const char* name)
    {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        Check(OpenPrinterA(const_cast<char*>(name), &Handle, &defaults), "OpenPrinterA");
    }
    ~Printer() { ClosePrinter(Handle); }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
};

DWORD PrintOne(HANDLE printer)
{
    DOC_INFO_1A info = {BenchDocument, nullptr, BenchDatatype};
    DWORD job = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    Check(job != 0, "StartDocPrinterA");
    Check(StartPagePrinter(printer), "StartPagePrinter");
    DWORD written = 0;
    Check(WritePrinter(printer, const_cast<char*>(PageText), sizeof PageText - 1, &written), "WritePrinter");
    Check(EndPagePrinter(printer), "EndPagePrinter");
    Check(EndDocPrinter(printer), "EndDocPrinter");
    return job;
}

void TimeAdding(size_t count)
{
    ResetToPausedPrinter(BenchPrinter);
    Printer printer(BenchPrinter);
    std::vector<double> slices;
    auto start = std::chrono::steady_clock::now();
    auto sliceStart = start;
    for (size_t index = 1; index <= count; ++index) {
        PrintOne(printer.Handle);
        if (index % SliceJobs == 0 || index == count) {
            slices.push_back(Seconds(sliceStart));
            sliceStart = std::chrono::steady_clock::now();
        }
    }
    double total = Seconds(start);
    size_t lastSize = count % SliceJobs ? count % SliceJobs : std::min(count, SliceJobs);
    std::printf("| add one at a time | %6zu | %8.3f | %10.1f | %10.1f |\n", count, total,
                slices.front() / static_cast<double>(std::min(count, SliceJobs)) * 1e6,
                slices.back() / static_cast<double>(lastSize) * 1e6);
    std::fflush(stdout);
}

// Puts count waiting jobs into the printer's queue at once.
void FillQueue(size_t count)
{
    ResetToPausedPrinter(BenchPrinter);
    std::vector<JOB_INFO_2A> jobs(count);
    for (JOB_INFO_2A& job : jobs) {
        job.pDocument = BenchDocument;
        job.pDatatype = BenchDatatype;
        job.pUserName = const_cast<char*>("bench");
        job.Size = sizeof PageText - 1;
        job.TotalPages = 1;
        job.Priority = 1;
    }
    Check(PlatformSpoolerAddJobs(BenchPrinter, jobs.data(), static_cast<DWORD>(count), nullptr),
          "PlatformSpoolerAddJobs");
}

size_t ListQueue()
{
    Printer printer(BenchPrinter);
    DWORD needed = 0, returned = 0;
    EnumJobsA(printer.Handle, 0, 0xFFFFFFFFu, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    Check(EnumJobsA(printer.Handle, 0, 0xFFFFFFFFu, 2, buffer.data(), needed, &needed, &returned), "EnumJobsA");
    return returned;
}

void CancelFirst()
{
    Printer printer(BenchPrinter);
    DWORD needed = 0, returned = 0;
    EnumJobsA(printer.Handle, 0, 1, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    Check(EnumJobsA(printer.Handle, 0, 1, 2, buffer.data(), needed, &needed, &returned) && returned == 1, "EnumJobsA");
    const JOB_INFO_2A* first = reinterpret_cast<const JOB_INFO_2A*>(buffer.data());
    Check(SetJobA(printer.Handle, first->JobId, 0, nullptr, JOB_CONTROL_CANCEL), "SetJobA");
}

// The best of runs timings of step, each begun as a new process would begin
// (fresh) or in a process that has used the spooler before.
template <class Step>
double Best(int runs, bool fresh, const std::string& directory, Step&& step)
{
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        if (fresh)
            Check(PlatformSpoolerSetDirectory(directory.c_str()), "PlatformSpoolerSetDirectory");
        else
            ListQueue();
        auto start = std::chrono::steady_clock::now();
        step();
        best = std::min(best, Seconds(start));
    }
    return best;
}

void TimeQueue(size_t count, int runs, const std::string& directory)
{
    FillQueue(count);
    Check(ListQueue() == count, "queue size");
    for (bool fresh : {true, false}) {
        const char* when = fresh ? "first request" : "later request";
        double list = Best(runs, fresh, directory, [] { ListQueue(); });
        double print = Best(runs, fresh, directory, [] {
            Printer printer(BenchPrinter);
            PrintOne(printer.Handle);
        });
        double cancel = Best(runs, fresh, directory, [] { CancelFirst(); });
        std::printf("| %zu queued, %s | %8.3f | %8.3f | %8.3f |\n", count, when, list, print, cancel);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> adds;
    size_t queue = 100000;
    int runs = 3;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (argument == "--add") {
            while (index + 1 < argc && argv[index + 1][0] != '-')
                adds.push_back(std::strtoul(argv[++index], nullptr, 10));
        } else if (argument == "--queue" && index + 1 < argc) {
            queue = std::strtoul(argv[++index], nullptr, 10);
        } else if (argument == "--runs" && index + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++index]));
        } else {
            std::fprintf(stderr, "usage: %s [--add N...] [--queue Q] [--runs R]\n", argv[0]);
            return 2;
        }
    }
    if (adds.empty())
        adds = {1000, 3000, 10000};

    BenchFolder folder("queue");
    std::string directory = (folder.Path() / "spooler").string();
    std::printf("| what | jobs | seconds | first 1000 (us/job) | last 1000 (us/job) |\n");
    std::printf("|------|------|---------|---------------------|--------------------|\n");
    for (size_t count : adds)
        if (count > 0)
            TimeAdding(count);
    if (queue > 0) {
        std::printf("\n| queue | list (s) | one more print (s) | one cancel (s) |\n");
        std::printf("|-------|----------|--------------------|----------------|\n");
        TimeQueue(queue, runs, directory);
    }
    Check(PlatformSpoolerReset(), "PlatformSpoolerReset");
    return 0;
}
