// The CUPS back-end (CupsBackend.h): every request of the spooler layer as
// one or two IPP requests to the server libcups chooses.
//
// The one file of the layer that includes the CUPS headers. Requests other
// than a document's body share one connection, kept open between calls
// and opened again when the server or CUPS_SERVER changed or the server
// closed it; each document streams over a connection of its own, so that
// WritePrinter (which comes without the layer's lock) touches nothing
// shared. Every connection has the timeouts of PlatformCupsSetTimeouts,
// and no request ever asks for a password: a server that wants one has
// refused.

#include "CupsBackend.h"
#include "CupsControl.h"
#include "CupsStatus.h"

#include <cups/cups.h>

#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// --- Holders -----------------------------------------------------------------

struct IppDelete
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppHolder = std::unique_ptr<ipp_t, IppDelete>;

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpHolder = std::unique_ptr<http_t, HttpClose>;

struct DestsFree
{
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestHolder = std::unique_ptr<cups_dest_t, DestsFree>;

// --- Settings ----------------------------------------------------------------

std::atomic<DWORD> g_connectTimeoutMs{PLATFORM_CUPS_DEFAULT_CONNECT_TIMEOUT_MS};
std::atomic<DWORD> g_ioTimeoutMs{PLATFORM_CUPS_DEFAULT_IO_TIMEOUT_MS};
std::atomic<DWORD> g_openDocuments{0};

constexpr double MillisecondsPerSecond = 1000.0;
constexpr int BytesPerKilobyte = 1024;
// Seconds from 1601 (FILETIME) to 1970 (time_t), and FILETIME ticks a second.
constexpr uint64_t FileTimeEpochOffset = 11644473600ull;
constexpr uint64_t FileTimeTicksPerSecond = 10000000ull;
// The priorities a Windows job can have.
constexpr int LowestPriority = 1;
constexpr int HighestPriority = 99;

// Bytes a document collects before they go to the server as one piece of
// the body: libcups sends each piece it is given as a chunk of its own
// (small ones through a buffer of a few kilobytes), so a document of short
// writes would cost the server a chunk per line.
constexpr size_t DocumentBufferSize = 256 * 1024;

// What one read of an answer takes at most.
constexpr size_t AnswerPieceSize = 64 * 1024;

const char* const RawFormat = "application/vnd.cups-raw";
const char* const RawDatatype = "RAW";
// The driver and the print processor of a queue that takes bytes as they are.
const char* const RawName = "raw";
// The longest queue name the server takes.
constexpr size_t MaxQueueName = 127;
const char* const NotCompleted = "not-completed";

// printer-type bit of a queue that another server serves.
constexpr int RemotePrinterType = CUPS_PRINTER_REMOTE;

// The attributes asked of printers and jobs.
const char* const PrinterAttributes[] = {
    "printer-name",     "printer-id",          "printer-type",     "printer-state",
    "printer-state-reasons", "printer-info",   "printer-location", "printer-make-and-model",
    "device-uri",       "printer-is-shared",   "queued-job-count", "printer-uri-supported",
};
const char* const ModelAttributes[] = {"ppd-name", "ppd-make-and-model"};
const char* const JobAttributes[] = {
    "job-id",           "job-name",               "job-originating-user-name", "job-originating-host-name",
    "job-state",        "job-state-reasons",      "job-k-octets",              "job-impressions",
    "job-impressions-completed", "job-media-sheets-completed", "job-priority", "time-at-creation",
    "time-at-processing", "job-printer-uri",
};

// A password asked for is refused at once: the layer runs inside a
// program that has no place to ask one.
const char* RefusePassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

// --- Errors ------------------------------------------------------------------

// The Win32 error of an IPP status the server answered.
DWORD StatusError(ipp_status_t status)
{
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return ERROR_SUCCESS;
    switch (status) {
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_CUPS_PKI:
    case IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED:
        return ERROR_ACCESS_DENIED;
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return ERROR_INVALID_PRINTER_NAME;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return ERROR_INVALID_DATATYPE;
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return ERROR_INVALID_PRINTER_STATE;
    case IPP_STATUS_ERROR_JOB_CANCELED:
        return ERROR_PRINT_CANCELLED;
    case IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED:
        return ERROR_NOT_SUPPORTED;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_TIMEOUT:
        return RPC_S_SERVER_UNAVAILABLE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The error of an exchange that gave no answer: refused rights stay
// refused rights, anything else means the server is not there.
DWORD NoAnswerError()
{
    const DWORD error = StatusError(cupsLastError());
    return error == ERROR_ACCESS_DENIED ? error : RPC_S_SERVER_UNAVAILABLE;
}

// --- Connections ---------------------------------------------------------------

// The server libcups chooses now: CUPS_SERVER, client.conf, the default.
struct ServerChoice
{
    std::string Host;
    int Port = 0;

    bool operator==(const ServerChoice& other) const { return Host == other.Host && Port == other.Port; }
    std::string Key() const { return Host + ":" + std::to_string(Port); }
};

// libcups keeps its choice of server once made, per thread; a changed
// CUPS_SERVER makes it choose again, as a new lp would.
ServerChoice CurrentServer()
{
    static thread_local std::optional<std::string> seen;
    const char* variable = std::getenv("CUPS_SERVER");
    std::optional<std::string> now = variable ? std::optional<std::string>(variable) : std::nullopt;
    if (now != seen) {
        cupsSetServer(nullptr);
        seen = now;
    }
    return {cupsServer(), ippPort()};
}

// A new connection to the server with the timeouts in force; null when the
// server cannot be reached.
HttpHolder Connect(const ServerChoice& server)
{
    cupsSetPasswordCB2(RefusePassword, nullptr);
    HttpHolder http(httpConnect2(server.Host.c_str(), server.Port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 static_cast<int>(g_connectTimeoutMs.load()), nullptr));
    if (http)
        httpSetTimeout(http.get(), g_ioTimeoutMs.load() / MillisecondsPerSecond, nullptr, nullptr);
    return http;
}

// An idle connection has nothing to read: something readable is the
// server closing it (a restart, its keep-alive running out).
bool ClosedByServer(http_t* http)
{
    pollfd entry = {httpGetFd(http), POLLIN, 0};
    return entry.fd < 0 || poll(&entry, 1, 0) != 0;
}

// The resource and URI of a printer on the server.
std::string PrinterResource(const std::string& name)
{
    char resource[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_RESOURCE, resource, sizeof resource, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.c_str());
    // httpAssembleURIf gives the whole URI; the resource starts at the path.
    const char* path = std::strstr(resource, "/printers/");
    return path ? path : "/printers/";
}

std::string PrinterUri(const std::string& name, int port)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port, "/printers/%s",
                     name.c_str());
    return uri;
}

// A request with the usual operation attributes: the printer it is about
// (when given) and the user it is made for.
ipp_t* NewRequest(ipp_op_t operation, const std::string& printerUri, const std::string& user)
{
    ipp_t* request = ippNewRequest(operation);
    if (!printerUri.empty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
    return request;
}

template <size_t N>
void AskFor(ipp_t* request, const char* const (&names)[N])
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(N),
                  nullptr, names);
}

