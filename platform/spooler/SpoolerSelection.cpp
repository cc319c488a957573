// Which back-end serves the winspool calls: the choice of QUILLET_SPOOLER,
// made again at every call (CupsControl.h). The embedded spooler is part
// of this library; the CUPS back-end is a module of its own, loaded the
// first time it is chosen (SpoolerModule.h).

#include "kernel/ErrorDetail.h"
#include "spooler/SpoolerModule.h"
#include "spooler/cups/CupsControl.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The back-end of a choice that cannot serve: every request fails with
// one error, so a mistyped choice or a missing module shows at once
// instead of printing elsewhere.
class RefusingBackend final : public SpoolerBackend
{
public:
    explicit RefusingBackend(DWORD error) : Refused(error) {}

    DWORD ListPrinters(DWORD, const PrinterRecordSink&) override { return Refused; }
    DWORD OpenPrinter(const char*, ACCESS_MASK, const char*, SpoolerPrinterId&) override { return Refused; }
    DWORD GetPrinter(SpoolerPrinterId, const PrinterRecordSink&) override { return Refused; }
    DWORD ControlPrinter(SpoolerPrinterId, DWORD, DWORD) override { return Refused; }
    DWORD SetPrinterAttributes(SpoolerPrinterId, DWORD) override { return Refused; }
    DWORD AddPrinter(const PRINTER_INFO_2A&, SpoolerPrinterId&) override { return Refused; }
    DWORD DeletePrinter(SpoolerPrinterId) override { return Refused; }
    DWORD AddConnection(const char*) override { return Refused; }
    DWORD DeleteConnection(const char*) override { return Refused; }
    DWORD ListJobs(SpoolerPrinterId, DWORD, DWORD, const JobRecordSink&) override { return Refused; }
    DWORD GetJob(SpoolerPrinterId, DWORD, const JobRecordSink&) override { return Refused; }
    DWORD ControlJob(SpoolerPrinterId, DWORD, DWORD, const SpoolerCaller&) override { return Refused; }
    DWORD SetJobPriority(SpoolerPrinterId, DWORD, DWORD, const SpoolerCaller&) override { return Refused; }
    DWORD StartDocument(SpoolerPrinterId, const SpoolerDocumentRequest&, std::unique_ptr<SpoolerDocument>&) override
    {
        return Refused;
    }
    DWORD ListDrivers(const NameListSink&) override { return Refused; }
    DWORD ListPrintProcessors(const NameListSink&) override { return Refused; }
    DWORD GetDefaultPrinter(std::string&, std::string&) override { return Refused; }
    DWORD SetDefaultPrinter(const char*) override { return Refused; }

private:
    const DWORD Refused;
};

SpoolerModule& CupsModule()
{
    // Never destroyed: a thread may be in a call while the process ends.
    static SpoolerModule* module = new SpoolerModule(PLATFORM_CUPS_MODULE_FILE, "the CUPS back-end");
    return *module;
}

SpoolerBackend& CupsBackend()
{
    DWORD error = ERROR_SUCCESS;
    if (SpoolerBackend* backend = CupsModule().Backend(error))
        return *backend;
    static RefusingBackend notLoaded(ERROR_MOD_NOT_FOUND), noEntry(ERROR_PROC_NOT_FOUND);
    return error == ERROR_PROC_NOT_FOUND ? noEntry : notLoaded;
}

} // namespace

SpoolerBackend& ActiveSpooler()
{
    const char* choice = std::getenv(PLATFORM_SPOOLER_BACKEND_ENV);
    if (choice == nullptr || choice[0] == '\0' || std::strcmp(choice, PLATFORM_SPOOLER_BACKEND_EMBEDDED) == 0)
        return EmbeddedSpoolerBackend();
    if (std::strcmp(choice, PLATFORM_SPOOLER_BACKEND_CUPS) == 0)
        return CupsBackend();
    // The message of the error says which setting names nothing.
    SetErrorDetail(ERROR_INVALID_ENVIRONMENT,
                   std::string(PLATFORM_SPOOLER_BACKEND_ENV) + " \"" + choice + "\" names no print system");
    static RefusingBackend unknown(ERROR_INVALID_ENVIRONMENT);
    return unknown;
}

// PlatformCupsSetModulePath: where the CUPS back-end is loaded from
// (CupsControl.h).
WINBASEAPI void WINAPI PlatformCupsSetModulePath(LPCSTR path)
{
    CupsModule().SetPath(path ? path : "");
}
