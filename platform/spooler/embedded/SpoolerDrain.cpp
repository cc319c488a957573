#include "SpoolerDrain.h"

#include "SpoolerHistory.h"

#ifndef _WIN32

#include <vector>

bool PrinterHalted(const SpoolPrinter& printer)
{
    return (printer.Status & PrinterHaltingStatus) != 0;
}

bool JobMayPrint(const SpoolJob& job)
{
    return (job.Status & JobWaitingStatus) == 0;
}

uint64_t PrintDuration(DWORD size, DWORD rate)
{
    uint64_t numerator = static_cast<uint64_t>(size) * 10000000u;
    return (numerator + rate - 1) / rate;
}

uint64_t PrintedMilliseconds(const SpoolJob& job, uint64_t now, DWORD rate)
{
    if (job.PrintingSince == 0 || now <= job.PrintingSince)
        return job.ElapsedMs;
    uint64_t elapsed = job.ElapsedMs + (now - job.PrintingSince) / TicksPerMillisecond;
    uint64_t duration = (PrintDuration(job.Size, rate) + TicksPerMillisecond - 1) / TicksPerMillisecond;
    return elapsed < duration ? elapsed : (duration > job.ElapsedMs ? duration : job.ElapsedMs);
}

DWORD PagesPrintedBy(const SpoolJob& job, uint64_t now, DWORD rate)
{
    if (job.PrintingSince == 0)
        return job.PagesPrinted;
    uint64_t duration = (PrintDuration(job.Size, rate) + TicksPerMillisecond - 1) / TicksPerMillisecond;
    uint64_t pages = duration == 0 ? job.TotalPages : job.TotalPages * PrintedMilliseconds(job, now, rate) / duration;
    return pages > job.PagesPrinted ? static_cast<DWORD>(pages) : job.PagesPrinted;
}

void FreezeRun(SpoolJob& job, uint64_t now, DWORD rate)
{
    job.PagesPrinted = PagesPrintedBy(job, now, rate);
    job.ElapsedMs = static_cast<DWORD>(PrintedMilliseconds(job, now, rate));
    job.PrintingSince = 0;
}

void StopRun(SpoolJob& job, uint64_t now, DWORD rate)
{
    FreezeRun(job, now, rate);
    job.Status &= ~JOB_STATUS_PRINTING;
}

DrainResult DrainPrinter(SpoolPrinter& printer, uint64_t now, DWORD rate,
                         const std::function<void(const SpoolJob&)>& printed,
                         const std::function<void(const SpoolJob&)>& changed)
{
    DrainResult result;
    std::vector<SpoolJob>& jobs = printer.Jobs;
    const size_t none = jobs.size();

    size_t running = none;
    for (size_t index = 0; index < jobs.size(); ++index)
        if (jobs[index].PrintingSince != 0) {
            running = index;
            break;
        }

    bool wasBusy = false;
    if (running != none && (PrinterHalted(printer) || !JobMayPrint(jobs[running]))) {
        StopRun(jobs[running], now, rate);
        changed(jobs[running]);
        running = none;
        result.Changed = wasBusy = true;
    }
    if (PrinterHalted(printer)) {
        if (wasBusy && (printer.Status & PRINTER_STATUS_PRINTING))
            printer.Status &= ~PRINTER_STATUS_PRINTING;
        return result;
    }

    // Jobs that cannot print now cannot start to within this pass either,
    // so the search for the next job only ever moves forward.
    size_t scan = 0;
    uint64_t freeAt = now;
    std::vector<bool> finished;
    while (true) {
        if (running == none) {
            while (scan < jobs.size() && (!JobMayPrint(jobs[scan]) || (!finished.empty() && finished[scan])))
                ++scan;
            if (scan == jobs.size())
                break;
            running = scan;
            jobs[running].PrintingSince = freeAt;
            jobs[running].Status |= JOB_STATUS_PRINTING;
            changed(jobs[running]);
            printer.Status |= PRINTER_STATUS_PRINTING;
            result.Changed = true;
        }
        SpoolJob& job = jobs[running];
        uint64_t duration = PrintDuration(job.Size, rate);
        uint64_t done = static_cast<uint64_t>(job.ElapsedMs) * TicksPerMillisecond;
        uint64_t end = job.PrintingSince + (duration > done ? duration - done : 0);
        if (end > now) {
            result.NextEvent = end;
            break;
        }
        job.PagesPrinted = job.TotalPages;
        job.ElapsedMs = static_cast<DWORD>((duration + TicksPerMillisecond - 1) / TicksPerMillisecond);
        job.PrintingSince = 0;
        job.Status = (job.Status & ~JOB_STATUS_PRINTING) | JOB_STATUS_PRINTED;
        if (finished.empty())
            finished.assign(jobs.size(), false);
        if (KeepsPrintedJobs(printer))
            FinishJob(job, JOB_STATUS_PRINTED, end);
        else
            finished[running] = true;
        printed(job);
        freeAt = end;
        running = none;
        result.Changed = wasBusy = true;
    }

    if (!finished.empty()) {
        size_t kept = 0;
        for (size_t index = 0; index < jobs.size(); ++index)
            if (!finished[index]) {
                if (kept != index)
                    jobs[kept] = std::move(jobs[index]);
                ++kept;
            }
        jobs.resize(kept);
    }
    if (running == none && wasBusy)
        printer.Status &= ~PRINTER_STATUS_PRINTING;
    return result;
}

#endif // !_WIN32