// --- Reading answers -----------------------------------------------------------

std::optional<std::string> TextOf(ipp_attribute_t* attribute)
{
    const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text ? std::optional<std::string>(text) : std::nullopt;
}

std::vector<std::string> KeywordsOf(ipp_attribute_t* attribute)
{
    std::vector<std::string> keywords;
    const int count = attribute ? ippGetCount(attribute) : 0;
    for (int index = 0; index < count; ++index)
        if (const char* keyword = ippGetString(attribute, index, nullptr))
            keywords.push_back(keyword);
    return keywords;
}

int IntegerOf(ipp_attribute_t* attribute, int fallback = 0)
{
    return attribute ? ippGetInteger(attribute, 0) : fallback;
}

// Visits each object of one group in an answer (printers of
// CUPS-Get-Printers, jobs of Get-Jobs): visit gets the answer and the
// attributes of one object, first to before end.
template <class Visit>
void ForEachObject(ipp_t* answer, ipp_tag_t group, Visit visit)
{
    ipp_attribute_t* attribute = ippFirstAttribute(answer);
    while (attribute) {
        while (attribute && ippGetGroupTag(attribute) != group)
            attribute = ippNextAttribute(answer);
        if (!attribute)
            break;
        std::vector<ipp_attribute_t*> attributes;
        while (attribute && ippGetGroupTag(attribute) == group && ippGetName(attribute)) {
            attributes.push_back(attribute);
            attribute = ippNextAttribute(answer);
        }
        visit(attributes);
    }
}

ipp_attribute_t* Named(const std::vector<ipp_attribute_t*>& attributes, const char* name)
{
    for (ipp_attribute_t* attribute : attributes)
        if (std::strcmp(ippGetName(attribute), name) == 0)
            return attribute;
    return nullptr;
}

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

    bool Remote() const { return (Type & RemotePrinterType) != 0; }
};

// The host of a URI, empty when it has none.
std::string HostOf(const std::string& uri)
{
    char scheme[HTTP_MAX_URI], user[HTTP_MAX_URI], host[HTTP_MAX_URI], resource[HTTP_MAX_URI];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return std::string();
    return host;
}

CupsPrinter PrinterOf(const std::vector<ipp_attribute_t*>& attributes)
{
    CupsPrinter printer;
    printer.Name = TextOf(Named(attributes, "printer-name")).value_or("");
    printer.Id = IntegerOf(Named(attributes, "printer-id"));
    printer.Type = IntegerOf(Named(attributes, "printer-type"));
    printer.State = IntegerOf(Named(attributes, "printer-state"), static_cast<int>(CupsPrinterState::Idle));
    printer.Reasons = KeywordsOf(Named(attributes, "printer-state-reasons"));
    printer.Info = TextOf(Named(attributes, "printer-info"));
    printer.Location = TextOf(Named(attributes, "printer-location"));
    printer.MakeAndModel = TextOf(Named(attributes, "printer-make-and-model"));
    printer.DeviceUri = TextOf(Named(attributes, "device-uri"));
    ipp_attribute_t* shared = Named(attributes, "printer-is-shared");
    printer.Shared = shared && ippGetBoolean(shared, 0);
    printer.QueuedJobs = IntegerOf(Named(attributes, "queued-job-count"));
    printer.DisplayName = printer.Name;
    if (printer.Remote()) {
        // A queue of another server: a connection to that server's queue.
        const std::string uri = printer.DeviceUri.value_or(TextOf(Named(attributes, "printer-uri-supported")).value_or(""));
        const std::string host = HostOf(uri);
        if (!host.empty()) {
            std::string queue = printer.Name.substr(0, printer.Name.find('@'));
            printer.ServerName = "\\\\" + host;
            printer.DisplayName = *printer.ServerName + "\\" + queue;
        }
    }
    return printer;
}

