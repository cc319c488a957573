// The embedded spooler's documents: a job's document spooled through a
// buffer into jobs/<id>.prn under its writer's lock, the job's record kept
// up with it and with its sidecar, a stored document read back, and the
// documents of listed jobs checked.

#include "EmbeddedSpooler.h"

#include "JobSidecar.h"
#include "SpoolerHistory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

void CopyLarge(BYTE* target, const BYTE* bytes, DWORD count)
{
    std::memcpy(target, bytes, count);
}

// The mark of the ids handed out goes above the id before its document is
// there, so that a store that loses the job's record knows it lost one.
FileDescriptor EmbeddedSpooler::CreateDocument(DWORD& jobId)
{
    const SpoolerFolder& folder = m_store.Folder();
    while (true) {
        if (jobId != 0xFFFFFFFFu && m_store.MarkJobIds(jobId + 1) != ERROR_SUCCESS)
            return FileDescriptor();
        FileDescriptor file =
            folder.OpenIn(DocumentPlace::Waiting, SpoolerFolder::DocumentName(jobId), O_WRONLY | O_CREAT | O_EXCL);
        if (file.Valid() || errno != EEXIST || jobId == 0xFFFFFFFFu)
            return file;
        ++jobId;
    }
}

DWORD EmbeddedSpooler::WriteSidecar(const SpoolPrinter& printer, const SpoolJob& job)
{
    FileDescriptor file = m_store.Folder().OpenIn(DocumentPlace::Waiting, SpoolerFolder::SidecarName(job.Id),
                                                  O_WRONLY | O_CREAT | O_TRUNC);
    if (!file.Valid())
        return FileError(errno);
    const std::string text = SidecarText(printer.PrinterName.value_or(""), job);
    return WriteAll(file.Get(), text.data(), text.size());
}

DWORD EmbeddedSpooler::StartDocument(SpoolerPrinterId id, const SpoolerDocumentRequest& request,
                                     std::unique_ptr<SpoolerDocument>& document)
{
    DWORD created = 0;   // the job whose document this request made
    DWORD error = Transact([&]() -> DWORD {
        const Located target = Locate(id);
        if (target.Error)
            return target.Error;
        // A printer that goes once its queue is empty takes no new job.
        SpoolPrinter* printer = target.Printer;
        if (printer->Status & PRINTER_STATUS_PENDING_DELETION)
            return ERROR_PRINTER_DELETED;
        std::string datatype = request.Datatype && request.Datatype[0] ? request.Datatype
                               : printer->Datatype && !printer->Datatype->empty() ? *printer->Datatype
                                                                                   : "RAW";
        if (!IsKnownDatatype(datatype.c_str()))
            return ERROR_INVALID_DATATYPE;

        DWORD jobId = NextFreeJobId();
        FileDescriptor file = CreateDocument(jobId);
        if (!file.Valid())
            return FileError(errno);
        created = jobId;
        // Held while the document is written, by this process and any
        // it forks: the others can tell that its writer is alive.
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            return ERROR_SHARING_VIOLATION;

        SpoolJob job;
        job.Id = jobId;
        job.MachineName = request.MachineName;
        job.UserName = request.UserName;
        if (request.DocumentName)
            job.Document = request.DocumentName;
        job.NotifyName = request.UserName;
        job.Datatype = datatype;
        job.PrintProcessor = printer->PrintProcessor;
        job.Parameters = printer->Parameters;
        job.DriverName = printer->DriverName;
        job.Status = JOB_STATUS_SPOOLING;
        job.Priority = printer->DefaultPriority ? printer->DefaultPriority : 1;
        job.Submitted = SystemTimeOf(m_now);
        job.Writer = true;
        // The sidecar is there before the job is: a job the store loses
        // comes back from it.
        if (DWORD error = WriteSidecar(*printer, job))
            return error;
        m_state.NextJobId = jobId + 1;
        m_store.PutSettings(m_state);
        QueueNewJob(*printer, std::move(job));
        Touch(*printer);
        document = std::make_unique<EmbeddedDocument>(*this, id, jobId, std::move(file));
        m_ownDocuments.insert(jobId);
        m_writing[jobId] = id;
        return ERROR_SUCCESS;
    });
    // A job that was not recorded leaves no document behind.
    if (error != ERROR_SUCCESS && created != 0) {
        document.reset();
        std::lock_guard<std::mutex> guard(m_mutex);
        m_writing.erase(created);
        RemoveDocumentFiles(created);
    }
    return error;
}

