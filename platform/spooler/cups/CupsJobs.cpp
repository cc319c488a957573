// The CUPS back-end's queues and job commands (CupsSpooler.h): the
// server's not-completed jobs in queue order, after them the completed
// ones of a queue that keeps printed jobs (as finished jobs, oldest
// first), and what a caller may do to them.
#include "CupsSpooler.h"
#include "CupsStatus.h"
#include "spooler/HistoryLimits.h"

#include <strings.h>

#include <algorithm>
#include <ctime>
#include <unordered_set>
#include <utility>

namespace Cups {

namespace {

constexpr int BytesPerKilobyte = 1024;
// Seconds from 1601 (FILETIME) to 1970 (time_t), and FILETIME ticks a second.
constexpr uint64_t FileTimeEpochOffset = 11644473600ull;
constexpr uint64_t FileTimeTicksPerSecond = 10000000ull;
const char* const NotCompleted = "not-completed";
const char* const Completed = "completed";
// Only what a record is made of: a long queue's answer is held whole
// while it becomes jobs, every attribute asked for in it once per job.
const char* const JobAttributes[] = {
    "job-id",           "job-name",               "job-originating-user-name", "job-originating-host-name",
    "job-state",        "job-state-reasons",      "job-k-octets",              "job-impressions",
    "job-impressions-completed", "job-media-sheets-completed", "job-priority", "time-at-creation",
    "time-at-processing", "time-at-completed",
};

// Canceled, aborted and completed: the states a job ends in.
bool HasEnded(const CupsJob& job)
{
    return job.State >= static_cast<int>(CupsJobState::Canceled);
}

CupsJob JobOf(const std::vector<ipp_attribute_t*>& attributes)
{
    CupsJob job;
    job.Id = IntegerOf(Named(attributes, "job-id"));
    job.Name = TextOf(Named(attributes, "job-name"));
    job.User = TextOf(Named(attributes, "job-originating-user-name"));
    if (std::optional<std::string> host = TextOf(Named(attributes, "job-originating-host-name")))
        job.MachineName = "\\\\" + *host;
    job.State = IntegerOf(Named(attributes, "job-state"));
    job.Status = CupsJobStatus(job.State, KeywordsOf(Named(attributes, "job-state-reasons")));
    job.KOctets = IntegerOf(Named(attributes, "job-k-octets"));
    job.Impressions = IntegerOf(Named(attributes, "job-impressions"));
    job.ImpressionsCompleted = IntegerOf(Named(attributes, "job-impressions-completed"));
    job.SheetsCompleted = IntegerOf(Named(attributes, "job-media-sheets-completed"));
    job.Priority = IntegerOf(Named(attributes, "job-priority"), LowestPriority);
    job.Created = IntegerOf(Named(attributes, "time-at-creation"));
    job.Processing = IntegerOf(Named(attributes, "time-at-processing"));
    job.Completed = IntegerOf(Named(attributes, "time-at-completed"));
    return job;
}

SYSTEMTIME SystemTimeOfUnix(time_t seconds)
{
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + FileTimeEpochOffset) * FileTimeTicksPerSecond;
    FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME result = {};
    FileTimeToSystemTime(&time, &result);
    return result;
}

// A job's level-2 record pointing into job and printer; position is 1-based.
JOB_INFO_2A JobRecordOf(CupsJob& job, CupsPrinter& printer, DWORD position)
{
    auto text = [](std::optional<std::string>& value) { return value ? &(*value)[0] : nullptr; };
    JOB_INFO_2A record = {};
    record.JobId = static_cast<DWORD>(job.Id);
    record.pPrinterName = &printer.DisplayName[0];
    record.pMachineName = text(job.MachineName);
    record.pUserName = text(job.User);
    record.pDocument = text(job.Name);
    record.pNotifyName = text(job.User);
    record.pDatatype = const_cast<char*>(RawDatatype);
    record.pDriverName = text(printer.MakeAndModel);
    record.Status = job.Status;
    record.Priority = static_cast<DWORD>(std::clamp(job.Priority, LowestPriority, HighestPriority));
    record.Position = position;
    record.TotalPages = static_cast<DWORD>(std::max(job.Impressions, 0));
    record.PagesPrinted = static_cast<DWORD>(std::max({job.ImpressionsCompleted, job.SheetsCompleted, 0}));
    record.Size = static_cast<DWORD>(std::max(job.KOctets, 0)) * BytesPerKilobyte;
    if (job.Created > 0)
        record.Submitted = SystemTimeOfUnix(job.Created);
    if (job.State == static_cast<int>(CupsJobState::Processing) && job.Processing > 0) {
        const time_t elapsed = std::time(nullptr) - job.Processing;
        record.Time = static_cast<DWORD>(std::max<time_t>(elapsed, 0) * static_cast<time_t>(MillisecondsPerSecond));
    }
    // A finished job, as a printer that keeps printed jobs lists it; its
    // time runs from its submission to its end (time-at-completed), so
    // that Submitted + Time is when it finished.
    if (HasEnded(job)) {
        record.Status |= JOB_STATUS_RETAINED | JOB_STATUS_COMPLETE;
        if (job.Completed > 0 && job.Created > 0)
            record.Time = static_cast<DWORD>(std::max<time_t>(job.Completed - job.Created, 0) *
                                             static_cast<time_t>(MillisecondsPerSecond));
    }
    return record;
}

} // namespace

