#include "SpoolerDrain.h"

#include "SpoolerHistory.h"

#ifndef _WIN32

#include <cstdint>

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
    // Widened before multiplying, since the product soon exceeds 32 bits. The division rounds up,
    // so size 1 at rate 3 gives 3333334; rate must not be zero.
    uint64_t numerator = static_cast<uint64_t>(size) * 10000000u;
    return (numerator + rate - 1) / rate;
}

uint64_t PrintedMilliseconds(const SpoolJob& job, uint64_t now, DWORD rate)
{
    if (job.PrintingSince == 0 || now <= job.PrintingSince)
        return job.ElapsedMs;
    uint64_t elapsed = job.ElapsedMs + (now - job.PrintingSince) / TicksPerMillisecond;
    uint64_t duration = (PrintDuration(job.Size, rate) + TicksPerMillisecond - 1) / TicksPerMillisecond;
    // Capped at the full duration, but never below the time already banked: with 400 ms banked and
    // a duration of 300 ms, the result stays 400.
    return elapsed < duration ? elapsed : (duration > job.ElapsedMs ? duration : job.ElapsedMs);
}

DWORD PagesPrintedBy(const SpoolJob& job, uint64_t now, DWORD rate)
{
    if (job.PrintingSince == 0)
        return job.PagesPrinted;
    uint64_t duration = (PrintDuration(job.Size, rate) + TicksPerMillisecond - 1) / TicksPerMillisecond;
    // Pages grow in proportion to time, rounded down: 10 pages at 250 of 1000 ms gives 2.
    uint64_t pages = duration == 0 ? job.TotalPages : job.TotalPages * PrintedMilliseconds(job, now, rate) / duration;
    return pages > job.PagesPrinted ? static_cast<DWORD>(pages) : job.PagesPrinted;
}

void FreezeRun(SpoolJob& job, uint64_t now, DWORD rate)
{
    // Pages come first because they are computed from ElapsedMs and PrintingSince; banking the
    // time earlier would count this run twice.
    job.PagesPrinted = PagesPrintedBy(job, now, rate);
    job.ElapsedMs = static_cast<DWORD>(PrintedMilliseconds(job, now, rate));
    job.PrintingSince = 0;
}

void StopRun(SpoolJob& job, uint64_t now, DWORD rate)
{
    FreezeRun(job, now, rate);
    job.Status &= ~JOB_STATUS_PRINTING;
}

DrainResult DrainPrinter(SpoolPrinter& printer, DrainQueue& queue, uint64_t now, DWORD rate)
{
    DrainResult result;
    SpoolJob job;
    bool running = queue.RunningJob(job);

    bool wasBusy = false;
    if (running && (PrinterHalted(printer) || !JobMayPrint(job))) {
        StopRun(job, now, rate);
        queue.Changed(job);
        running = false;
        result.Changed = wasBusy = true;
    }
    if (PrinterHalted(printer)) {
        if (wasBusy && (printer.Status & PRINTER_STATUS_PRINTING))
            printer.Status &= ~PRINTER_STATUS_PRINTING;
        return result;
    }

    // Jobs that cannot print now cannot start to within this pass either,
    // so the search for the next job only ever moves forward; a job that
    // finished has left the queue.
    int64_t scan = INT64_MIN;
    uint64_t freeAt = now;
    while (true) {
        if (!running) {
            if (!queue.NextJobThatMayPrint(scan, job))
                break;
            scan = job.QueueKey;
            running = true;
            job.PrintingSince = freeAt;
            job.Status |= JOB_STATUS_PRINTING;
            queue.Changed(job);
            printer.Status |= PRINTER_STATUS_PRINTING;
            result.Changed = true;
        }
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
        if (KeepsPrintedJobs(printer))
            FinishJob(job, JOB_STATUS_PRINTED, end);
        queue.Printed(job);
        freeAt = end;
        running = false;
        result.Changed = wasBusy = true;
    }

    if (!running && wasBusy)
        printer.Status &= ~PRINTER_STATUS_PRINTING;
    return result;
}

#endif // !_WIN32
