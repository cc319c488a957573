// The embedded spooler's state: printers (their queues are read from the
// store as a request needs them, SpoolerStore.h), the default
// printer, the installed drivers and print processors; and how a printer
// or job goes to and from its level-2 Win32 record. How the state is
// stored is not its concern (SpoolerStore.h).
// (Linux layer only.)
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include "spooler/SpoolerNetwork.h"
#include "spooler/SpoolerText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SpoolJob
{
    DWORD Id = 0;
    SpoolerText MachineName, UserName, Document, NotifyName, Datatype, PrintProcessor, Parameters, DriverName,
        StatusText;
    DWORD Status = 0;
    DWORD Priority = 0;
    DWORD StartTime = 0;
    DWORD UntilTime = 0;
    DWORD TotalPages = 0;
    DWORD Size = 0;
    DWORD PagesPrinted = 0;
    SYSTEMTIME Submitted = {};
    DWORD ElapsedMs = 0;          // printing time of earlier runs (a pause ends a run)
    uint64_t PrintingSince = 0;   // FILETIME ticks the current run began; 0: not printing
    uint64_t FinishedAt = 0;      // FILETIME ticks it finished, kept by its printer (SpoolerHistory.h); 0: not finished
    int64_t QueueKey = 0;         // rising along the queue
    bool Writer = false;          // spooled by a process that holds its document locked while it writes
    bool HasDocument = true;      // given a document (a job set up by hand may have none)
};

struct SpoolPrinter
{
    DWORD Id = 0;
    SpoolerText ServerName, PrinterName, ShareName, PortName, DriverName, Comment, Location, SepFile,
        PrintProcessor, Datatype, Parameters;
    DWORD Attributes = 0;
    DWORD Priority = 0;
    DWORD DefaultPriority = 0;
    DWORD StartTime = 0;
    DWORD UntilTime = 0;
    DWORD Status = 0;
    DWORD AveragePPM = 0;
    DWORD GrantedAccess = PRINTER_ALL_ACCESS;
    bool Connection = false;
    // Its queue is in the store only, read as a request needs it.
};

struct SpoolState
{
    DWORD NextJobId = 1;
    DWORD NextPrinterId = 1;
    DWORD DrainRate = 0;                  // bytes per second; 0: the default
    bool DevicesHeld = false;             // no device prints (a test control)
    SpoolerText DefaultPrinter;
    std::optional<std::vector<std::string>> Drivers;          // null: the built-in list
    std::optional<std::vector<std::string>> PrintProcessors;  // null: the built-in list
    std::optional<std::vector<std::string>> Ports;            // null: the built-in list
    std::vector<SpoolPrinter> Printers;   // order of creation
    NetworkModel Network;                 // the network the provider lists; null: none
};

// The fields a Win32 record and the state share (SpoolerFields.h), from
// a record into the state, or from the state into a record whose texts
// then point into the state (valid while it is unchanged).
void TakePrinterRecord(SpoolPrinter& printer, const PRINTER_INFO_2A& record);
void GivePrinterRecord(const SpoolPrinter& printer, PRINTER_INFO_2A& record);
void TakeJobRecord(SpoolJob& job, const JOB_INFO_2A& record);
void GiveJobRecord(const SpoolJob& job, JOB_INFO_2A& record);
// Points a job record's texts at texts, one per text field of the job's
// field table (SpoolerFields.h), in its order.
void GiveJobTexts(const char* const* texts, JOB_INFO_2A& record);

#endif // !_WIN32
