// The embedded spooler's jobs: listing, reading and commanding them, their
// order in the queue by priority, their ids, their level-2 records, and
// jobs set up by hand (PlatformSpoolerAddJobs).

#include "EmbeddedSpooler.h"

#include "SpoolerDrain.h"
#include "SpoolerHistory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

bool IsEmptyTime(const SYSTEMTIME& time)
{
    static const SYSTEMTIME zero = {};
    return std::memcmp(&time, &zero, sizeof time) == 0;
}

} // namespace

DWORD EmbeddedSpooler::ListJobs(SpoolerPrinterId id, DWORD first, DWORD count, const JobRecordSink& sink)
{
    return Read([&]() -> DWORD {
        const Located target = Locate(id);
        if (target.Error)
            return target.Error;
        size_t size = target.Printer->Jobs.size();
        size_t begin = first < size ? first : size;
        size_t end = count < size - begin ? begin + count : size;
        CheckDocuments(*target.Printer, begin, end);
        std::vector<JOB_INFO_2A> records;
        records.reserve(end - begin);
        for (size_t index = begin; index < end; ++index)
            records.push_back(JobRecord(*target.Printer, index));
        return sink(records.data(), records.size());
    });
}

DWORD EmbeddedSpooler::GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink)
{
    return Read([&]() -> DWORD {
        auto [error, printer, job, index] = Locate(id, jobId);
        if (error)
            return error;
        CheckDocuments(*printer, index, index + 1);
        JOB_INFO_2A record = JobRecord(*printer, index);
        return sink(&record, 1);
    });
}

DWORD EmbeddedSpooler::ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller)
{
    return Transact([&]() -> DWORD {
        auto [error, printer, job, index] = Locate(id, jobId, &caller);
        if (error)
            return error;
        // A finished job is printed again or removed; holding it means
        // nothing, as it waits for nothing.
        if (IsFinished(*job)) {
            switch (command) {
            case JOB_CONTROL_RESTART:
                return RestartFinished(*printer, *job);
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE:
                RemoveJobAt(*printer, index);
                Touch(*printer);
                return ERROR_SUCCESS;
            case JOB_CONTROL_PAUSE:
            case JOB_CONTROL_RESUME:
                return ERROR_SUCCESS;
            default:
                return ERROR_INVALID_PARAMETER;
            }
        }
        switch (command) {
        case JOB_CONTROL_PAUSE:
            job->Status |= JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_RESUME:
            job->Status &= ~JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE:
            // A cancelled job is kept as finished where printed ones are;
            // deleting takes it away all the same.
            if (command == JOB_CONTROL_CANCEL && EndJob(*printer, *job, JOB_STATUS_DELETED))
                return ERROR_SUCCESS;
            DiscardDocument(job->Id);
            m_store.RemoveJob(job->Id);
            printer->Jobs.erase(printer->Jobs.begin() + static_cast<std::ptrdiff_t>(index));
            Touch(*printer);
            return ERROR_SUCCESS;
        case JOB_CONTROL_RESTART:
            job->ElapsedMs = 0;
            job->PagesPrinted = 0;
            if (job->PrintingSince != 0)
                job->PrintingSince = m_now;
            break;
        default:
            return ERROR_INVALID_PARAMETER;
        }
        m_store.PutJob(printer->Id, *job);
        Touch(*printer);
        return ERROR_SUCCESS;
    });
}

// The waiting jobs stand in the order of their priority, highest
// first, the order they came in among the same priority; a job that
// prints, and a finished one, stays ahead of them. The drain takes them in queue order.
DWORD EmbeddedSpooler::SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller)
{
    return Transact([&]() -> DWORD {
        auto [error, printer, job, index] = Locate(id, jobId, &caller);
        if (error)
            return error;
        job->Priority = priority;
        std::stable_sort(printer->Jobs.begin(), printer->Jobs.end(), [](const SpoolJob& a, const SpoolJob& b) {
            const bool aPrints = a.PrintingSince != 0 || IsFinished(a), bPrints = b.PrintingSince != 0 || IsFinished(b);
            if (aPrints != bPrints)
                return aPrints;
            return !aPrints && a.Priority > b.Priority;
        });
        NumberQueue(*printer, 0);
        Touch(*printer);
        return ERROR_SUCCESS;
    });
}

// A new job takes its place by its priority, as a raised job does:
// behind the printing and finished jobs and every waiting one of its priority or
// higher, ahead of the lower ones after them. Jobs of one priority, the
// usual queue, simply grow at the end; otherwise the jobs behind it move
// one place on. A job set up without a priority (0) counts as the
// lowest, 1.
void EmbeddedSpooler::QueueNewJob(SpoolPrinter& printer, SpoolJob job)
{
    std::vector<SpoolJob>& jobs = printer.Jobs;
    const auto ahead = [&job](const SpoolJob& queued) {
        return queued.PrintingSince != 0 || IsFinished(queued) || std::max<DWORD>(queued.Priority, 1) >= job.Priority;
    };
    if (jobs.empty() || ahead(jobs.back())) {
        job.QueueKey = jobs.empty() ? 1 : jobs.back().QueueKey + 1;
        m_store.PutJob(printer.Id, job);
        jobs.push_back(std::move(job));
        return;
    }
    const auto place = std::find_if(jobs.rbegin(), jobs.rend(), ahead).base();
    const auto inserted = jobs.insert(place, std::move(job));
    NumberQueue(printer, static_cast<size_t>(inserted - jobs.begin()));
}

