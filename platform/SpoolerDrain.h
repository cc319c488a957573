// The embedded spooler's device: how a printer works through its queue.
//
// A printer that is not halted prints one job at a time, the first job in
// queue order that may print; a job takes size / rate seconds, its pages
// advancing in proportion, and leaves the queue when done. Time is the
// platform clock. Nothing runs between calls: each call first brings every
// printer up to the clock (DrainPrinter), computing what happened since,
// so a printer's history depends only on its state and the clock, never on
// how often anyone looks. While a job prints, its stored state holds only
// when the run began; what it has printed is derived at read time, so
// looking at a printing queue writes nothing. (Linux layer only.)
#pragma once

#include "SpoolerState.h"

#ifndef _WIN32

#include <functional>

// 100-ns ticks per millisecond, the FILETIME unit.
constexpr uint64_t TicksPerMillisecond = 10000;

// Printer states that stop its device.
constexpr DWORD PrinterHaltingStatus =
    PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_OUT |
    PRINTER_STATUS_PAPER_PROBLEM | PRINTER_STATUS_OFFLINE | PRINTER_STATUS_OUTPUT_BIN_FULL |
    PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_NO_TONER | PRINTER_STATUS_PAGE_PUNT |
    PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_OUT_OF_MEMORY | PRINTER_STATUS_DOOR_OPEN;

// Job states in which a job waits rather than prints.
constexpr DWORD JobWaitingStatus = JOB_STATUS_PAUSED | JOB_STATUS_ERROR | JOB_STATUS_DELETING |
                                   JOB_STATUS_SPOOLING | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                                   JOB_STATUS_PRINTED | JOB_STATUS_DELETED | JOB_STATUS_BLOCKED_DEVQ |
                                   JOB_STATUS_USER_INTERVENTION;

inline bool PrinterHalted(const SpoolPrinter& printer)
{
    return (printer.Status & PrinterHaltingStatus) != 0;
}

inline bool JobMayPrint(const SpoolJob& job)
{
    return (job.Status & JobWaitingStatus) == 0;
}

// How long a job of size bytes takes at rate bytes per second, in ticks.
inline uint64_t PrintDuration(DWORD size, DWORD rate)
{
    uint64_t numerator = static_cast<uint64_t>(size) * 10000000u;
    return (numerator + rate - 1) / rate;
}

// What a job has printed by now, in milliseconds: what it had, and while
// it runs the time since its run began, up to its duration.
inline uint64_t PrintedMilliseconds(const SpoolJob& job, uint64_t now, DWORD rate)
{
    if (job.PrintingSince == 0 || now <= job.PrintingSince)
        return job.ElapsedMs;
    uint64_t elapsed = job.ElapsedMs + (now - job.PrintingSince) / TicksPerMillisecond;
    uint64_t duration = (PrintDuration(job.Size, rate) + TicksPerMillisecond - 1) / TicksPerMillisecond;
    return elapsed < duration ? elapsed : (duration > job.ElapsedMs ? duration : job.ElapsedMs);
}

// The pages a job has printed by now: what it had, or more while it runs.
inline DWORD PagesPrintedBy(const SpoolJob& job, uint64_t now, DWORD rate)
{
    if (job.PrintingSince == 0)
        return job.PagesPrinted;
    uint64_t duration = (PrintDuration(job.Size, rate) + TicksPerMillisecond - 1) / TicksPerMillisecond;
    uint64_t pages = duration == 0 ? job.TotalPages : job.TotalPages * PrintedMilliseconds(job, now, rate) / duration;
    return pages > job.PagesPrinted ? static_cast<DWORD>(pages) : job.PagesPrinted;
}

// Ends a job's run at now, its status as it is: its printed time and pages
// are kept.
inline void FreezeRun(SpoolJob& job, uint64_t now, DWORD rate)
{
    job.PagesPrinted = PagesPrintedBy(job, now, rate);
    job.ElapsedMs = static_cast<DWORD>(PrintedMilliseconds(job, now, rate));
    job.PrintingSince = 0;
}

// Ends a job's run at now: it is no longer printing.
inline void StopRun(SpoolJob& job, uint64_t now, DWORD rate)
{
    FreezeRun(job, now, rate);
    job.Status &= ~JOB_STATUS_PRINTING;
}

struct DrainResult
{
    bool Changed = false;     // the printer's stored state changed
    uint64_t NextEvent = 0;   // when the running job ends; 0: nothing runs
};

// Brings a printer's device up to now. Jobs that finish are taken out of
// the queue after printed (called with each, in order of finishing) has
// seen them; changed sees every other job whose record changed, after the
// change (a job that starts and finishes in one pass is seen by both). A job that stops being allowed to print (paused, or its
// printer halted) stops its run at now; a job that may print starts at
// now, or the moment the job before it finished.
inline DrainResult DrainPrinter(SpoolPrinter& printer, uint64_t now, DWORD rate,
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
