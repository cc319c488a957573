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
        std::vector<SpoolJob> jobs;
        m_store.ReadQueue(target.Printer->Id, first, count, [&](const SpoolJob& job) {
            jobs.push_back(job);
            return true;
        });
        CheckDocuments(*target.Printer, jobs);
        std::vector<JOB_INFO_2A> records;
        records.reserve(jobs.size());
        for (size_t index = 0; index < jobs.size(); ++index)
            records.push_back(JobRecord(*target.Printer, jobs[index], first + static_cast<DWORD>(index) + 1));
        return sink(records.data(), records.size());
    });
}

// The listing of EnumJobsA: the rows are read twice, once to measure the
// answer and, when it fits, once to pack each record straight into the
// caller's buffer, so that one job is held at a time, whatever the queue.
// The read after a size query of the same jobs, with nothing changed in
// between, takes the size measured then. The measure also looks at each
// job's document; the jobs found wanting are marked after it, and measured
// again with their marks.
DWORD EmbeddedSpooler::PackJobs(SpoolerPrinterId id, DWORD first, DWORD count, const RecordTarget& target)
{
    return Read([&]() -> DWORD {
        const Located located = Locate(id);
        if (located.Error)
            return located.Error;
        const SpoolPrinter& printer = *located.Printer;
        uint64_t total = 0;
        DWORD listed = 0;
        const ListingSize& known = m_listingSize;
        if (known.Generation == m_store.Generation() && known.Printer == printer.Id && known.First == first &&
            known.Count == count && known.Layout == &target.Layout) {
            total = known.Total;
            listed = known.Listed;
        } else {
            DocumentCheck check;
            struct Fault
            {
                DWORD JobId;
                std::string What, Marked;
            };
            std::vector<Fault> faults;
            for (int pass = 0; pass < 2; ++pass) {
                total = 0;
                listed = 0;
                m_store.ReadQueueRows(printer.Id, first, count, [&](const SpoolJob& job, const char* const* texts) {
                    Fault fault{job.Id, {}, {}};
                    if (pass == 0 && DocumentFault(check, job, fault.What, fault.Marked))
                        faults.push_back(std::move(fault));
                    JOB_INFO_2A record = JobRecord(printer, job, first + listed + 1);
                    GiveJobTexts(texts, record);
                    total += MeasureRecord(target.Layout, &record);
                    ++listed;
                    return true;
                });
                if (faults.empty())
                    break;
                for (const Fault& fault : faults) {
                    SpoolJob job;
                    if (m_store.ReadJob(printer.Id, fault.JobId, job))
                        MarkDocumentFault(printer.Id, job, fault.What, fault.Marked);
                }
                faults.clear();
            }
            if (!m_store.DamageFound())
                m_listingSize = {m_store.Generation(), &target.Layout, printer.Id, first, count, listed, total};
        }
        if (target.Returned)
            *target.Returned = 0;
        if (total > 0xFFFFFFFFu) {
            *target.Needed = 0;
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        *target.Needed = static_cast<DWORD>(total);
        if (total > target.Size)
            return ERROR_INSUFFICIENT_BUFFER;
        BYTE* textsAt = target.Buffer + target.Layout.Size * listed;
        DWORD packed = 0;
        m_store.ReadQueueRows(printer.Id, first, listed, [&](const SpoolJob& job, const char* const* texts) {
            JOB_INFO_2A record = JobRecord(printer, job, first + packed + 1);
            GiveJobTexts(texts, record);
            PackRecord(target.Layout, &record, target.Buffer + target.Layout.Size * packed, textsAt);
            ++packed;
            return true;
        });
        if (target.Returned)
            *target.Returned = packed;
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink)
{
    return Read([&]() -> DWORD {
        Located target = Locate(id, jobId);
        if (target.Error)
            return target.Error;
        DocumentCheck check;
        std::string fault, marked;
        if (DocumentFault(check, target.Job, fault, marked))
            MarkDocumentFault(target.Printer->Id, target.Job, fault, marked);
        const DWORD position = m_store.QueuePosition(target.Printer->Id, target.Job.QueueKey);
        JOB_INFO_2A record = JobRecord(*target.Printer, target.Job, position);
        return sink(&record, 1);
    });
}

DWORD EmbeddedSpooler::ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller)
{
    return Transact([&]() -> DWORD {
        Located target = Locate(id, jobId, &caller);
        if (target.Error)
            return target.Error;
        SpoolJob& job = target.Job;
        // A finished job is printed again or removed; holding it means
        // nothing, as it waits for nothing.
        if (IsFinished(job)) {
            switch (command) {
            case JOB_CONTROL_RESTART:
                return RestartFinished(*target.Printer, job);
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE:
                RemoveFinishedJob(job.Id);
                Touch(*target.Printer);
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
            job.Status |= JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_RESUME:
            job.Status &= ~JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE:
            // A cancelled job is kept as finished where printed ones are;
            // deleting takes it away all the same.
            if (command == JOB_CONTROL_CANCEL && EndJob(*target.Printer, job, JOB_STATUS_DELETED))
                return ERROR_SUCCESS;
            DiscardDocument(job.Id);
            m_store.RemoveJob(job.Id);
            Touch(*target.Printer);
            return ERROR_SUCCESS;
        case JOB_CONTROL_RESTART:
            job.ElapsedMs = 0;
            job.PagesPrinted = 0;
            if (job.PrintingSince != 0)
                job.PrintingSince = m_now;
            break;
        default:
            return ERROR_INVALID_PARAMETER;
        }
        m_store.PutJob(target.Printer->Id, job);
        Touch(*target.Printer);
        return ERROR_SUCCESS;
    });
}

// The waiting jobs stand in the order of their priority, highest
// first, the order they came in among the same priority; a job that
// prints, and a finished one, stays ahead of them. The drain takes them
// in queue order.
DWORD EmbeddedSpooler::SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller)
{
    return Transact([&]() -> DWORD {
        const Located target = Locate(id, jobId, &caller);
        if (target.Error)
            return target.Error;
        // The one request that reorders a whole queue reads it whole.
        std::vector<SpoolJob> jobs;
        m_store.ReadQueue(target.Printer->Id, jobs);
        for (SpoolJob& job : jobs)
            if (job.Id == jobId)
                job.Priority = priority;
        std::stable_sort(jobs.begin(), jobs.end(), [](const SpoolJob& a, const SpoolJob& b) {
            const bool aPrints = a.PrintingSince != 0 || IsFinished(a), bPrints = b.PrintingSince != 0 || IsFinished(b);
            if (aPrints != bPrints)
                return aPrints;
            return !aPrints && a.Priority > b.Priority;
        });
        NumberQueue(*target.Printer, jobs, 0);
        Touch(*target.Printer);
        return ERROR_SUCCESS;
    });
}

// A new job takes its place by its priority, as a raised job does:
// behind the printing and finished jobs and every waiting one of its priority or
// higher, ahead of the lower ones after them. Jobs of one priority, the
// usual queue, simply grow at the end, which reads only the queue's last
// job; otherwise the queue is read and the jobs behind the new one move one
// place on. A job set up without a priority (0) counts as the lowest, 1.
void EmbeddedSpooler::QueueNewJob(SpoolPrinter& printer, SpoolJob job)
{
    const auto ahead = [&job](const SpoolJob& queued) {
        return queued.PrintingSince != 0 || IsFinished(queued) || std::max<DWORD>(queued.Priority, 1) >= job.Priority;
    };
    SpoolJob last;
    const bool any = m_store.LastJob(printer.Id, last);
    if (!any || ahead(last)) {
        job.QueueKey = any ? last.QueueKey + 1 : 1;
        m_store.PutJob(printer.Id, job);
        return;
    }
    std::vector<SpoolJob> jobs;
    m_store.ReadQueue(printer.Id, jobs);
    const auto place = std::find_if(jobs.rbegin(), jobs.rend(), ahead).base();
    const auto inserted = jobs.insert(place, std::move(job));
    NumberQueue(printer, jobs, static_cast<size_t>(inserted - jobs.begin()));
}

// Numbers a queue's jobs from index from on after the one before it
// (from 1 at the front) and stores each: the queue order after a job
// was put in among the others or the queue was ordered afresh.
void EmbeddedSpooler::NumberQueue(const SpoolPrinter& printer, std::vector<SpoolJob>& jobs, size_t from)
{
    int64_t key = from == 0 ? 0 : jobs[from - 1].QueueKey;
    for (size_t index = from; index < jobs.size(); ++index) {
        jobs[index].QueueKey = ++key;
        m_store.PutJob(printer.Id, jobs[index]);
    }
}

// The next job id: ids set up by hand may already hold the counter's.
DWORD EmbeddedSpooler::NextFreeJobId()
{
    DWORD id = m_state.NextJobId ? m_state.NextJobId : 1;
    while (id == 0 || m_store.JobIdInUse(id))
        ++id;
    return id;
}

JOB_INFO_2A EmbeddedSpooler::JobRecord(const SpoolPrinter& printer, const SpoolJob& job, DWORD position) const
{
    JOB_INFO_2A record = {};
    GiveJobRecord(job, record);
    record.pPrinterName = const_cast<char*>(printer.PrinterName->c_str());
    record.Position = position;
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

// The documents of every job of a printer's queue go (its jobs do too).
void EmbeddedSpooler::DiscardQueue(const SpoolPrinter& printer)
{
    std::vector<DWORD> ids;
    m_store.ReadJobIds(printer.Id, ids);
    for (DWORD jobId : ids)
        DiscardDocument(jobId);
    m_store.RemoveJobsOf(printer.Id);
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
        // Jobs set up by hand may go anywhere in the queue: it is read whole.
        std::vector<SpoolJob> queue;
        m_store.ReadQueue(printer->Id, queue);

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
                // never written over; the ids handed out are marked first.
                if (DWORD error = m_store.MarkJobIds(m_state.NextJobId))
                    return Abandon(error);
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
            if (position == 0 || position > queue.size()) {
                job.QueueKey = queue.empty() ? 1 : queue.back().QueueKey + 1;
                if (!inserted)
                    m_store.PutJob(printer->Id, job);
                queue.push_back(std::move(job));
            } else {
                queue.insert(queue.begin() + (position - 1), std::move(job));
                inserted = true;
            }
        }
        // A job put before others: the queue is numbered afresh.
        if (inserted)
            NumberQueue(*printer, queue, 0);
        m_store.PutSettings(m_state);
        Touch(*printer);
        return ERROR_SUCCESS;
    });
}