DWORD CupsSpooler::ReadQueuePart(SpoolerPrinterId id, DWORD first, DWORD count, CupsPrinter& printer,
                                 std::vector<CupsJob>& jobs, size_t& begin, size_t& end)
{
    if (DWORD error = ReadQueue(id, printer, jobs))
        return error;
    begin = std::min<size_t>(first, jobs.size());
    end = count < jobs.size() - begin ? begin + count : jobs.size();
    return ERROR_SUCCESS;
}

DWORD CupsSpooler::ListJobs(SpoolerPrinterId id, DWORD first, DWORD count, const JobRecordSink& sink)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    std::vector<CupsJob> jobs;
    size_t begin = 0, end = 0;
    if (DWORD error = ReadQueuePart(id, first, count, printer, jobs, begin, end))
        return error;
    std::vector<JOB_INFO_2A> records;
    records.reserve(end - begin);
    for (size_t index = begin; index < end; ++index)
        records.push_back(JobRecordOf(jobs[index], printer, static_cast<DWORD>(index + 1)));
    return sink(records.data(), records.size());
}

// The listing of EnumJobsA at level 2, as CopyRecords packs it: each job's
// record is made, measured and, when they all fit, made again and packed
// into the caller's buffer, so that the records are never held as a list
// beside the jobs they point into.
DWORD CupsSpooler::PackJobs(SpoolerPrinterId id, DWORD first, DWORD count, const RecordTarget& target)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (target.Returned)
        *target.Returned = 0;
    CupsPrinter printer;
    std::vector<CupsJob> jobs;
    size_t begin = 0, end = 0;
    if (DWORD error = ReadQueuePart(id, first, count, printer, jobs, begin, end))
        return error;
    uint64_t total = 0;
    for (size_t index = begin; index < end; ++index) {
        const JOB_INFO_2A record = JobRecordOf(jobs[index], printer, static_cast<DWORD>(index + 1));
        total += MeasureRecord(target.Layout, &record);
    }
    if (total > 0xFFFFFFFFu) {
        *target.Needed = 0;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *target.Needed = static_cast<DWORD>(total);
    if (total > target.Size)
        return ERROR_INSUFFICIENT_BUFFER;
    const size_t listed = end - begin;
    BYTE* texts = target.Buffer + target.Layout.Size * listed;
    for (size_t index = begin; index < end; ++index) {
        const JOB_INFO_2A record = JobRecordOf(jobs[index], printer, static_cast<DWORD>(index + 1));
        PackRecord(target.Layout, &record, target.Buffer + target.Layout.Size * (index - begin), texts);
    }
    if (target.Returned)
        *target.Returned = static_cast<DWORD>(listed);
    return ERROR_SUCCESS;
}