// A printer's level-2 record pointing into printer (and the texts given).
PRINTER_INFO_2A PrinterRecordOf(CupsPrinter& printer, bool isDefault)
{
    auto text = [](std::optional<std::string>& value) { return value ? &(*value)[0] : nullptr; };
    PRINTER_INFO_2A record = {};
    record.pServerName = text(printer.ServerName);
    record.pPrinterName = &printer.DisplayName[0];
    record.pShareName = printer.Shared ? &printer.Name[0] : nullptr;
    record.pPortName = text(printer.DeviceUri);
    record.pDriverName = text(printer.MakeAndModel);
    record.pComment = text(printer.Info);
    record.pLocation = text(printer.Location);
    record.pDatatype = const_cast<char*>(RawDatatype);
    record.Attributes = PRINTER_ATTRIBUTE_QUEUED | (printer.Remote() ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL) |
                        (printer.Shared ? PRINTER_ATTRIBUTE_SHARED : 0) | (isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
    record.Priority = LowestPriority;
    record.Status = CupsPrinterStatus(printer.State, printer.Reasons);
    record.cJobs = static_cast<DWORD>(std::max(printer.QueuedJobs, 0));
    return record;
}

// One job as the server describes it.
struct CupsJob
{
    int Id = 0;
    std::optional<std::string> Name, User, MachineName;
    int State = 0;
    std::vector<std::string> Reasons;
    int KOctets = 0, Impressions = 0, ImpressionsCompleted = 0, SheetsCompleted = 0;
    int Priority = 0;
    time_t Created = 0, Processing = 0;
    std::string PrinterUri;
};

CupsJob JobOf(const std::vector<ipp_attribute_t*>& attributes)
{
    CupsJob job;
    job.Id = IntegerOf(Named(attributes, "job-id"));
    job.Name = TextOf(Named(attributes, "job-name"));
    job.User = TextOf(Named(attributes, "job-originating-user-name"));
    if (std::optional<std::string> host = TextOf(Named(attributes, "job-originating-host-name")))
        job.MachineName = "\\\\" + *host;
    job.State = IntegerOf(Named(attributes, "job-state"));
    job.Reasons = KeywordsOf(Named(attributes, "job-state-reasons"));
    job.KOctets = IntegerOf(Named(attributes, "job-k-octets"));
    job.Impressions = IntegerOf(Named(attributes, "job-impressions"));
    job.ImpressionsCompleted = IntegerOf(Named(attributes, "job-impressions-completed"));
    job.SheetsCompleted = IntegerOf(Named(attributes, "job-media-sheets-completed"));
    job.Priority = IntegerOf(Named(attributes, "job-priority"), LowestPriority);
    job.Created = IntegerOf(Named(attributes, "time-at-creation"));
    job.Processing = IntegerOf(Named(attributes, "time-at-processing"));
    job.PrinterUri = TextOf(Named(attributes, "job-printer-uri")).value_or("");
    return job;
}

SYSTEMTIME SystemTimeOfUnix(time_t seconds)
{
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + FileTimeEpochOffset) * FileTimeTicksPerSecond;
    FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME result = {};
    FileTimeToSystemTime(&time, &result);
    return result;
}

// A job's level-2 record pointing into job and printer; position is 1-based.
JOB_INFO_2A JobRecordOf(CupsJob& job, CupsPrinter& printer, DWORD position)
{
    auto text = [](std::optional<std::string>& value) { return value ? &(*value)[0] : nullptr; };
    JOB_INFO_2A record = {};
    record.JobId = static_cast<DWORD>(job.Id);
    record.pPrinterName = &printer.DisplayName[0];
    record.pMachineName = text(job.MachineName);
    record.pUserName = text(job.User);
    record.pDocument = text(job.Name);
    record.pNotifyName = text(job.User);
    record.pDatatype = const_cast<char*>(RawDatatype);
    record.pDriverName = text(printer.MakeAndModel);
    record.Status = CupsJobStatus(job.State, job.Reasons);
    record.Priority = static_cast<DWORD>(std::clamp(job.Priority, LowestPriority, HighestPriority));
    record.Position = position;
    record.TotalPages = static_cast<DWORD>(std::max(job.Impressions, 0));
    record.PagesPrinted = static_cast<DWORD>(std::max({job.ImpressionsCompleted, job.SheetsCompleted, 0}));
    record.Size = static_cast<DWORD>(std::max(job.KOctets, 0)) * BytesPerKilobyte;
    if (job.Created > 0)
        record.Submitted = SystemTimeOfUnix(job.Created);
    if (job.State == static_cast<int>(CupsJobState::Processing) && job.Processing > 0) {
        const time_t elapsed = std::time(nullptr) - job.Processing;
        record.Time = static_cast<DWORD>(std::max<time_t>(elapsed, 0) * static_cast<time_t>(MillisecondsPerSecond));
    }
    return record;
}

bool IsRawDatatype(const char* datatype)
{
    return datatype == nullptr || datatype[0] == '\0' || strcasecmp(datatype, RawDatatype) == 0;
}

class CupsSpooler;

// --- Documents -------------------------------------------------------------------

// One raw job being streamed: the Send-Document request is open on the
// document's own connection, and every write goes into its body.
class CupsDocument final : public SpoolerDocument
{
public:
    CupsDocument(CupsSpooler& spooler, std::string printerName, int jobId, std::string user, HttpHolder http)
        : m_spooler(spooler), m_printerName(std::move(printerName)), m_jobId(jobId), m_user(std::move(user)),
          m_http(std::move(http)), m_resource(PrinterResource(m_printerName)), m_buffer(new char[DocumentBufferSize])
    {
        ++g_openDocuments;
    }
    ~CupsDocument() override;
    CupsDocument(const CupsDocument&) = delete;
    CupsDocument& operator=(const CupsDocument&) = delete;

    DWORD JobId() const override { return static_cast<DWORD>(m_jobId); }
    DWORD StartPage() override { return m_error; }
    DWORD EndPage() override { return m_error; }

    // What fits goes into the buffer; a full buffer, and a piece larger
    // than the buffer, go to the server as they are.
    DWORD Write(const BYTE* bytes, DWORD count) override
    {
        if (m_error)
            return m_error;
        if (count <= DocumentBufferSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, bytes, count);
            m_used += count;
            return ERROR_SUCCESS;
        }
        if (Flush())
            return m_error;
        if (count < DocumentBufferSize) {
            std::memcpy(m_buffer.get(), bytes, count);
            m_used = count;
            return ERROR_SUCCESS;
        }
        return Send(reinterpret_cast<const char*>(bytes), count);
    }

    DWORD End() override;