// Numbers the queue's jobs from index from on after the one before it
// (from 1 at the front) and stores each: the queue order after a job
// was put in among the others or the queue was ordered afresh.
void EmbeddedSpooler::NumberQueue(SpoolPrinter& printer, size_t from)
{
    std::vector<SpoolJob>& jobs = printer.Jobs;
    int64_t key = from == 0 ? 0 : jobs[from - 1].QueueKey;
    for (size_t index = from; index < jobs.size(); ++index) {
        jobs[index].QueueKey = ++key;
        m_store.PutJob(printer.Id, jobs[index]);
    }
}

// The queue index of a job; the queue's size when it is not there. The
// store gives the job's place in the order, the queue is searched by it.
size_t EmbeddedSpooler::FindJob(const SpoolPrinter& printer, DWORD jobId)
{
    const std::vector<SpoolJob>& jobs = printer.Jobs;
    int64_t key = 0;
    if (!m_store.JobQueueKey(printer.Id, jobId, key))
        return jobs.size();
    auto found = std::lower_bound(jobs.begin(), jobs.end(), key,
                                  [](const SpoolJob& job, int64_t value) { return job.QueueKey < value; });
    if (found != jobs.end() && found->Id == jobId)
        return static_cast<size_t>(found - jobs.begin());
    return jobs.size();
}

// The next job id: ids set up by hand may already hold the counter's.
DWORD EmbeddedSpooler::NextFreeJobId()
{
    DWORD id = m_state.NextJobId ? m_state.NextJobId : 1;
    while (id == 0 || m_store.JobIdInUse(id))
        ++id;
    return id;
}

JOB_INFO_2A EmbeddedSpooler::JobRecord(const SpoolPrinter& printer, size_t index) const
{
    const SpoolJob& job = printer.Jobs[index];
    JOB_INFO_2A record = {};
    GiveJobRecord(job, record);
    record.pPrinterName = const_cast<char*>(printer.PrinterName->c_str());
    record.Position = static_cast<DWORD>(index + 1);
    record.Submitted = job.Submitted;
    record.PagesPrinted = PagesPrintedBy(job, m_now, Rate());
    record.Time = static_cast<DWORD>(PrintedMilliseconds(job, m_now, Rate()));
    // The record has no field for the end: a finished job's time runs
    // from its submission to its end, so that Submitted + Time is when it
    // finished.
    FILETIME submitted = {};
    if (IsFinished(job) && job.FinishedAt != 0 && SystemTimeToFileTime(&job.Submitted, &submitted)) {
        const uint64_t from = (static_cast<uint64_t>(submitted.dwHighDateTime) << 32) | submitted.dwLowDateTime;
        const uint64_t span = job.FinishedAt > from ? (job.FinishedAt - from) / TicksPerMillisecond : 0;
        record.Time = static_cast<DWORD>(std::min<uint64_t>(span, 0xFFFFFFFFu));
    }
    return record;
}

// documents: null, or one {bytes, size} per job.
DWORD EmbeddedSpooler::AddJobs(const char* printerName, const JOB_INFO_2A* records, DWORD count,
                               const std::pair<const void*, DWORD>* documents, LPDWORD ids)
{
    if ((records == nullptr && count != 0) || printerName == nullptr)
        return ERROR_INVALID_PARAMETER;
    return Transact([&]() -> DWORD {
        SpoolPrinter* printer = FindPrinterByName(printerName);
        if (!printer)
            return ERROR_INVALID_PRINTER_NAME;
        // Ids given in this call; the store knows those of the others.
        std::unordered_set<DWORD> used;
        for (DWORD index = 0; index < count; ++index)
            if (records[index].JobId != 0 &&
                (m_store.JobIdInUse(records[index].JobId) || !used.insert(records[index].JobId).second))
                return ERROR_ALREADY_EXISTS;
        bool inserted = false;

        for (DWORD index = 0; index < count; ++index) {
            SpoolJob job;
            TakeJobRecord(job, records[index]);
            job.Submitted = IsEmptyTime(records[index].Submitted) ? SystemTimeOf(m_now) : records[index].Submitted;
            if (job.Id == 0) {
                job.Id = m_state.NextJobId;
                while (job.Id == 0 || used.count(job.Id) || m_store.JobIdInUse(job.Id))
                    ++job.Id;
                used.insert(job.Id);
            }
            if (job.Id >= m_state.NextJobId)
                m_state.NextJobId = job.Id + 1;
            job.HasDocument = documents != nullptr;
            if (documents) {
                // A document already there (of a job the store lost) is
                // never written over.
                const auto& [bytes, size] = documents[index];
                FileDescriptor file = m_store.Folder().OpenIn(
                    DocumentPlace::Waiting, SpoolerFolder::DocumentName(job.Id), O_WRONLY | O_CREAT | O_EXCL);
                if (!file.Valid())
                    return Abandon(errno == EEXIST ? ERROR_ALREADY_EXISTS : FileError(errno));
                if (DWORD error = WriteAll(file.Get(), bytes, size))
                    return Abandon(error);
                if (job.Size == 0)
                    job.Size = size;
                if (DWORD error = WriteSidecar(*printer, job))
                    return Abandon(error);
            }
            if (ids)
                ids[index] = job.Id;
            DWORD position = records[index].Position;
            if (position == 0 || position > printer->Jobs.size()) {
                job.QueueKey = printer->Jobs.empty() ? 1 : printer->Jobs.back().QueueKey + 1;
                if (!inserted)
                    m_store.PutJob(printer->Id, job);
                printer->Jobs.push_back(std::move(job));
            } else {
                printer->Jobs.insert(printer->Jobs.begin() + (position - 1), std::move(job));
                inserted = true;
            }
        }
        // A job put before others: the queue is numbered afresh.
        if (inserted)
            NumberQueue(*printer, 0);
        m_store.PutSettings(m_state);
        Touch(*printer);
        return ERROR_SUCCESS;
    });
}
