// The embedded spooler's requests (see EmbeddedSpooler.h): each one a
// transaction of the job store, with the state brought up to date and the
// printers' devices up to the clock before the body runs; the jobs whose
// writer is gone; the indexes that find a printer by id or name.

#include "EmbeddedSpooler.h"

#include "SpoolerHistory.h"

#include "spooler/SpoolerText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

uint64_t ClockNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

} // namespace

SYSTEMTIME SystemTimeOf(uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME result = {};
    FileTimeToSystemTime(&time, &result);
    return result;
}

EmbeddedSpooler& TheEmbeddedSpooler()
{
    static EmbeddedSpooler spooler;
    return spooler;
}

SpoolerBackend& EmbeddedSpoolerBackend()
{
    return TheEmbeddedSpooler();
}

// --- The request ---------------------------------------------------------------

// The opening of a request, under the mutex: the store's write lock, the
// state read again when another process changed it (or emptied for
// Start::Empty), the devices brought up to the clock and the jobs of gone
// writers marked. An error ends the request with nothing changed.
DWORD EmbeddedSpooler::BeginRequest(Start start, RequestKind kind)
{
    bool reloaded = false;
    if (DWORD error = m_store.Begin(reloaded, kind))
        return error;
    m_now = ClockNow();
    m_abandoned = false;
    m_touched.clear();
    m_doomed.clear();
    m_discarded.clear();

    if (start == Start::Empty) {
        m_store.Clear();
        m_state = SpoolState();
        reloaded = true;
    } else if (reloaded) {
        if (DWORD error = m_store.Load(m_state)) {
            m_store.Rollback();
            return error;
        }
    }
    if (reloaded) {
        RebuildIndexes();
        m_events.clear();
        m_eventOf.clear();
        FindWriters();
        for (SpoolPrinter& printer : m_state.Printers)
            AdvancePrinter(printer, true);
    } else {
        AdvanceDue();
    }
    MarkAbandonedJobs();
    return ERROR_SUCCESS;
}

// The close of a request whose body answered error: the devices of the
// printers it touched brought up to the clock, the printers it doomed
// removed once their queue is empty, and the changes committed, unless
// the body abandoned them. The body's error wins over the commit's, and
// a read answers what it read whatever the commit says.
DWORD EmbeddedSpooler::EndRequest(DWORD error, RequestKind kind)
{
    if (m_abandoned) {
        m_store.Rollback();
        m_discarded.clear();
        return error;
    }

    for (SpoolerPrinterId id : m_touched)
        if (SpoolPrinter* printer = FindPrinter(id))
            AdvancePrinter(*printer);
    for (SpoolerPrinterId id : m_doomed)
        if (SpoolPrinter* printer = FindPrinter(id);
            printer && (printer->Status & PRINTER_STATUS_PENDING_DELETION) && !m_store.HasLiveJobs(id))
            RemovePrinter(id);

    std::vector<DWORD> discarded;
    discarded.swap(m_discarded);
    if (DWORD commitError = m_store.Commit())
        return error || kind == RequestKind::Read ? error : commitError;
    for (DWORD jobId : discarded)
        RemoveDocumentFiles(jobId);
    return error;
}

// For a body that fails after it changed the state in memory: the
// change is not written, and the next request reads the file again.
DWORD EmbeddedSpooler::Abandon(DWORD error)
{
    m_abandoned = true;
    m_touched.clear();
    return error;
}

// Stores a printer's record; its device is brought up to date after the body.
void EmbeddedSpooler::Touch(const SpoolPrinter& printer)
{
    m_touched.push_back(printer.Id);
    m_store.PutPrinter(printer);
}

// --- Writers -------------------------------------------------------------------

// The jobs being written by some process, as the store says (through an
// index of those jobs alone).
void EmbeddedSpooler::FindWriters()
{
    m_writing.clear();
    std::vector<std::pair<DWORD, DWORD>> writers;
    m_store.ReadWriters(writers);
    for (const auto& [jobId, printerId] : writers)
        m_writing.emplace(jobId, printerId);
}