private:
    DWORD Flush()
    {
        const size_t used = std::exchange(m_used, 0);
        return used ? Send(m_buffer.get(), used) : m_error;
    }
    DWORD Send(const char* bytes, size_t count)
    {
        cupsSetPasswordCB2(RefusePassword, nullptr);
        if (cupsWriteRequestData(m_http.get(), bytes, count) != HTTP_STATUS_CONTINUE)
            Fail(BodyError());
        return m_error;
    }

    // What the server said when it stopped taking the body: its answer
    // when it gave one, else that it is gone.
    DWORD BodyError()
    {
        IppHolder answer(cupsGetResponse(m_http.get(), m_resource.c_str()));
        if (!answer)
            return NoAnswerError();
        const DWORD error = StatusError(ippGetStatusCode(answer.get()));
        return error ? error : RPC_S_SERVER_UNAVAILABLE;
    }
    void Fail(DWORD error)
    {
        m_error = error;
        CloseConnection();
    }
    void CloseConnection()
    {
        if (m_http) {
            m_http.reset();
            --g_openDocuments;
        }
    }

    CupsSpooler& m_spooler;
    std::string m_printerName;
    int m_jobId;
    std::string m_user;      // the job is the user's: only they (or the server's operators) may cancel it
    HttpHolder m_http;
    std::string m_resource;
    std::unique_ptr<char[]> m_buffer;   // DocumentBufferSize bytes
    size_t m_used = 0;
    DWORD m_error = ERROR_SUCCESS;   // once a write failed, the document stays failed
    bool m_ended = false;
};

// --- The back-end -----------------------------------------------------------------