// Records what a document being spooled has stored so far; final ends
// its spooling (failed: with an error status, the job kept for a look,
// finished where finished jobs are kept).
// A job cancelled meanwhile gives ERROR_PRINT_CANCELLED.
DWORD EmbeddedSpooler::UpdateSpooledJob(SpoolerPrinterId id, DWORD jobId, uint64_t size, DWORD pages, bool final,
                                        bool failed)
{
    return Transact([&]() -> DWORD {
        Located target = Locate(id, jobId);
        if (target.Error)
            return ERROR_PRINT_CANCELLED;
        SpoolJob& job = target.Job;
        job.Size = static_cast<DWORD>(size);
        // Cancelled while it was written, and kept as finished: the bytes
        // it got stay its document.
        if (IsFinished(job)) {
            if (final) {
                job.Writer = false;
                m_writing.erase(jobId);
            }
            m_store.PutJob(target.Printer->Id, job);
            Touch(*target.Printer);
            return ERROR_PRINT_CANCELLED;
        }
        job.TotalPages = pages;
        if (final) {
            job.Status &= ~JOB_STATUS_SPOOLING;
            if (failed)
                job.Status |= JOB_STATUS_ERROR;
            job.Writer = false;
            m_writing.erase(jobId);
            // What the end is told is in the sidecar first. One that
            // cannot be written leaves the one of the start, from which a
            // lost job comes back as a document of unknown end.
            WriteSidecar(*target.Printer, job);
            if (failed && EndJob(*target.Printer, job, JOB_STATUS_ERROR))
                return ERROR_SUCCESS;
        }
        m_store.PutJob(target.Printer->Id, job);
        Touch(*target.Printer);
        return ERROR_SUCCESS;
    });
}

// A document object goes (ended or not): its file, and the lock on it,
// went with it.
void EmbeddedSpooler::ForgetDocument(DWORD jobId)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_ownDocuments.erase(jobId);
}

DWORD EmbeddedSpooler::ReadDocument(DWORD jobId, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (needed == nullptr)
        return RPC_X_NULL_REF_POINTER;
    *needed = 0;
    std::lock_guard<std::mutex> guard(m_mutex);
    const SpoolerFolder& folder = m_store.Folder();
    FileDescriptor file = folder.OpenIn(DocumentPlace::Waiting, SpoolerFolder::DocumentName(jobId), O_RDONLY);
    if (!file.Valid() && errno == ENOENT)
        file = folder.OpenIn(DocumentPlace::Printed, SpoolerFolder::DocumentName(jobId), O_RDONLY);
    // A link is not followed, and a folder is no document.
    struct stat info;
    if (!file.Valid())
        return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ERROR_ACCESS_DENIED;
    std::string contents;
    if (DWORD error = ReadAll(file.Get(), contents))
        return error;
    *needed = static_cast<DWORD>(contents.size());
    if (contents.size() > size || (buffer == nullptr && !contents.empty()))
        return ERROR_INSUFFICIENT_BUFFER;
    if (!contents.empty())
        std::memcpy(buffer, contents.data(), contents.size());
    return ERROR_SUCCESS;
}

// --- Checks ---------------------------------------------------------------------

bool EmbeddedSpooler::DocumentFault(DocumentCheck& check, const SpoolJob& job, std::string& fault, std::string& marked)
{
    // A document being written grows; one marked already was said.
    // A finished job's document may be gone, which its restart says.
    if (!job.HasDocument || job.Writer || (job.Status & JOB_STATUS_ERROR) || m_ownDocuments.count(job.Id) ||
        IsFinished(job))
        return false;
    const SpoolerFolder& folder = m_store.Folder();
    if (!check.Opened) {
        check.Waiting = folder.OpenPlace(DocumentPlace::Waiting);
        check.Printed = folder.OpenPlace(DocumentPlace::Printed);
        check.Opened = true;
    }
    // Where the drain moved it and the crash of its process kept the
    // job: in printed/.
    const std::string name = SpoolerFolder::DocumentName(job.Id);
    struct stat info;
    bool found = check.Waiting.Valid() && ::fstatat(check.Waiting.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found)
        found = check.Printed.Valid() && ::fstatat(check.Printed.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found) {
        fault = check.Waiting.Valid() ? "is missing" : "is missing, and so is the folder jobs/";
        marked = "Document missing";
    } else if (!S_ISREG(info.st_mode)) {
        fault = S_ISDIR(info.st_mode)   ? "is a folder, not a file"
                : S_ISLNK(info.st_mode) ? "is a symbolic link, which is not followed"
                                        : "is not a file";
        marked = "Document not a file";
    } else if (static_cast<uint64_t>(info.st_size) < job.Size) {
        fault = "is cut short: " + std::to_string(static_cast<unsigned long long>(info.st_size)) + " of " +
                std::to_string(job.Size) + " bytes";
        marked = "Document cut short";
    } else {
        return false;
    }
    return true;
}

void EmbeddedSpooler::MarkDocumentFault(SpoolerPrinterId printerId, SpoolJob& job, const std::string& fault,
                                        const std::string& marked)
{
    job.Status |= JOB_STATUS_ERROR;
    job.StatusText = marked;
    m_store.PutJob(printerId, job);
    m_store.ReportOnce(m_store.Folder().PathOf(DocumentPlace::Waiting, SpoolerFolder::DocumentName(job.Id)) +
                       ": the document of job " + std::to_string(job.Id) + " " + fault +
                       "; the job is marked as an error");
}

