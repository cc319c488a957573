// Makes the state folder of quillet-bench-big-queue (bench/big-queue.sh): an
// embedded spooler with one paused printer, the default, whose queue holds N
// waiting jobs of the user who runs it, put there by one request of the
// spooler's (PlatformSpoolerAddJobs), so that the rows are the store's own.
// With --documents every job also has its document, jobs/<id>.prn of 3 KB,
// and its sidecar jobs/<id>.job, written by the spooler as a print leaves
// them (PlatformSpoolerAddJobsWithDocument): the folder a long queue of real
// prints leaves.
//
// Usage: quillet-bench-big-queue-state [--documents] FOLDER N
//   FOLDER  the spooler's folder (made; an existing store is emptied)
//   N       jobs in the queue
//
// The spooler's own share of the script's rows, each the only work of the
// process it runs in (the script times them as it times quillet-host):
//   quillet-bench-big-queue-state --cancel FOLDER   cancels the queue's first
//       job by its id (job 1): OpenPrinterA, SetJobA
//   quillet-bench-big-queue-state --list FOLDER     lists the queue as the panel
//       asks for it: EnumJobsA for the size, then into a buffer of that size
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

char QueuePrinter[] = "Big Queue";
char QueueDocument[] = "report.txt";
char QueueDatatype[] = "RAW";
constexpr DWORD DocumentSize = 3072;

} // namespace

namespace {

HANDLE OpenQueue()
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterA(QueuePrinter, &printer, &defaults), "OpenPrinterA");
    return printer;
}

int Cancel()
{
    HANDLE printer = OpenQueue();
    Check(SetJobA(printer, 1, 0, nullptr, JOB_CONTROL_CANCEL), "SetJobA");
    ClosePrinter(printer);
    return 0;
}

int List()
{
    HANDLE printer = OpenQueue();
    DWORD needed = 0, returned = 0;
    EnumJobsA(printer, 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    Check(EnumJobsA(printer, 0, 0x7FFFFFFF, 2, buffer.data(), needed, &needed, &returned), "EnumJobsA");
    ClosePrinter(printer);
    std::printf("%u jobs, %u bytes\n", static_cast<unsigned>(returned), static_cast<unsigned>(needed));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::string(argv[1]) == "--cancel" || std::string(argv[1]) == "--list")) {
        Check(PlatformSpoolerSetDirectory(argv[2]), "PlatformSpoolerSetDirectory");
        return std::string(argv[1]) == "--cancel" ? Cancel() : List();
    }
    const bool documents = argc == 4 && std::string(argv[1]) == "--documents";
    if (argc != 3 && !documents) {
        std::fprintf(stderr, "usage: quillet-bench-big-queue-state [--documents] FOLDER N\n");
        return 2;
    }
    const char* folder = argv[argc - 2];
    const size_t count = std::strtoul(argv[argc - 1], nullptr, 10);
    Check(PlatformSpoolerSetDirectory(folder), "PlatformSpoolerSetDirectory");
    ResetToPausedPrinter(QueuePrinter);
    Check(PlatformSpoolerSetDefaultPrinter(QueuePrinter), "PlatformSpoolerSetDefaultPrinter");

    char user[256];
    DWORD size = sizeof user;
    Check(GetUserNameA(user, &size), "GetUserNameA");
    std::vector<JOB_INFO_2A> jobs(count);
    for (JOB_INFO_2A& job : jobs) {
        job.pDocument = QueueDocument;
        job.pDatatype = QueueDatatype;
        job.pUserName = user;
        job.Size = DocumentSize;
        job.TotalPages = 1;
        job.Priority = 1;
    }
    if (!documents) {
        Check(PlatformSpoolerAddJobs(QueuePrinter, jobs.data(), static_cast<DWORD>(count), nullptr),
              "PlatformSpoolerAddJobs");
        return 0;
    }
    // A page of text: lines of 62 letters and CR LF, as a print of a 3 KB
    // file stores it.
    std::string page;
    while (page.size() < DocumentSize)
        page += std::string(62, 'a') + "\r\n";
    page.resize(DocumentSize);
    Check(PlatformSpoolerAddJobsWithDocument(QueuePrinter, jobs.data(), static_cast<DWORD>(count), page.data(),
                                             DocumentSize, nullptr),
          "PlatformSpoolerAddJobsWithDocument");
    return 0;
}
