// The CUPS back-end itself (Linux layer only): one class behind
// SpoolerBackend, its requests defined by family as the winspool calls
// group them: CupsPrinters.cpp finds and describes printers, CupsJobs.cpp
// lists queues and runs job commands, CupsPrinting.cpp streams documents,
// CupsAdministration.cpp commands, adds and removes printers and lists
// what a printer can be made of.
#pragma once

#include "CupsConnection.h"
#include "spooler/SpoolerBackend.h"

#ifndef _WIN32

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Cups {

// The priorities a Windows job can have.
constexpr int LowestPriority = 1;
constexpr int HighestPriority = 99;

// The printer attribute that says a queue keeps its printed jobs, its
// value then: lpadmin -p queue -o job-retain-until-default=indefinite.
const char* const RetainAttribute = "job-retain-until-default";
const char* const RetainForever = "indefinite";
const char* const RetainNone = "none";

// The one data type documents have: bytes as they are.
const char* const RawDatatype = "RAW";

// printer-type bit of a queue that another server serves.
constexpr int RemotePrinterType = CUPS_PRINTER_REMOTE;

// One printer as the server describes it.
struct CupsPrinter
{
    std::string Name;           // the queue's name on the server
    std::string DisplayName;    // the name the layer shows: Name, or "\\host\queue" for a remote one
    std::optional<std::string> ServerName;   // "\\host" of a remote queue
    int Id = 0;
    int Type = 0;
    int State = 0;
    std::vector<std::string> Reasons;
    std::optional<std::string> Info, Location, MakeAndModel, DeviceUri;
    bool Shared = false;
    int QueuedJobs = 0;
    // Its job-retain-until-default is set and not "none": completed jobs
    // are listed as finished ones, as for a printer that keeps printed
    // jobs.
    bool KeepsPrintedJobs = false;

    bool Remote() const { return (Type & RemotePrinterType) != 0; }
};

// One job as the server describes it.
struct CupsJob
{
    int Id = 0;
    std::optional<std::string> Name, User, MachineName;
    int State = 0;
    // Its level-2 status, of job-state and job-state-reasons: the
    // reasons are kept as what they mean, not as a long queue's words.
    DWORD Status = 0;
    int KOctets = 0, Impressions = 0, ImpressionsCompleted = 0, SheetsCompleted = 0;
    int Priority = 0;
    time_t Created = 0, Processing = 0, Completed = 0;
};

// Whether a document of that data type goes to the server raw: null,
// empty and "RAW" do.
bool IsRawDatatype(const char* datatype);

class CupsSpooler final : public SpoolerBackend
{
public:
    DWORD ListPrinters(DWORD flags, const PrinterRecordSink& sink) override;
    DWORD OpenPrinter(const char* name, ACCESS_MASK, const char* datatype, SpoolerPrinterId& id) override;
    DWORD GetPrinter(SpoolerPrinterId id, const PrinterRecordSink& sink) override;
    DWORD ControlPrinter(SpoolerPrinterId id, DWORD command, DWORD status) override;
    DWORD SetPrinterAttributes(SpoolerPrinterId id, DWORD attributes) override;
    DWORD AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& id) override;
    DWORD DeletePrinter(SpoolerPrinterId id) override;
    DWORD AddConnection(const char*) override;
    DWORD DeleteConnection(const char*) override;
    DWORD ListJobs(SpoolerPrinterId id, DWORD first, DWORD count, const JobRecordSink& sink) override;
    DWORD PackJobs(SpoolerPrinterId id, DWORD first, DWORD count, const RecordTarget& target) override;
    DWORD GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink) override;
    DWORD SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller) override;
    DWORD ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller) override;
    DWORD StartDocument(SpoolerPrinterId id, const SpoolerDocumentRequest& request,
                        std::unique_ptr<SpoolerDocument>& document) override;
    DWORD ListDrivers(const NameListSink& sink) override;
    DWORD ListPrintProcessors(const NameListSink& sink) override;
    DWORD GetDefaultPrinter(std::string& name, std::string& port) override;
    DWORD SetDefaultPrinter(const char* name) override;

    // For documents: cancels a job whose document did not end well.
    void CancelJob(const std::string& printerName, int jobId, const std::string& user);

private:
    // A printer the layer has handed out an id for: the id stays its own
    // while the server keeps the queue (printer-id tells a queue deleted
    // and added again under the same name).
    struct KnownPrinter
    {
        std::string Server;
        std::string Name;
        int CupsId;
    };

    // A model the server offers: its name as lpinfo -m shows it and the
    // name the server knows its driver by.
    struct Model
    {
        std::string MakeAndModel;
        std::string PpdName;
    };

    // Printers (CupsPrinters.cpp).
    SpoolerPrinterId IdOf(const CupsPrinter& printer);
    DWORD ReadPrinters(std::vector<CupsPrinter>& printers);
    DWORD ReadPrinter(SpoolerPrinterId id, CupsPrinter& printer);
    DWORD ReadPrinterNamed(const std::string& name, CupsPrinter& printer);
    DWORD DefaultName(std::string& name);
    static bool IsDefault(const CupsPrinter& printer, const std::string& defaultName);

    // Jobs (CupsJobs.cpp).
    DWORD ReadQueue(SpoolerPrinterId id, CupsPrinter& printer, std::vector<CupsJob>& jobs);
    // Jobs first to first + count - 1 of the queue, [begin, end) of jobs.
    DWORD ReadQueuePart(SpoolerPrinterId id, DWORD first, DWORD count, CupsPrinter& printer,
                        std::vector<CupsJob>& jobs, size_t& begin, size_t& end);
    DWORD ReadJobs(const CupsPrinter& printer, const char* which, std::vector<CupsJob>& jobs);
    DWORD ReadCallersJob(SpoolerPrinterId id, DWORD jobId, const SpoolerCaller& caller, CupsPrinter& printer,
                         CupsJob& job);

    // Models and queue names (CupsAdministration.cpp).
    DWORD ReadModels(std::vector<Model>& models);
    DWORD FindModel(const char* driver, std::string& ppdName);
    static bool IsQueueName(const char* name);

    // Every request, whatever thread makes it: the layer's lock covers the
    // winspool calls, but GetProfileStringA asks without it.
    std::recursive_mutex m_mutex;
    CupsConnection m_connection;         // every request but a document's body
    std::vector<KnownPrinter> m_known;   // index + 1 is the printer's id
};

} // namespace Cups

#endif // !_WIN32
