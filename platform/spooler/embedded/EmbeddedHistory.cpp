// The embedded spooler's finished jobs (SpoolerHistory.h): a job's end
// kept by a printer that keeps printed jobs, the limits applied, a
// finished job printed again from its kept document or removed with it,
// and the attribute that turns all of it on and off.

#include "EmbeddedSpooler.h"

#include "SpoolerDrain.h"
#include "SpoolerHistory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Whether a place holds a file of that name (never through a link).
bool IsFile(const SpoolerFolder& folder, DocumentPlace place, const std::string& name)
{
    FileDescriptor file = folder.OpenIn(place, name, O_RDONLY | O_CLOEXEC);
    struct stat info;
    return file.Valid() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// EndJob - a job that failed or was cancelled on a printer that keeps
// printed jobs stays, finished, with its document; false (nothing done)
// on any other printer, where the caller goes on as without a history.
bool EmbeddedSpooler::EndJob(SpoolPrinter& printer, SpoolJob& job, DWORD outcome)
{
    if (!KeepsPrintedJobs(printer))
        return false;
    if (job.PrintingSince != 0)
        StopRun(job, m_now, Rate());
    FinishJob(job, outcome, m_now);
    m_store.PutJob(printer.Id, job);
    Touch(printer);
    PruneHistory(printer);
    return true;
}

// PruneHistory - the limits are read at each end, so a lower one set
// meanwhile takes effect at the next. The caller stores the printer
// (Touch), as the devices call it too.
void EmbeddedSpooler::PruneHistory(const SpoolPrinter& printer)
{
    std::vector<SpoolJob> finished;
    m_store.ReadFinishedJobs(printer.Id, finished);
    for (DWORD jobId : JobsPastLimits(finished, CurrentHistoryLimits()))
        RemoveFinishedJob(jobId);
}

// DropHistory - a printer that no longer keeps printed jobs keeps none of
// those it had.
void EmbeddedSpooler::DropHistory(const SpoolPrinter& printer)
{
    std::vector<SpoolJob> finished;
    m_store.ReadFinishedJobs(printer.Id, finished);
    for (const SpoolJob& job : finished)
        RemoveFinishedJob(job.Id);
}

// RestartFinished - the job prints again where it stands, from the bytes
// kept (back in jobs/, with a sidecar as every waiting job has); a
// document that was not kept (or is gone since) leaves the job as it was,
// with ERROR_FILE_NOT_FOUND.
DWORD EmbeddedSpooler::RestartFinished(SpoolPrinter& printer, SpoolJob& job)
{
    const SpoolerFolder& folder = m_store.Folder();
    const std::string name = SpoolerFolder::DocumentName(job.Id);
    if (!job.HasDocument)
        return ERROR_FILE_NOT_FOUND;
    if (!IsFile(folder, DocumentPlace::Waiting, name)) {
        if (!IsFile(folder, DocumentPlace::Printed, name))
            return ERROR_FILE_NOT_FOUND;
        if (int error = folder.Move(DocumentPlace::Printed, name, DocumentPlace::Waiting, name))
            return FileError(error);
    }
    ReviveJob(job);
    WriteSidecar(printer, job);
    m_store.PutJob(printer.Id, job);
    Touch(printer);
    return ERROR_SUCCESS;
}

// RemoveFinishedJob - the job, and its document once the request is kept.
void EmbeddedSpooler::RemoveFinishedJob(DWORD jobId)
{
    DiscardDocument(jobId);
    m_store.RemoveJob(jobId);
    m_writing.erase(jobId);
}

// SetPrinterAttributes - of the attributes only "keep printed documents"
// can change: the others say what the printer is.
DWORD EmbeddedSpooler::SetPrinterAttributes(SpoolerPrinterId id, DWORD attributes)
{
    return Transact([&]() -> DWORD {
        const Located target = Locate(id);
        if (target.Error)
            return target.Error;
        SpoolPrinter& printer = *target.Printer;
        printer.Attributes = (printer.Attributes & ~PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) |
                             (attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
        if (!KeepsPrintedJobs(printer))
            DropHistory(printer);
        Touch(printer);
        return ERROR_SUCCESS;
    });
}
