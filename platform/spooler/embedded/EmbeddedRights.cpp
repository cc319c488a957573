// The rights of the embedded spooler: the access a handle is opened with
// against what its printer grants, and the opening of every call on a
// handle, which finds its printer and job and checks who may command it.

#include "EmbeddedSpooler.h"

#include "spooler/SpoolerText.h"

namespace {

// Whether a caller may command a job (control it, set its priority):
// administering the printer covers every job; using it covers the
// caller's own.
bool MayCommandJob(const SpoolJob& job, const SpoolerCaller& caller)
{
    if (caller.Access & PRINTER_ACCESS_ADMINISTER)
        return true;
    const bool own = job.UserName && SameName(*job.UserName, caller.UserName);
    return (caller.Access & PRINTER_ACCESS_USE) && own;
}

} // namespace

// Locate - the opening of every call on a printer handle: the handle's
// printer (ERROR_PRINTER_DELETED once it is gone); with jobId, that job in
// the printer's queue (ERROR_INVALID_PARAMETER when it is not there); with
// a commander, that caller's right to command the job (ERROR_ACCESS_DENIED).
// The printer points into the state until the request changes it; the job
// is read from the store, the one row of the queue this reads.
EmbeddedSpooler::Located EmbeddedSpooler::Locate(SpoolerPrinterId id, std::optional<DWORD> jobId,
                                                 const SpoolerCaller* commander)
{
    Located target;
    target.Printer = FindPrinter(id);
    if (!target.Printer) {
        target.Error = ERROR_PRINTER_DELETED;
        return target;
    }
    if (!jobId)
        return target;
    if (!m_store.ReadJob(target.Printer->Id, *jobId, target.Job)) {
        target.Error = ERROR_INVALID_PARAMETER;
        return target;
    }
    if (commander && !MayCommandJob(target.Job, *commander))
        target.Error = ERROR_ACCESS_DENIED;
    return target;
}

DWORD EmbeddedSpooler::OpenPrinter(const char* name, ACCESS_MASK access, const char* datatype, SpoolerPrinterId& id)
{
    return Read([&]() -> DWORD {
        SpoolPrinter* printer = FindPrinterByName(name);
        if (!printer)
            return ERROR_INVALID_PRINTER_NAME;
        // Only the state folder's owner administers its printers; others
        // may use them, and command their own jobs.
        ACCESS_MASK granted = printer->GrantedAccess;
        if (!m_store.CallerOwnsFolder())
            granted &= PRINTER_ACCESS_USE | READ_CONTROL;
        if (access & ~granted)
            return ERROR_ACCESS_DENIED;
        if (datatype && datatype[0] && !IsKnownDatatype(datatype))
            return ERROR_INVALID_DATATYPE;
        id = printer->Id;
        return ERROR_SUCCESS;
    });
}

DWORD EmbeddedSpooler::SetPrinterAccess(const char* name, ACCESS_MASK granted)
{
    return Transact([&]() -> DWORD {
        SpoolPrinter* printer = name ? FindPrinterByName(name) : nullptr;
        if (!printer)
            return ERROR_INVALID_PRINTER_NAME;
        printer->GrantedAccess = granted;
        m_store.PutPrinter(*printer);
        return ERROR_SUCCESS;
    });
}
