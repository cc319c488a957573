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

#include <cstdint>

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
                                   JOB_STATUS_USER_INTERVENTION | JOB_STATUS_RETAINED;

bool PrinterHalted(const SpoolPrinter& printer);
bool JobMayPrint(const SpoolJob& job);

// How long a job of size bytes takes at rate bytes per second, in ticks.
uint64_t PrintDuration(DWORD size, DWORD rate);

// What a job has printed by now, in milliseconds: what it had, and while
// it runs the time since its run began, up to its duration.
uint64_t PrintedMilliseconds(const SpoolJob& job, uint64_t now, DWORD rate);

// The pages a job has printed by now: what it had, or more while it runs.
DWORD PagesPrintedBy(const SpoolJob& job, uint64_t now, DWORD rate);

// Ends a job's run at now, its status as it is: its printed time and pages
// are kept.
void FreezeRun(SpoolJob& job, uint64_t now, DWORD rate);

// Ends a job's run at now: it is no longer printing.
void StopRun(SpoolJob& job, uint64_t now, DWORD rate);

struct DrainResult
{
    bool Changed = false;     // the printer's stored state changed
    uint64_t NextEvent = 0;   // when the running job ends; 0: nothing runs
};

// The queue a device works through, read as the drain needs it: the drain
// never holds the queue, only the job it runs and the one it looks at.
class DrainQueue
{
public:
    virtual ~DrainQueue() = default;
    // The first job of the queue that is printing (PrintingSince set).
    virtual bool RunningJob(SpoolJob& job) = 0;
    // The first job at or after QueueKey fromKey that may print.
    virtual bool NextJobThatMayPrint(int64_t fromKey, SpoolJob& job) = 0;
    // A job that finished: it leaves the queue, or stays, finished
    // (SpoolerHistory.h), where its printer keeps printed jobs.
    virtual void Printed(const SpoolJob& job) = 0;
    // A job whose record changed, after the change.
    virtual void Changed(const SpoolJob& job) = 0;
};

// Brings a printer's device up to now. Jobs that finish are handed to
// Printed, in order of finishing, and leave the queue (or, where the
// printer keeps printed jobs, stay in it finished); Changed sees every
// other job whose record changed (a job that starts and finishes in one
// pass is seen by both). A job that stops being allowed to print (paused,
// or its printer halted) stops its run at now; a job that may print starts
// at now, or the moment the job before it finished.
DrainResult DrainPrinter(SpoolPrinter& printer, DrainQueue& queue, uint64_t now, DWORD rate);

#endif // !_WIN32
