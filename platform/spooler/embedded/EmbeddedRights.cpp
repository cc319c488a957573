// The rights of the embedded spooler: the access a handle is opened with
// against what its printer grants, and who may command a job.

#include "EmbeddedSpooler.h"

#include "spooler/SpoolerText.h"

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

DWORD EmbeddedSpooler::OpenPrinter(const char* name, ACCESS_MASK access, const char* datatype, SpoolerPrinterId& id)
{
    return Transact([&]() -> DWORD {
        SpoolPrinter* printer = FindPrinterByName(name);
        if (!printer)
            return ERROR_INVALID_PRINTER_NAME;
        if (access & ~printer->GrantedAccess)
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
