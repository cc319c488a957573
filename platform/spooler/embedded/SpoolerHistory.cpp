/*
 * Changes only the job record it is handed, between waiting and finished, and picks which finished
 * jobs leave; storing and deleting are the caller's.
 */
#include "SpoolerHistory.h"

#ifndef _WIN32


bool KeepsPrintedJobs(const SpoolPrinter& printer)
{
    return (printer.Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
}

bool IsFinished(const SpoolJob& job)
{
    return (job.Status & JOB_STATUS_RETAINED) != 0;
}

void FinishJob(SpoolJob& job, DWORD outcome, uint64_t at)
{
    // Assigned rather than or-ed, so earlier bits such as a pause are dropped.
    job.Status = FinishedStatus | (outcome & FinishedOutcomes);
    job.PrintingSince = 0;
    job.FinishedAt = at;
}

void ReviveJob(SpoolJob& job)
{
    job.Status &= ~(FinishedStatus | FinishedOutcomes | JOB_STATUS_PAUSED);
    job.FinishedAt = 0;
    job.ElapsedMs = 0;
    job.PagesPrinted = 0;
    job.PrintingSince = 0;
}

std::vector<DWORD> JobsPastLimits(const std::vector<SpoolJob>& finished, const HistoryLimits& limits)
{
    uint64_t bytes = 0;
    for (const SpoolJob& job : finished)
        bytes += job.Size;
    std::vector<DWORD> leaving;
    size_t kept = finished.size();
    for (const SpoolJob& job : finished) {
        // Both limits must hold: sizes 5, 3, 2 under 2 jobs and 4 bytes lose the first two,
        // leaving 2 bytes.
        if (kept <= limits.Jobs && bytes <= limits.Bytes)
            break;
        leaving.push_back(job.Id);
        bytes -= job.Size;
        --kept;
    }
    return leaving;
}

#endif // !_WIN32
