// The lists the printer and job panels show: the printers, a printer's
// jobs, and their order.
//
// The routines named Panel... are the bodies of the panel entry points;
// the entry points themselves only turn the panel handle into the
// PrinterPanel and keep their catch-alls.
#pragma once

#include <cstdint>
#include <string>

#include "HostRecords.h"
#include "LanguageMessages.h"
#include "PrinterPanel.h"
#include "Win32.h"

// Lists the printers, or inside a printer its jobs, into a new item array
// that belongs to the program until PanelFreeFindData. While the list is
// read the panel title shows Msg::ReadingTitle (not during a monitor refresh);
// Name is put back in any case. Returns 1 with the list (possibly empty),
// or 0 after reporting a failure as "GetFindData", with no list.
int32_t PanelFindData(PrinterPanel* panel, PanelItem** items, int32_t* count, int32_t operationMode);

// Releases a list made by PanelFindData with every text its items own.
// Does nothing for a missing list or a count of 0 or less; never fails.
void PanelFreeFindData(PrinterPanel* panel, PanelItem* items, int32_t count);

// Appends the local printers and, on the Windows NT family, the printer
// connections to the list, and marks the first item named as the default
// printer read-only. An enumeration that fails lists nothing and is
// reported as "EnumPrinters", once: a failure with the error the panel
// last reported (ListFailureReported, ListFailure) stays silent, and a
// listing whose enumerations all work clears it. Returns 1. Raises
// SystemError when the list cannot grow.
int32_t ListPrinters(PrinterPanel* panel, PanelItem*& items, int32_t& count);

// Appends one printer item for an enumeration record, with the status and
// job count read afresh from the printer when it opens. userData is 2 for a
// local printer and 4 for a connection. Raises SystemError when out of
// memory; the item is counted before it is filled, so a list freed after a
// failure releases its texts.
void AddPrinterItem(const PRINTER_INFO_2A& record, PanelItem*& items, int32_t& count, uint32_t userData);

// The message of a printer status word: one per single status bit,
// Msg::PrinterReady for no bit, several bits or an unknown bit.
Msg PrinterStatusMessage(DWORD status);

// Which of a queue's jobs the job level lists.
struct JobFilter
{
    bool MyJobsOnly = false;     // those of the user the plug-in runs as
    bool FinishedOnly = false;   // the finished ones its printer keeps
};

// Appends the jobs of the printer named in the console code page; with
// MyJobsOnly only those of the user the plug-in runs as (CurrentUserName),
// none when the system names no user; with FinishedOnly only finished jobs
// (IsFinishedJob). A printer that does not open gives
// no items and is reported as "PreparePrinter" when reportMissing is true;
// opened tells whether it opened. A queue that changes between the size
// query and the read gives no items either. Returns 1. Raises SystemError
// when out of memory.
int32_t ListJobs(const char* printerName, PanelItem*& items, int32_t& count, bool reportMissing, bool& opened,
                 JobFilter filter);

// A job that ended and stays in its queue, as a printer with "keep printed
// documents" keeps it: JOB_STATUS_RETAINED, or JOB_STATUS_PRINTED (which
// is what older Windows sets).
bool IsFinishedJob(DWORD status);

// The outcome of a finished job: printed, failed (JOB_STATUS_ERROR) or
// cancelled (JOB_STATUS_DELETED), as the message of its row.
Msg FinishedOutcomeMessage(DWORD status);

// When a finished job finished, in UTC: its submission plus its time (the
// record has no field of its own for the end). False when the record's
// time does not convert.
bool FinishedTime(const JOB_INFO_2A& record, SYSTEMTIME& finished);

// A UTC time as the user's local date and time text ("DATE TIME").
std::string LocalDateTimeText(const SYSTEMTIME& utc);

// Appends one job item for a spooler record; a finished job's description
// is its outcome and when it finished. Raises SystemError when out of
// memory (the item is counted before it is filled).
void AddJobItem(const JOB_INFO_2A& record, PanelItem*& items, int32_t& count);

// The message of a job status word: one per single status bit,
// Msg::Blank for anything else.
Msg JobStatusMessage(DWORD status);

// Orders jobs by queue position in sort mode 8 inside a printer: -1, 0 or 1.
// Everywhere else -2, which leaves the order to the host.
int32_t PanelCompare(const PrinterPanel* panel, const PanelItem* first, const PanelItem* second, uint32_t sortMode);
