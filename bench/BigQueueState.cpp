// Makes the state folder of quillet-bench-big-queue (bench/big-queue.sh): an
// embedded spooler with one paused printer, the default, whose queue holds N
// waiting jobs of the user who runs it, put there by one
// PlatformSpoolerAddJobs, so that the rows are the store's own.
//
// Usage: quillet-bench-big-queue-state FOLDER N
//   FOLDER  the spooler's folder (made; an existing store is emptied)
//   N       jobs in the queue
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

int main(int argc, char** argv)
{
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
