// Which back-end serves the winspool calls: the choice of QUILLET_SPOOLER,
// made again at every call (CupsControl.h).

#include "spooler/cups/CupsBackend.h"
#include "spooler/cups/CupsControl.h"

#include <cstdlib>
#include <cstring>

namespace {

// The back-end of a QUILLET_SPOOLER that names none: every request fails,
// so a mistyped choice shows at once instead of printing elsewhere.
class UnknownBackend final : public SpoolerBackend
{
public:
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
    static constexpr DWORD Refused = ERROR_INVALID_ENVIRONMENT;
};

} // namespace

SpoolerBackend& ActiveSpooler()
{
    const char* choice = std::getenv(PLATFORM_SPOOLER_BACKEND_ENV);
    if (choice == nullptr || choice[0] == '\0' || std::strcmp(choice, PLATFORM_SPOOLER_BACKEND_EMBEDDED) == 0)
        return EmbeddedSpoolerBackend();
    if (std::strcmp(choice, PLATFORM_SPOOLER_BACKEND_CUPS) == 0)
        return CupsSpoolerBackend();
    static UnknownBackend unknown;
    return unknown;
}
