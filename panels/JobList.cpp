// The job level's list: one printer's queue in queue order.
#include "CodePageText.h"
#include "CurrentUser.h"
#include "FormatText.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PanelLists.h"
#include "PreparePrinter.h"
#include "TextRoutines.h"

namespace {

// The host's sort by the description column, which the panel starts in.
constexpr uint32_t SortByDescription = 8;

// FILETIME ticks in a millisecond.
constexpr uint64_t TicksPerMillisecond = 10000;

uint64_t TicksOf(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

} // namespace

// ListJobs - the spooler first says how many bytes the whole queue needs;
// jobs that arrive before the second call make it fail, and the panel then
// shows an empty queue until the next read rather than a report. The
// others' jobs are left out here rather than asked of the spooler by
// owner, which Windows cannot do; they keep their queue positions.
int32_t ListJobs(const char* printerName, PanelItem*& items, int32_t& count, bool reportMissing, bool& opened,
                 JobFilter filter)
{
    PrinterHandle printer;
    opened = PreparePrinter(printerName, printer.Holder(), reportMissing);
    if (!opened)
        return 1;

    DWORD needed = 0;
    DWORD returned = 0;
    EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return 1;

    BlockHolder<BYTE> buffer(needed);
    returned = 0;
    if (EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, buffer.Get(), needed, &needed, &returned)) {
        const auto* records = reinterpret_cast<const JOB_INFO_2A*>(buffer.Get());
        const std::string user = filter.MyJobsOnly ? CurrentUserName() : std::string();
        for (DWORD index = 0; index < returned; ++index) {
            if (filter.MyJobsOnly && !IsSameUser(records[index].pUserName, user))
                continue;
            if (filter.FinishedOnly && !IsFinishedJob(records[index].Status))
                continue;
            AddJobItem(records[index], items, count);
        }
    }
    return 1;
}

// AddJobItem - a status text the spooler gives (a port monitor's "Toner
// low", say) says more than the status bits, so it wins; a null or empty
// text is no text.
void AddJobItem(const JOB_INFO_2A& record, PanelItem*& items, int32_t& count)
{
    ResizeBlock(items, (static_cast<size_t>(count) + 1) * sizeof(PanelItem));
    PanelItem& item = items[count++];

    FILETIME submitted = {};
    if (SystemTimeToFileTime(&record.Submitted, &submitted)) {
        item.CreationTime = submitted;
        item.LastAccessTime = submitted;
        item.LastWriteTime = submitted;
    }
    item.SizeLow = record.Size;
    item.NumberOfLinks = record.Position;

    CopyToField(item.Name, sizeof item.Name, ConsoleText(record.pDocument));
    item.Owner = DuplicateText(ConsoleText(record.pUserName).c_str());
    // A finished job's row says how it ended and when, its time being the
    // end's.
    SYSTEMTIME finished = {};
    FILETIME finishedTime = {};
    if (IsFinishedJob(record.Status) && FinishedTime(record, finished) &&
        SystemTimeToFileTime(&finished, &finishedTime)) {
        item.LastWriteTime = finishedTime;
        item.Description = DuplicateText(
            FormatText(LangString(FinishedOutcomeMessage(record.Status)), {LocalDateTimeText(finished).c_str()})
                .c_str());
    } else if (record.pStatus && *record.pStatus)
        item.Description = DuplicateText(ConsoleText(record.pStatus).c_str());
    else
        item.Description = DuplicateText(LangString(JobStatusMessage(record.Status)));
    item.UserData = record.JobId;
}

// IsFinishedJob - see the header.
bool IsFinishedJob(DWORD status)
{
    return (status & (JOB_STATUS_RETAINED | JOB_STATUS_PRINTED)) != 0;
}

// FinishedOutcomeMessage - an error and a cancel outweigh the printed bit
// a job may have kept from a run before.
Msg FinishedOutcomeMessage(DWORD status)
{
    if (status & JOB_STATUS_ERROR)
        return Msg::FinishedFailed;
    if (status & JOB_STATUS_DELETED)
        return Msg::FinishedCancelled;
    return Msg::FinishedPrinted;
}

// FinishedTime - see the header.
bool FinishedTime(const JOB_INFO_2A& record, SYSTEMTIME& finished)
{
    FILETIME submitted = {};
    if (!SystemTimeToFileTime(&record.Submitted, &submitted))
        return false;
    const FILETIME end = FileTimeOf(TicksOf(submitted) + static_cast<uint64_t>(record.Time) * TicksPerMillisecond);
    return FileTimeToSystemTime(&end, &finished) != FALSE;
}

// LocalDateTimeText - through FILETIME, where the system knows the zone's
// rules for that moment.
std::string LocalDateTimeText(const SYSTEMTIME& utc)
{
    FILETIME universal = {}, local = {};
    SYSTEMTIME shown = utc;
    if (SystemTimeToFileTime(&utc, &universal) && FileTimeToLocalFileTime(&universal, &local))
        FileTimeToSystemTime(&local, &shown);
    return DateText(shown) + " " + TimeText(shown);
}

// JobStatusMessage - the whole word is matched: a job in two states at once
// shows no text unless the spooler gives one.
Msg JobStatusMessage(DWORD status)
{
    switch (status) {
    case JOB_STATUS_PAUSED: return Msg::JobPaused;
    case JOB_STATUS_ERROR: return Msg::JobError;
    case JOB_STATUS_DELETING: return Msg::JobDeleting;
    case JOB_STATUS_SPOOLING: return Msg::JobSpooling;
    case JOB_STATUS_PRINTING: return Msg::JobPrinting;
    case JOB_STATUS_OFFLINE: return Msg::JobOffline;
    case JOB_STATUS_PAPEROUT: return Msg::JobPaperOut;
    case JOB_STATUS_PRINTED: return Msg::JobPrinted;
    default: return Msg::Blank;
    }
}

// PanelCompare - the queue position is the only order that means anything
// for jobs; printers, and other sort modes, are the host's to order.
int32_t PanelCompare(const PrinterPanel* panel, const PanelItem* first, const PanelItem* second, uint32_t sortMode)
{
    if (!(panel->Flags & InsidePrinter) || sortMode != SortByDescription)
        return -2;
    if (first->NumberOfLinks < second->NumberOfLinks)
        return -1;
    return first->NumberOfLinks > second->NumberOfLinks ? 1 : 0;
}