DWORD CupsSpooler::GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    std::vector<CupsJob> jobs;
    if (DWORD error = ReadQueue(id, printer, jobs))
        return error;
    for (size_t index = 0; index < jobs.size(); ++index)
        if (static_cast<DWORD>(jobs[index].Id) == jobId) {
            JOB_INFO_2A record = JobRecordOf(jobs[index], printer, static_cast<DWORD>(index + 1));
            return sink(&record, 1);
        }
    return ERROR_INVALID_PARAMETER;
}

// job-priority is the server's own: 1 to 100, the higher first.
DWORD CupsSpooler::SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    CupsJob job;
    if (DWORD error = ReadCallersJob(id, jobId, caller, printer, job))
        return error;
    ipp_t* request =
        NewRequest(IPP_OP_SET_JOB_ATTRIBUTES, PrinterUri(printer.Name, m_connection.Server().Port), caller.UserName);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.Id);
    ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority", static_cast<int>(priority));
    return m_connection.Simple(request, "/jobs/");
}

DWORD CupsSpooler::ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    CupsJob job;
    if (DWORD error = ReadCallersJob(id, jobId, caller, printer, job))
        return error;
    const std::string uri = PrinterUri(printer.Name, m_connection.Server().Port);
    auto jobRequest = [&](ipp_op_t operation) {
        ipp_t* request = NewRequest(operation, uri, caller.UserName);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.Id);
        return request;
    };
    const std::string jobsResource = "/jobs/";
    // A finished job prints again from the document the server kept
    // (Restart-Job, which refuses a job whose files it did not keep), or
    // leaves the history with its files; holding it means nothing.
    if (HasEnded(job)) {
        switch (command) {
        case JOB_CONTROL_RESTART: {
            const DWORD error = m_connection.Simple(jobRequest(IPP_OP_RESTART_JOB), jobsResource);
            return error == ERROR_INVALID_PRINTER_STATE ? ERROR_FILE_NOT_FOUND : error;
        }
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE: {
            ipp_t* request = jobRequest(IPP_OP_CANCEL_JOB);
            ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
            return m_connection.Simple(request, jobsResource);
        }
        case JOB_CONTROL_PAUSE:
        case JOB_CONTROL_RESUME:
            return ERROR_SUCCESS;
        default:
            return ERROR_INVALID_PARAMETER;
        }
    }
    switch (command) {
    case JOB_CONTROL_PAUSE:
        return m_connection.Simple(jobRequest(IPP_OP_HOLD_JOB), jobsResource);
    case JOB_CONTROL_RESUME:
        return m_connection.Simple(jobRequest(IPP_OP_RELEASE_JOB), jobsResource);
    case JOB_CONTROL_CANCEL:
        return m_connection.Simple(jobRequest(IPP_OP_CANCEL_JOB), jobsResource);
    case JOB_CONTROL_DELETE: {
        ipp_t* request = jobRequest(IPP_OP_CANCEL_JOB);
        ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
        return m_connection.Simple(request, jobsResource);
    }
    case JOB_CONTROL_RESTART: {
        // A held job has not begun, or begins again from its start when it
        // is let go; it stays held, as its user wanted, rather than be
        // released by the restart.
        if (job.State == static_cast<int>(CupsJobState::Held))
            return ERROR_SUCCESS;
        // Restart-Job takes only jobs that have stopped; a job still in
        // the queue starts again from its beginning when held and let go.
        const DWORD error = m_connection.Simple(jobRequest(IPP_OP_RESTART_JOB), jobsResource);
        if (error != ERROR_INVALID_PRINTER_STATE)
            return error;
        if (DWORD held = m_connection.Simple(jobRequest(IPP_OP_HOLD_JOB), jobsResource))
            return held;
        return m_connection.Simple(jobRequest(IPP_OP_RELEASE_JOB), jobsResource);
    }
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// A printer and its jobs in queue order: for a printer that keeps printed
// jobs first the completed ones within the limits (HistoryLimits.h), in
// the order they ended, as they stood at the front of the queue when they
// printed; then the not-completed.
DWORD CupsSpooler::ReadQueue(SpoolerPrinterId id, CupsPrinter& printer, std::vector<CupsJob>& jobs)
{
    if (DWORD error = ReadPrinter(id, printer))
        return error;
    if (printer.KeepsPrintedJobs) {
        if (DWORD error = ReadJobs(printer, Completed, jobs))
            return error;
        std::sort(jobs.begin(), jobs.end(), [](const CupsJob& a, const CupsJob& b) {
            return a.Completed != b.Completed ? a.Completed < b.Completed : a.Id < b.Id;
        });
        // Past the limits the oldest leave the list; the server keeps its
        // history as long as its own settings say.
        const HistoryLimits limits = CurrentHistoryLimits();
        uint64_t bytes = 0;
        for (const CupsJob& job : jobs)
            bytes += static_cast<uint64_t>(std::max(job.KOctets, 0)) * BytesPerKilobyte;
        size_t leaving = 0;
        while (leaving < jobs.size() && (jobs.size() - leaving > limits.Jobs || bytes > limits.Bytes))
            bytes -= static_cast<uint64_t>(std::max(jobs[leaving++].KOctets, 0)) * BytesPerKilobyte;
        jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(leaving));
    }
    const size_t finished = jobs.size();
    if (DWORD error = ReadJobs(printer, NotCompleted, jobs))
        return error;
    // A job restarted between the two reads is in both: it is a waiting
    // one now.
    std::unordered_set<int> waiting;
    for (size_t index = finished; index < jobs.size(); ++index)
        waiting.insert(jobs[index].Id);
    const auto firstWaiting = jobs.begin() + static_cast<std::ptrdiff_t>(finished);
    jobs.erase(std::remove_if(jobs.begin(), firstWaiting, [&](const CupsJob& job) { return waiting.count(job.Id) != 0; }),
               firstWaiting);
    return ERROR_SUCCESS;
}