class CupsSpooler final : public SpoolerBackend
{
public:
    DWORD ListPrinters(DWORD flags, const PrinterRecordSink& sink) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::vector<CupsPrinter> printers;
        std::string defaultName;
        if (DWORD error = ReadPrinters(printers))
            return error;
        if (DWORD error = DefaultName(defaultName); error && error != ERROR_FILE_NOT_FOUND)
            return error;
        std::vector<PRINTER_INFO_2A> records;
        auto add = [&](CupsPrinter& printer) {
            if (!(flags & PRINTER_ENUM_SHARED) || printer.Shared)
                records.push_back(PrinterRecordOf(printer, IsDefault(printer, defaultName)));
        };
        if (flags & PRINTER_ENUM_DEFAULT) {
            for (CupsPrinter& printer : printers)
                if (IsDefault(printer, defaultName))
                    add(printer);
        } else {
            if (flags & PRINTER_ENUM_LOCAL)
                for (CupsPrinter& printer : printers)
                    if (!printer.Remote())
                        add(printer);
            if (flags & PRINTER_ENUM_CONNECTIONS)
                for (CupsPrinter& printer : printers)
                    if (printer.Remote())
                        add(printer);
        }
        return sink(records.data(), records.size());
    }

    // The server grants rights when it is asked to use them; the layer
    // keeps a use-only handle from administering.
    DWORD OpenPrinter(const char* name, ACCESS_MASK, const char* datatype, SpoolerPrinterId& id) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        // A queue is asked for by its name; a connection's name is the
        // layer's own, found in the list of every queue.
        if (name[0] == '\\') {
            std::vector<CupsPrinter> printers;
            if (DWORD error = ReadPrinters(printers))
                return error;
            auto found = std::find_if(printers.begin(), printers.end(), [name](const CupsPrinter& candidate) {
                return strcasecmp(candidate.DisplayName.c_str(), name) == 0;
            });
            if (found == printers.end())
                return ERROR_INVALID_PRINTER_NAME;
            printer = *found;
        } else if (DWORD error = ReadPrinterNamed(name, printer)) {
            return error;
        }
        if (!IsRawDatatype(datatype))
            return ERROR_INVALID_DATATYPE;
        id = IdOf(printer);
        return ERROR_SUCCESS;
    }

    DWORD GetPrinter(SpoolerPrinterId id, const PrinterRecordSink& sink) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        std::string defaultName;
        if (DWORD error = ReadPrinter(id, printer))
            return error;
        if (DWORD error = DefaultName(defaultName); error && error != ERROR_FILE_NOT_FOUND)
            return error;
        PRINTER_INFO_2A record = PrinterRecordOf(printer, IsDefault(printer, defaultName));
        return sink(&record, 1);
    }

    DWORD ControlPrinter(SpoolerPrinterId id, DWORD command, DWORD status) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        if (DWORD error = ReadPrinter(id, printer))
            return error;
        const std::string uri = PrinterUri(printer.Name, m_server.Port);
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            return Simple(NewRequest(IPP_OP_PAUSE_PRINTER, uri, SpoolerUserName()), "/admin/");
        case PRINTER_CONTROL_RESUME:
            return Simple(NewRequest(IPP_OP_RESUME_PRINTER, uri, SpoolerUserName()), "/admin/");
        case PRINTER_CONTROL_PURGE: {
            // Cancel-Jobs is the current way; older servers know only Purge-Jobs.
            const DWORD error = Simple(NewRequest(IPP_OP_CANCEL_JOBS, uri, SpoolerUserName()), "/admin/");
            if (error == ERROR_SUCCESS || error == RPC_S_SERVER_UNAVAILABLE)
                return error;
            return Simple(NewRequest(IPP_OP_PURGE_JOBS, uri, SpoolerUserName()), "/admin/");
        }
        case PRINTER_CONTROL_SET_STATUS: {
            // The status a port monitor would set: the reasons that say it.
            ipp_t* request = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, uri, SpoolerUserName());
            std::vector<std::string> reasons = CupsReasonsOfStatus(status);
            std::vector<const char*> values;
            for (const std::string& reason : reasons)
                values.push_back(reason.c_str());
            ippAddStrings(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                          static_cast<int>(values.size()), nullptr, values.data());
            return Simple(request, "/admin/");
        }
        default:
            return ERROR_INVALID_PRINTER_COMMAND;
        }
    }

    // A new queue of the server: its port is the device URI, its driver
    // "raw" or a model the server offers, its processor "raw". Enabled and
    // taking jobs at once, as a printer Windows adds.
    DWORD AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& id) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        const char* name = info.pPrinterName;
        if (!IsQueueName(name))
            return ERROR_INVALID_PRINTER_NAME;
        std::vector<CupsPrinter> printers;
        if (DWORD error = ReadPrinters(printers))
            return error;
        for (const CupsPrinter& printer : printers)
            if (strcasecmp(printer.Name.c_str(), name) == 0 || strcasecmp(printer.DisplayName.c_str(), name) == 0)
                return ERROR_PRINTER_ALREADY_EXISTS;
        if (!info.pPortName || !std::strchr(info.pPortName, ':'))
            return ERROR_UNKNOWN_PORT;
        std::string model;
        if (DWORD error = FindModel(info.pDriverName, model))
            return error;
        if (!info.pPrintProcessor || strcasecmp(info.pPrintProcessor, RawName) != 0)
            return ERROR_UNKNOWN_PRINTPROCESSOR;
        if (!IsRawDatatype(info.pDatatype))
            return ERROR_INVALID_DATATYPE;

        ipp_t* request = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, PrinterUri(name, m_server.Port), SpoolerUserName());
        if (!model.empty())
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "ppd-name", nullptr, model.c_str());
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, info.pPortName);
        if (info.pComment)
            ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, info.pComment);
        if (info.pLocation)
            ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, info.pLocation);
        ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-shared", (info.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0);
        ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        DWORD error = Simple(request, "/admin/");
        // What the server checks itself of what was sent is the device.
        if (error == ERROR_INVALID_PRINTER_STATE || error == ERROR_GEN_FAILURE)
            return ERROR_UNKNOWN_PORT;
        if (error)
            return error;
        printers.clear();
        if (DWORD reread = ReadPrinters(printers))
            return reread;
        for (const CupsPrinter& printer : printers)
            if (strcasecmp(printer.Name.c_str(), name) == 0) {
                id = IdOf(printer);
                return ERROR_SUCCESS;
            }
        return ERROR_PRINTER_DELETED;
    }

    // The server deletes a queue at once, cancelling the jobs it still has.
    DWORD DeletePrinter(SpoolerPrinterId id) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        if (DWORD error = ReadPrinter(id, printer))
            return error;
        return Simple(NewRequest(IPP_OP_CUPS_DELETE_PRINTER, PrinterUri(printer.Name, m_server.Port), SpoolerUserName()),
                      "/admin/");
    }

    // Connections are the queues of other servers that the server itself
    // shows (found by its own browsing); none is made or removed from here.
    DWORD AddConnection(const char*) override { return ERROR_NOT_SUPPORTED; }
    DWORD DeleteConnection(const char*) override { return ERROR_NOT_SUPPORTED; }

    DWORD ListJobs(SpoolerPrinterId id, DWORD first, DWORD count, const JobRecordSink& sink) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        std::vector<CupsJob> jobs;
        if (DWORD error = ReadQueue(id, printer, jobs))
            return error;
        const size_t begin = std::min<size_t>(first, jobs.size());
        const size_t end = count < jobs.size() - begin ? begin + count : jobs.size();
        std::vector<JOB_INFO_2A> records;
        records.reserve(end - begin);
        for (size_t index = begin; index < end; ++index)
            records.push_back(JobRecordOf(jobs[index], printer, static_cast<DWORD>(index + 1)));
        return sink(records.data(), records.size());
    }

    DWORD GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        std::vector<CupsJob> jobs;
        if (DWORD error = ReadQueue(id, printer, jobs))
            return error;
        for (size_t index = 0; index < jobs.size(); ++index)
            if (static_cast<DWORD>(jobs[index].Id) == jobId) {
                JOB_INFO_2A record = JobRecordOf(jobs[index], printer, static_cast<DWORD>(index + 1));
                return sink(&record, 1);
            }
        return ERROR_INVALID_PARAMETER;
    }

    // job-priority is the server's own: 1 to 100, the higher first.
    DWORD SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        CupsJob job;
        if (DWORD error = ReadCallersJob(id, jobId, caller, printer, job))
            return error;
        ipp_t* request = NewRequest(IPP_OP_SET_JOB_ATTRIBUTES, PrinterUri(printer.Name, m_server.Port), caller.UserName);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.Id);
        ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority", static_cast<int>(priority));
        return Simple(request, "/jobs/");
    }

    DWORD ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        CupsJob job;
        if (DWORD error = ReadCallersJob(id, jobId, caller, printer, job))
            return error;
        const std::string uri = PrinterUri(printer.Name, m_server.Port);
        auto jobRequest = [&](ipp_op_t operation) {
            ipp_t* request = NewRequest(operation, uri, caller.UserName);
            ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.Id);
            return request;
        };
        const std::string jobsResource = "/jobs/";
        switch (command) {
        case JOB_CONTROL_PAUSE:
            return Simple(jobRequest(IPP_OP_HOLD_JOB), jobsResource);
        case JOB_CONTROL_RESUME:
            return Simple(jobRequest(IPP_OP_RELEASE_JOB), jobsResource);
        case JOB_CONTROL_CANCEL:
            return Simple(jobRequest(IPP_OP_CANCEL_JOB), jobsResource);
        case JOB_CONTROL_DELETE: {
            ipp_t* request = jobRequest(IPP_OP_CANCEL_JOB);
            ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
            return Simple(request, jobsResource);
        }
        case JOB_CONTROL_RESTART: {
            // Restart-Job takes only jobs that have stopped; a job still in
            // the queue starts again from its beginning when held and let go.
            const DWORD error = Simple(jobRequest(IPP_OP_RESTART_JOB), jobsResource);
            if (error != ERROR_INVALID_PRINTER_STATE)
                return error;
            if (DWORD held = Simple(jobRequest(IPP_OP_HOLD_JOB), jobsResource))
                return held;
            return Simple(jobRequest(IPP_OP_RELEASE_JOB), jobsResource);
        }
        default:
            return ERROR_INVALID_PARAMETER;
        }
    }

    DWORD StartDocument(SpoolerPrinterId id, const SpoolerDocumentRequest& request,
                        std::unique_ptr<SpoolerDocument>& document) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        CupsPrinter printer;
        if (DWORD error = ReadPrinter(id, printer))
            return error;
        if (!IsRawDatatype(request.Datatype))
            return ERROR_INVALID_DATATYPE;
        const std::string uri = PrinterUri(printer.Name, m_server.Port);
        const std::string resource = PrinterResource(printer.Name);

        ipp_t* create = NewRequest(IPP_OP_CREATE_JOB, uri, request.UserName);
        if (request.DocumentName)
            ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, request.DocumentName);
        DWORD error = ERROR_SUCCESS;
        IppHolder created = Exchange(create, resource, error);
        if (error)
            return error;
        ipp_attribute_t* jobAttribute = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
        if (!jobAttribute)
            return ERROR_GEN_FAILURE;
        const int jobId = ippGetInteger(jobAttribute, 0);

        // The body streams on a connection of its own.
        HttpHolder http = Connect(m_server);
        if (!http) {
            CancelJob(printer.Name, jobId, request.UserName);
            return RPC_S_SERVER_UNAVAILABLE;
        }
        IppHolder send(NewRequest(IPP_OP_SEND_DOCUMENT, uri, request.UserName));
        ippAddInteger(send.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        if (request.DocumentName)
            ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, request.DocumentName);
        ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, RawFormat);
        ippAddBoolean(send.get(), IPP_TAG_OPERATION, "last-document", 1);
        if (cupsSendRequest(http.get(), send.get(), resource.c_str(), CUPS_LENGTH_VARIABLE) != HTTP_STATUS_CONTINUE) {
            error = NoAnswerError();
            http.reset();
            CancelJob(printer.Name, jobId, request.UserName);
            return error;
        }
        document = std::make_unique<CupsDocument>(*this, printer.Name, jobId, request.UserName, std::move(http));
        return ERROR_SUCCESS;
    }

    // The drivers: "raw" (no driver, the bytes go to the device as they
    // are), then the models the server offers, as lpinfo -m lists them.
    DWORD ListDrivers(const NameListSink& sink) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::vector<Model> models;
        if (DWORD error = ReadModels(models))
            return error;
        std::vector<const char*> names = {RawName};
        for (const Model& model : models)
            names.push_back(model.MakeAndModel.c_str());
        return sink(names.data(), names.size());
    }

    // Documents go to the server raw: the one processor there is.
    DWORD ListPrintProcessors(const NameListSink& sink) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        const char* const names[] = {RawName};
        return sink(names, std::size(names));
    }

    DWORD GetDefaultPrinter(std::string& name, std::string& port) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::string cupsName;
        if (DWORD error = DefaultName(cupsName))
            return error;
        std::vector<CupsPrinter> printers;
        if (DWORD error = ReadPrinters(printers))
            return error;
        for (const CupsPrinter& printer : printers)
            if (strcasecmp(printer.Name.c_str(), cupsName.c_str()) == 0) {
                name = printer.DisplayName;
                port = printer.DeviceUri.value_or("");
                return ERROR_SUCCESS;
            }
        return ERROR_FILE_NOT_FOUND;
    }

    // The server's own default; a queue is named by its name, a
    // connection by the layer's name for it. Only an administrator may set
    // it: the server's refusal is the caller's ERROR_ACCESS_DENIED.
    DWORD SetDefaultPrinter(const char* name) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::vector<CupsPrinter> printers;
        if (DWORD error = ReadPrinters(printers))
            return error;
        auto found = std::find_if(printers.begin(), printers.end(), [name](const CupsPrinter& candidate) {
            return strcasecmp(candidate.Name.c_str(), name) == 0 || strcasecmp(candidate.DisplayName.c_str(), name) == 0;
        });
        if (found == printers.end())
            return ERROR_INVALID_PRINTER_NAME;
        return Simple(NewRequest(IPP_OP_CUPS_SET_DEFAULT, PrinterUri(found->Name, m_server.Port), SpoolerUserName()),
                      "/admin/");
    }

    // --- For documents ---

    // Cancels a job whose document did not end well; what the server
    // answers changes nothing for the caller, who has its error already.
    void CancelJob(const std::string& printerName, int jobId, const std::string& user)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB, PrinterUri(printerName, m_server.Port), user);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        Simple(request, "/jobs/");
    }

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

    SpoolerPrinterId IdOf(const CupsPrinter& printer)
    {
        const std::string server = m_server.Key();
        for (size_t index = 0; index < m_known.size(); ++index)
            if (m_known[index].Server == server && m_known[index].CupsId == printer.Id &&
                strcasecmp(m_known[index].Name.c_str(), printer.Name.c_str()) == 0)
                return static_cast<SpoolerPrinterId>(index + 1);
        m_known.push_back({server, printer.Name, printer.Id});
        return static_cast<SpoolerPrinterId>(m_known.size());
    }

    // The shared connection to the server chosen now, opened when needed.
    http_t* Connection(DWORD& error)
    {
        const ServerChoice server = CurrentServer();
        if (m_http && (!(server == m_server) || ClosedByServer(m_http.get())))
            m_http.reset();
        m_server = server;
        if (!m_http)
            m_http = Connect(server);
        error = m_http ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
        return m_http.get();
    }

    // One request and its answer; error is set from the answer's status.
    // A connection that failed is dropped, to be opened again next time.
    IppHolder Exchange(ipp_t* request, const std::string& resource, DWORD& error)
    {
        http_t* http = Connection(error);
        if (!http) {
            ippDelete(request);
            return IppHolder();
        }
        cupsSetPasswordCB2(RefusePassword, nullptr);
        IppHolder answer = ReadWholeAnswer(http, request, resource);
        // Anything but a plain answer (the server asking who we are, to be
        // answered from a local certificate or credentials) takes libcups'
        // own way, which knows every kind of it.
        if (!answer && httpGetState(http) != HTTP_STATE_ERROR && m_lastStatus != HTTP_STATUS_ERROR)
            answer.reset(cupsDoRequest(http, request, resource.c_str()));
        else
            ippDelete(request);
        if (!answer) {
            error = NoAnswerError();
            m_http.reset();
            return answer;
        }
        error = StatusError(ippGetStatusCode(answer.get()));
        return answer;
    }

    // Sends the request and reads a plain answer (HTTP 200) whole, in large
    // pieces, before parsing it: libcups parses an answer straight from the
    // socket, two system calls a field, which costs a long queue more than
    // the server's own work. Null, with the HTTP status in m_lastStatus,
    // for anything else; the request is the caller's still.
    IppHolder ReadWholeAnswer(http_t* http, ipp_t* request, const std::string& resource)
    {
        m_lastStatus = cupsSendRequest(http, request, resource.c_str(), ippLength(request));
        while (m_lastStatus == HTTP_STATUS_CONTINUE)
            m_lastStatus = httpUpdate(http);
        if (m_lastStatus != HTTP_STATUS_OK) {
            if (m_lastStatus != HTTP_STATUS_ERROR)
                httpFlush(http);
            return IppHolder();
        }
        m_body.clear();
        ssize_t got = 0;
        while ((got = httpRead2(http, m_piece.data(), m_piece.size())) > 0)
            m_body.append(m_piece.data(), static_cast<size_t>(got));
        if (got < 0) {
            m_lastStatus = HTTP_STATUS_ERROR;
            return IppHolder();
        }
        MemoryReader reader{&m_body, 0};
        IppHolder answer(ippNew());
        if (ippReadIO(&reader, MemoryReader::Read, 1, nullptr, answer.get()) != IPP_STATE_DATA) {
            m_lastStatus = HTTP_STATUS_ERROR;
            return IppHolder();
        }
        return answer;
    }

    // An answer's bytes as ippReadIO reads them.
    struct MemoryReader
    {
        const std::string* Bytes;
        size_t Offset;

        static ssize_t Read(void* context, ipp_uchar_t* buffer, size_t length)
        {
            auto* reader = static_cast<MemoryReader*>(context);
            const size_t count = std::min(length, reader->Bytes->size() - reader->Offset);
            std::memcpy(buffer, reader->Bytes->data() + reader->Offset, count);
            reader->Offset += count;
            return static_cast<ssize_t>(count);
        }
    };

    DWORD Simple(ipp_t* request, const std::string& resource)
    {
        DWORD error = ERROR_SUCCESS;
        Exchange(request, resource, error);
        return error;
    }

    DWORD ReadPrinters(std::vector<CupsPrinter>& printers)
    {
        ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS, std::string(), SpoolerUserName());
        AskFor(request, PrinterAttributes);
        DWORD error = ERROR_SUCCESS;
        IppHolder answer = Exchange(request, "/", error);
        // A server without printers answers not-found.
        if (error == ERROR_INVALID_PRINTER_NAME)
            return ERROR_SUCCESS;
        if (error)
            return error;
        ForEachObject(answer.get(), IPP_TAG_PRINTER, [&](const std::vector<ipp_attribute_t*>& attributes) {
            CupsPrinter printer = PrinterOf(attributes);
            if (!printer.Name.empty())
                printers.push_back(std::move(printer));
        });
        return ERROR_SUCCESS;
    }

    // The printer behind an id, as the server describes it now;
    // ERROR_PRINTER_DELETED when the server no longer has it.
    DWORD ReadPrinter(SpoolerPrinterId id, CupsPrinter& printer)
    {
        DWORD error = ERROR_SUCCESS;
        if (!Connection(error))
            return error;
        if (id == 0 || id > m_known.size() || m_known[id - 1].Server != m_server.Key())
            return ERROR_PRINTER_DELETED;
        const KnownPrinter& known = m_known[id - 1];
        error = ReadPrinterNamed(known.Name, printer);
        if (error == ERROR_INVALID_PRINTER_NAME || (error == ERROR_SUCCESS && printer.Id != known.CupsId))
            return ERROR_PRINTER_DELETED;
        return error;
    }

    // A queue by its name on the server (case does not matter);
    // ERROR_INVALID_PRINTER_NAME when the server has none of that name. A
    // name with a slash is none: it would name another resource.
    DWORD ReadPrinterNamed(const std::string& name, CupsPrinter& printer)
    {
        if (name.empty() || name.find('/') != std::string::npos)
            return ERROR_INVALID_PRINTER_NAME;
        DWORD error = ERROR_SUCCESS;
        if (!Connection(error))
            return error;
        ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(name, m_server.Port), SpoolerUserName());
        AskFor(request, PrinterAttributes);
        IppHolder answer = Exchange(request, PrinterResource(name), error);
        if (error)
            return error;
        bool found = false;
        ForEachObject(answer.get(), IPP_TAG_PRINTER, [&](const std::vector<ipp_attribute_t*>& attributes) {
            printer = PrinterOf(attributes);
            found = !printer.Name.empty();
        });
        return found ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
    }

    // A printer and its not-completed jobs in queue order.
    DWORD ReadQueue(SpoolerPrinterId id, CupsPrinter& printer, std::vector<CupsJob>& jobs)
    {
        if (DWORD error = ReadPrinter(id, printer))
            return error;
        ipp_t* request = NewRequest(IPP_OP_GET_JOBS, PrinterUri(printer.Name, m_server.Port), SpoolerUserName());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, NotCompleted);
        AskFor(request, JobAttributes);
        DWORD error = ERROR_SUCCESS;
        IppHolder answer = Exchange(request, PrinterResource(printer.Name), error);
        if (error == ERROR_INVALID_PRINTER_NAME)
            return ERROR_PRINTER_DELETED;
        if (error)
            return error;
        ForEachObject(answer.get(), IPP_TAG_JOB, [&](const std::vector<ipp_attribute_t*>& attributes) {
            jobs.push_back(JobOf(attributes));
        });
        return ERROR_SUCCESS;
    }

    // The job jobId in printer id's queue, for a caller who changes it:
    // ERROR_INVALID_PARAMETER when the queue has no such job,
    // ERROR_ACCESS_DENIED when the caller may not. Administering the
    // printer covers every job, as far as the server agrees; using it
    // covers the caller's own.
    DWORD ReadCallersJob(SpoolerPrinterId id, DWORD jobId, const SpoolerCaller& caller, CupsPrinter& printer,
                         CupsJob& job)
    {
        std::vector<CupsJob> jobs;
        if (DWORD error = ReadQueue(id, printer, jobs))
            return error;
        auto found = std::find_if(jobs.begin(), jobs.end(), [jobId](const CupsJob& candidate) {
            return static_cast<DWORD>(candidate.Id) == jobId;
        });
        if (found == jobs.end())
            return ERROR_INVALID_PARAMETER;
        if (!(caller.Access & PRINTER_ACCESS_ADMINISTER)) {
            const bool own = found->User && strcasecmp(found->User->c_str(), caller.UserName.c_str()) == 0;
            if (!(caller.Access & PRINTER_ACCESS_USE) || !own)
                return ERROR_ACCESS_DENIED;
        }
        job = std::move(*found);
        return ERROR_SUCCESS;
    }

    // The default destination as lp sees it (LPDEST, PRINTER, lpoptions,
    // then the server's); ERROR_FILE_NOT_FOUND when there is none.
    DWORD DefaultName(std::string& name)
    {
        DWORD error = ERROR_SUCCESS;
        http_t* http = Connection(error);
        if (!http)
            return error;
        cupsSetPasswordCB2(RefusePassword, nullptr);
        DestHolder dest(cupsGetNamedDest(http, nullptr, nullptr));
        if (!dest) {
            const ipp_status_t status = cupsLastError();
            if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
                m_http.reset();
                return RPC_S_SERVER_UNAVAILABLE;
            }
            return ERROR_FILE_NOT_FOUND;
        }
        name = dest->name;
        return ERROR_SUCCESS;
    }

    // A model the server offers: its name as lpinfo -m shows it and the
    // name the server knows its driver by.
    struct Model
    {
        std::string MakeAndModel;
        std::string PpdName;
    };

    // The server's models, each make-and-model once, in its order.
    DWORD ReadModels(std::vector<Model>& models)
    {
        ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PPDS, std::string(), SpoolerUserName());
        AskFor(request, ModelAttributes);
        DWORD error = ERROR_SUCCESS;
        IppHolder answer = Exchange(request, "/", error);
        // A server without models answers not-found.
        if (error == ERROR_INVALID_PRINTER_NAME)
            return ERROR_SUCCESS;
        if (error)
            return error;
        std::unordered_set<std::string> seen;
        ForEachObject(answer.get(), IPP_TAG_PRINTER, [&](const std::vector<ipp_attribute_t*>& attributes) {
            Model model{TextOf(Named(attributes, "ppd-make-and-model")).value_or(""),
                        TextOf(Named(attributes, "ppd-name")).value_or("")};
            // The server's own "raw" model is the driver "raw" listed first.
            if (!model.MakeAndModel.empty() && !model.PpdName.empty() && model.PpdName != RawName &&
                seen.insert(model.MakeAndModel).second)
                models.push_back(std::move(model));
        });
        return ERROR_SUCCESS;
    }

    // The server's name of a driver; empty for "raw".
    DWORD FindModel(const char* driver, std::string& ppdName)
    {
        ppdName.clear();
        if (!driver || !driver[0])
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        if (strcasecmp(driver, RawName) == 0)
            return ERROR_SUCCESS;
        std::vector<Model> models;
        if (DWORD error = ReadModels(models))
            return error;
        for (const Model& model : models)
            if (strcasecmp(model.MakeAndModel.c_str(), driver) == 0) {
                ppdName = model.PpdName;
                return ERROR_SUCCESS;
            }
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    }

    // What the server takes as a queue name: printable, without blanks,
    // slashes, backslashes, commas or '#'.
    static bool IsQueueName(const char* name)
    {
        if (!name || !name[0] || std::strlen(name) > MaxQueueName)
            return false;
        for (const char* c = name; *c; ++c)
            if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F || std::strchr("/\\,#", *c))
                return false;
        return true;
    }

    static bool IsDefault(const CupsPrinter& printer, const std::string& defaultName)
    {
        return !defaultName.empty() && strcasecmp(printer.Name.c_str(), defaultName.c_str()) == 0;
    }

    // Every request, whatever thread makes it: the layer's lock covers the
    // winspool calls, but GetProfileStringA asks without it.
    std::recursive_mutex m_mutex;
    HttpHolder m_http;           // the shared connection
    http_status_t m_lastStatus = HTTP_STATUS_OK;   // of the last ReadWholeAnswer
    std::string m_body;          // the last answer's bytes
    std::vector<char> m_piece = std::vector<char>(AnswerPieceSize);
    ServerChoice m_server;       // what it is (or was last) connected to
    std::vector<KnownPrinter> m_known;   // index + 1 is the printer's id
};