void EmbeddedSpooler::CheckDocuments(const SpoolPrinter& printer, std::vector<SpoolJob>& jobs)
{
    DocumentCheck check;
    std::string fault, marked;
    for (SpoolJob& job : jobs)
        if (DocumentFault(check, job, fault, marked))
            MarkDocumentFault(printer.Id, job, fault, marked);
}

// --- The document being written --------------------------------------------------

// A piece the buffer has no room for: the buffer goes to the file first,
// and a piece as large as the buffer goes straight after it. Also where a
// failed document answers its error, and the size limit is met.
DWORD EmbeddedDocument::WriteBeyondRoom(const BYTE* bytes, DWORD count)
{
    if (m_error)
        return m_error;
    if (m_stored + m_used + count > DocumentSizeLimit)
        return Fail(ERROR_DISK_FULL);
    if (count > DocumentBufferSize - m_used)
        if (DWORD error = Flush())
            return error;
    if (count >= DocumentBufferSize) {
        size_t done = 0;
        DWORD error = WriteAll(m_file.Get(), bytes, count, &done);
        CountFeeds(bytes, done);
        m_stored += done;
        if (error)
            return Fail(error);
    } else {
        std::memcpy(m_buffer.get() + m_used, bytes, count);
        m_used += count;
    }
    UpdateRoom();
    return ERROR_SUCCESS;
}

DWORD EmbeddedDocument::Flush()
{
    if (m_used == 0)
        return ERROR_SUCCESS;
    // What a failing write did store still counts: the job's size is
    // always its file's.
    size_t done = 0;
    DWORD error = WriteAll(m_file.Get(), m_buffer.get(), m_used, &done);
    CountFeeds(m_buffer.get(), done);
    m_stored += done;
    m_used = 0;
    if (error)
        return Fail(error);
    UpdateRoom();
    return ERROR_SUCCESS;
}

DWORD EmbeddedDocument::EndPage()
{
    if (m_error)
        return m_error;
    if (DWORD error = Flush())
        return error;
    ++m_pages;
    if (DWORD error = m_spooler.UpdateSpooledJob(m_printer, m_jobId, m_stored, Pages(), false, false))
        return Fail(error);
    return ERROR_SUCCESS;
}

DWORD EmbeddedDocument::End()
{
    // A job cancelled while it was spooled is simply over.
    if (m_error == ERROR_PRINT_CANCELLED)
        return ERROR_SUCCESS;
    DWORD error = m_error ? m_error : Flush();
    // The document is not fsync'ed, as a spooler's spool files are not: its
    // bytes are in the kernel (write(2) took them) before the record that
    // ends its spooling is saved, so the crash of any process, this one
    // included, loses nothing a caller was told is stored, and the job
    // store stays crash-safe through its own log. Only
    // a power cut within the kernel's few seconds of write-back can leave
    // a job whose file is short. Waiting for the disk instead would make
    // every EndDocPrinter of a large document wait several times as long
    // as writing it took. close() is still checked: some file systems
    // report late write errors there.
    //
    // The job's spooling ends in the store before the file (and with it
    // the writer's lock) is closed, so no other process takes a finished
    // document for an abandoned one.
    DWORD finish = m_spooler.UpdateSpooledJob(m_printer, m_jobId, m_stored, Pages(), true, error != ERROR_SUCCESS);
    if (finish == ERROR_PRINT_CANCELLED)
        finish = ERROR_SUCCESS;
    if (::close(m_file.Release()) != 0 && error == ERROR_SUCCESS && finish == ERROR_SUCCESS) {
        error = Fail(FileError(errno));
        m_spooler.UpdateSpooledJob(m_printer, m_jobId, m_stored, Pages(), true, true);
    }
    return error ? error : finish;
}

// CountFeeds - memchr finds the few form feeds of a text at the speed of
// memory, once per buffer that goes to the file.
void EmbeddedDocument::CountFeeds(const BYTE* bytes, size_t count)
{
    if (count == 0)
        return;
    const BYTE* const end = bytes + count;
    for (const BYTE* feed = bytes; (feed = static_cast<const BYTE*>(std::memchr(feed, '\f', end - feed))); ++feed)
        ++m_feeds;
    m_afterFeed = end[-1] != '\f';
}

// Pages - a writer that ends pages tells them; a document sent as one
// page, as a text with its own page ejects is, has one per form feed, and
// one more for what follows the last.
DWORD EmbeddedDocument::Pages() const
{
    if (m_pages > 1)
        return m_pages;
    return std::max<DWORD>(m_pages, m_feeds + (m_afterFeed ? 1 : 0));
}

EmbeddedDocument::~EmbeddedDocument()
{
    m_file.Reset();
    m_spooler.ForgetDocument(m_jobId);
}