// A job whose writer is gone (its process ended, or lost the document)
// stays with the bytes it got, marked as an error so that someone sees
// it and can cancel it; its writer is gone when nobody holds the lock on
// its document. Documents this process writes are alive.
void EmbeddedSpooler::MarkAbandonedJobs()
{
    std::vector<std::pair<DWORD, SpoolerPrinterId>> gone;
    for (auto entry = m_writing.begin(); entry != m_writing.end();) {
        auto [jobId, printerId] = *entry;
        if (m_ownDocuments.count(jobId)) {
            ++entry;
            continue;
        }
        Located target = Locate(printerId, jobId);
        if (target.Error) {
            entry = m_writing.erase(entry);
            continue;
        }
        uint64_t size = 0;
        if (!WriterGone(jobId, size)) {
            ++entry;
            continue;
        }
        SpoolJob& job = target.Job;
        job.Writer = false;
        job.Size = static_cast<DWORD>(std::min<uint64_t>(size, DocumentSizeLimit));
        if (!IsFinished(job))
            job.Status = (job.Status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_ERROR;
        m_store.PutJob(target.Printer->Id, job);
        Touch(*target.Printer);
        gone.emplace_back(jobId, printerId);
        entry = m_writing.erase(entry);
    }
    // A job finished meanwhile (cancelled while it was written) keeps its
    // outcome; another one failed, and is kept as such where finished jobs
    // are. Done once the writers are walked, as keeping one may drop
    // others past the limits.
    for (auto [jobId, printerId] : gone) {
        Located target = Locate(printerId, jobId);
        if (!target.Error && !IsFinished(target.Job))
            EndJob(*target.Printer, target.Job, JOB_STATUS_ERROR);
    }
}

// Whether nobody holds the lock on a job's document; size gets the
// bytes it holds.
bool EmbeddedSpooler::WriterGone(DWORD jobId, uint64_t& size)
{
    FileDescriptor file = m_store.Folder().OpenIn(DocumentPlace::Waiting, SpoolerFolder::DocumentName(jobId), O_RDONLY);
    if (!file.Valid())
        return errno == ENOENT || errno == ELOOP;
    if (::flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
        return false;
    struct stat info;
    size = ::fstat(file.Get(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

// --- Finding printers ----------------------------------------------------------

void EmbeddedSpooler::RebuildIndexes()
{
    m_byName.clear();
    m_byId.clear();
    m_byName.reserve(m_state.Printers.size());
    m_byId.reserve(m_state.Printers.size());
    for (size_t index = 0; index < m_state.Printers.size(); ++index) {
        const SpoolPrinter& printer = m_state.Printers[index];
        m_byName.emplace(FoldName(*printer.PrinterName), index);
        m_byId.emplace(printer.Id, index);
    }
}

SpoolPrinter* EmbeddedSpooler::FindPrinter(SpoolerPrinterId id)
{
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : &m_state.Printers[found->second];
}

SpoolPrinter* EmbeddedSpooler::FindPrinterByName(const char* name)
{
    auto found = m_byName.find(FoldName(name));
    return found == m_byName.end() ? nullptr : &m_state.Printers[found->second];
}

const SpoolPrinter* EmbeddedSpooler::DefaultPrinter()
{
    return m_state.DefaultPrinter ? FindPrinterByName(m_state.DefaultPrinter->c_str()) : nullptr;
}

// --- The state directory -------------------------------------------------------

DWORD EmbeddedSpooler::SetDirectory(const char* directory)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_store.SetDirectory(directory);
    m_state = SpoolState();
    RebuildIndexes();
    m_events.clear();
    m_eventOf.clear();
    m_writing.clear();
    return ERROR_SUCCESS;
}