// The jobs of a printer that which-jobs names, added to jobs in the
// server's order.
DWORD CupsSpooler::ReadJobs(const CupsPrinter& printer, const char* which, std::vector<CupsJob>& jobs)
{
    ipp_t* request =
        NewRequest(IPP_OP_GET_JOBS, PrinterUri(printer.Name, m_connection.Server().Port), SpoolerUserName());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    AskFor(request, JobAttributes);
    DWORD error = ERROR_SUCCESS;
    IppHolder answer = m_connection.Exchange(request, PrinterResource(printer.Name), error);
    if (error == ERROR_INVALID_PRINTER_NAME)
        return ERROR_PRINTER_DELETED;
    if (error)
        return error;
    // A long queue's answer is large: its jobs are counted to be held in
    // one block, and each leaves the answer as it becomes a job.
    size_t count = 0;
    ForEachObject(answer.get(), IPP_TAG_JOB, [&](const std::vector<ipp_attribute_t*>&) { ++count; });
    jobs.reserve(jobs.size() + count);
    TakeEachObject(answer.get(), IPP_TAG_JOB, [&](const std::vector<ipp_attribute_t*>& attributes) {
        jobs.push_back(JobOf(attributes));
    });
    return ERROR_SUCCESS;
}

// The job jobId in printer id's queue, for a caller who changes it:
// ERROR_INVALID_PARAMETER when the queue has no such job,
// ERROR_ACCESS_DENIED when the caller may not. Administering the
// printer covers every job, as far as the server agrees; using it
// covers the caller's own.
DWORD CupsSpooler::ReadCallersJob(SpoolerPrinterId id, DWORD jobId, const SpoolerCaller& caller,
                                  CupsPrinter& printer, CupsJob& job)
{
    std::vector<CupsJob> jobs;
    if (DWORD error = ReadQueue(id, printer, jobs))
        return error;
    auto found = std::find_if(jobs.begin(), jobs.end(), [jobId](const CupsJob& candidate) {
        return static_cast<DWORD>(candidate.Id) == jobId;
    });
    if (found == jobs.end())
        return ERROR_INVALID_PARAMETER;
    if (!(caller.Access & PRINTER_ACCESS_ADMINISTER)) {
        const bool own = found->User && strcasecmp(found->User->c_str(), caller.UserName.c_str()) == 0;
        if (!(caller.Access & PRINTER_ACCESS_USE) || !own)
            return ERROR_ACCESS_DENIED;
    }
    job = std::move(*found);
    return ERROR_SUCCESS;
}

} // namespace Cups