CupsDocument::~CupsDocument()
{
    // Never ended: the server drops the body it did not get whole, and the
    // job goes rather than print what it has.
    if (!m_ended) {
        CloseConnection();
        m_spooler.CancelJob(m_printerName, m_jobId, m_user);
    }
}

DWORD CupsDocument::End()
{
    m_ended = true;
    if (m_error == ERROR_SUCCESS)
        Flush();
    if (m_error == ERROR_SUCCESS && m_http) {
        cupsSetPasswordCB2(RefusePassword, nullptr);
        IppHolder answer(cupsGetResponse(m_http.get(), m_resource.c_str()));
        m_error = answer ? StatusError(ippGetStatusCode(answer.get())) : NoAnswerError();
    }
    CloseConnection();
    if (m_error)
        m_spooler.CancelJob(m_printerName, m_jobId, m_user);
    return m_error;
}

} // namespace

SpoolerBackend& CupsSpoolerBackend()
{
    // Never destroyed: a thread may be in a call while the process ends.
    static CupsSpooler* spooler = new CupsSpooler;
    return *spooler;
}

WINBASEAPI void WINAPI PlatformCupsSetTimeouts(DWORD connectMs, DWORD ioMs)
{
    g_connectTimeoutMs.store(connectMs ? connectMs : PLATFORM_CUPS_DEFAULT_CONNECT_TIMEOUT_MS);
    g_ioTimeoutMs.store(ioMs ? ioMs : PLATFORM_CUPS_DEFAULT_IO_TIMEOUT_MS);
}

WINBASEAPI DWORD WINAPI PlatformCupsOpenDocuments(void)
{
    return g_openDocuments.load();
}
