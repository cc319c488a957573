// Makes the state folder of quillet-bench-big-queue (bench/big-queue.sh): an
// embedded spooler with one paused printer, the default, whose queue holds N
// waiting jobs of the user who runs it, put there by one
// PlatformSpoolerAddJobs, so that the rows are the store's own.
//
// Usage: quillet-bench-big-queue-state FOLDER N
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillet-bench-big-queue-state FOLDER N\n");
        return 2;
    }
    const size_t count = std::strtoul(argv[2], nullptr, 10);
    Check(PlatformSpoolerSetDirectory(argv[1]), "PlatformSpoolerSetDirectory");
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
        job.Size = 3072;
        job.TotalPages = 1;
        job.Priority = 1;
    }
    Check(PlatformSpoolerAddJobs(QueuePrinter, jobs.data(), static_cast<DWORD>(count), nullptr),
          "PlatformSpoolerAddJobs");
    return 0;
}
