// The CUPS back-end's printers (CupsSpooler.h): the server's queues as
// the layer lists, opens and describes them, and its default printer.
#include "CupsBackend.h"
#include "CupsSpooler.h"
#include "CupsStatus.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Cups {

namespace {

// The attributes asked of printers and jobs.
const char* const PrinterAttributes[] = {
    "printer-name",     "printer-id",          "printer-type",     "printer-state",
    "printer-state-reasons", "printer-info",   "printer-location", "printer-make-and-model",
    "device-uri",       "printer-is-shared",   "queued-job-count", "printer-uri-supported",
    RetainAttribute,
};

// The host of a URI, empty when it has none.
std::string HostOf(const std::string& uri)
{
    char scheme[HTTP_MAX_URI], user[HTTP_MAX_URI], host[HTTP_MAX_URI], resource[HTTP_MAX_URI];
    int port = 0;
    // httpSeparateURI reports errors as negative values and warnings, such as an unknown scheme,
    // as positive ones. Testing for less than OK therefore still accepts a URI whose scheme
    // libcups does not know, as long as it could be split.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return std::string();
    return host;
}

// Tolerates an answer with attributes left out: texts stay unset, numbers fall back to a default,
// and a missing name becomes empty, which ReadPrinters and ReadPrinterNamed take as no printer at
// all.
CupsPrinter PrinterOf(const std::vector<ipp_attribute_t*>& attributes)
{
    CupsPrinter printer;
    printer.Name = TextOf(Named(attributes, "printer-name")).value_or("");
    printer.Id = IntegerOf(Named(attributes, "printer-id"));
    printer.Type = IntegerOf(Named(attributes, "printer-type"));
    // A queue that reports no state counts as idle; 0 is not used as the fallback here, unlike for
    // the other numbers.
    printer.State = IntegerOf(Named(attributes, "printer-state"), static_cast<int>(CupsPrinterState::Idle));
    printer.Reasons = KeywordsOf(Named(attributes, "printer-state-reasons"));
    printer.Info = TextOf(Named(attributes, "printer-info"));
    printer.Location = TextOf(Named(attributes, "printer-location"));
    printer.MakeAndModel = TextOf(Named(attributes, "printer-make-and-model"));
    printer.DeviceUri = TextOf(Named(attributes, "device-uri"));
    ipp_attribute_t* shared = Named(attributes, "printer-is-shared");
    // The attribute may be missing, so the null test has to come before ippGetBoolean; a queue
    // that does not say is taken as not shared.
    printer.Shared = shared && ippGetBoolean(shared, 0);
    printer.QueuedJobs = IntegerOf(Named(attributes, "queued-job-count"));
    const std::optional<std::string> retain = TextOf(Named(attributes, RetainAttribute));
    // Any value but "none" counts, so "indefinite" and a length of time both mark the queue as
    // keeping its jobs, while an unset or empty value does not.
    printer.KeepsPrintedJobs = retain && !retain->empty() && *retain != RetainNone;
    printer.DisplayName = printer.Name;
    if (printer.Remote()) {
        // A queue of another server: a connection to that server's queue.
        const std::string uri = printer.DeviceUri.value_or(TextOf(Named(attributes, "printer-uri-supported")).value_or(""));
        // printer-uri-supported stands in only when device-uri is absent altogether. A device-uri
        // that is present but has no host gives an empty host here, and the queue then keeps its
        // plain name and no ServerName.
        const std::string host = HostOf(uri);
        if (!host.empty()) {
            // The part from '@' on is cut off because the host is put in front instead: queue
            // "office@alpha" on host "alpha" is shown as "\\alpha\office". Without an '@', find
            // gives npos and substr keeps the whole name.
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
    // Unset texts become null pointers, while a set but empty text still gives a valid pointer to
    // its terminator. The pointers go into the caller's printer, so it must outlive the record and
    // its strings must not change meanwhile.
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
                        (printer.Shared ? PRINTER_ATTRIBUTE_SHARED : 0) | (isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0) |
                        (printer.KeepsPrintedJobs ? PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS : 0);
    record.Priority = LowestPriority;
    record.Status = CupsPrinterStatus(printer.State, printer.Reasons);
    // A negative count is raised to 0 first; cast directly, -1 would turn into 4294967295 jobs.
    record.cJobs = static_cast<DWORD>(std::max(printer.QueuedJobs, 0));
    return record;
}

} // namespace

bool IsRawDatatype(const char* datatype)
{
    // The null test must stay first, since the other two read the string. Case is ignored, so
    // "raw" passes and "TEXT" does not.
    return datatype == nullptr || datatype[0] == '\0' || strcasecmp(datatype, RawDatatype) == 0;
}

DWORD CupsSpooler::ListPrinters(DWORD flags, const PrinterRecordSink& sink)
{
    // The lock is recursive and stays held until the sink returns.
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::vector<CupsPrinter> printers;
    std::string defaultName;
    if (DWORD error = ReadPrinters(printers))
        return error;
    // Having no default printer is no failure: defaultName stays empty, IsDefault then matches
    // nothing, and the list goes out without a default mark. Other errors end the call.
    if (DWORD error = DefaultName(defaultName); error && error != ERROR_FILE_NOT_FOUND)
        return error;
    // The records point into the elements of printers, so that vector must not grow, shrink or be
    // reordered from here until the sink is done.
    std::vector<PRINTER_INFO_2A> records;
    auto add = [&](CupsPrinter& printer) {
        // PRINTER_ENUM_SHARED only narrows what the other flags select; given alone it selects
        // nothing.
        if (!(flags & PRINTER_ENUM_SHARED) || printer.Shared)
            records.push_back(PrinterRecordOf(printer, IsDefault(printer, defaultName)));
    };
    // PRINTER_ENUM_DEFAULT overrides the local and connection flags and yields the default queue
    // alone. Otherwise both flags together list local queues first and remote ones after them,
    // whatever order the server used.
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
    // The sink is called even with no records. Records and texts end with this call, so whatever
    // has to last must be copied inside the sink.
    return sink(records.data(), records.size());
}

// The server grants rights when it is asked to use them; the layer
// keeps a use-only handle from administering.
DWORD CupsSpooler::OpenPrinter(const char* name, ACCESS_MASK, const char* datatype, SpoolerPrinterId& id)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    // A queue is asked for by its name; a connection's name is the
    // layer's own, found in the list of every queue.
    if (name[0] == '\\') {
        std::vector<CupsPrinter> printers;
        if (DWORD error = ReadPrinters(printers))
            return error;
        // The whole list is read because a display name is built by PrinterOf and is not a name
        // the server could be asked for.
        auto found = std::find_if(printers.begin(), printers.end(), [name](const CupsPrinter& candidate) {
            return strcasecmp(candidate.DisplayName.c_str(), name) == 0;
        });
        if (found == printers.end())
            return ERROR_INVALID_PRINTER_NAME;
        printer = *found;
    } else if (DWORD error = ReadPrinterNamed(name, printer)) {
        return error;
    }
    // Checked after the lookup, so an unknown printer is reported as such even when the data type
    // is wrong too. In both cases id is left untouched.
    if (!IsRawDatatype(datatype))
        return ERROR_INVALID_DATATYPE;
    id = IdOf(printer);
    return ERROR_SUCCESS;
}

// Asks the server anew on each call, so the record shows the present state and not the one at the
// time the printer was opened.
DWORD CupsSpooler::GetPrinter(SpoolerPrinterId id, const PrinterRecordSink& sink)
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

DWORD CupsSpooler::GetDefaultPrinter(std::string& name, std::string& port)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    std::string cupsName;
    if (DWORD error = DefaultName(cupsName))
        return error;
    // DefaultName gives the queue's name on the server, while callers need the display name and
    // port; the list supplies both.
    std::vector<CupsPrinter> printers;
    if (DWORD error = ReadPrinters(printers))
        return error;
    for (const CupsPrinter& printer : printers)
        if (strcasecmp(printer.Name.c_str(), cupsName.c_str()) == 0) {
            name = printer.DisplayName;
            port = printer.DeviceUri.value_or("");
            return ERROR_SUCCESS;
        }
    // Reached when the default names a destination that is not among the server's listed queues;
    // name and port are then unchanged.
    return ERROR_FILE_NOT_FOUND;
}

// Gives the same id for the same server, queue name and printer-id, and a new one otherwise. An id
// is the position in m_known plus one, so the first entry gets 1 and 0 never stands for a printer.
// Removing or reordering entries would make ids already handed out point to other queues.
SpoolerPrinterId CupsSpooler::IdOf(const CupsPrinter& printer)
{
    const std::string server = m_connection.Server().Key();
    for (size_t index = 0; index < m_known.size(); ++index)
        if (m_known[index].Server == server && m_known[index].CupsId == printer.Id &&
            strcasecmp(m_known[index].Name.c_str(), printer.Name.c_str()) == 0)
            return static_cast<SpoolerPrinterId>(index + 1);
    m_known.push_back({server, printer.Name, printer.Id});
    return static_cast<SpoolerPrinterId>(m_known.size());
}

DWORD CupsSpooler::ReadPrinters(std::vector<CupsPrinter>& printers)
{
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PRINTERS, std::string(), SpoolerUserName());
    AskFor(request, PrinterAttributes);
    // Queues are appended, so callers pass an empty vector; entries without a name are skipped.
    return m_connection.ListServer(request, [&](const std::vector<ipp_attribute_t*>& attributes) {
        CupsPrinter printer = PrinterOf(attributes);
        if (!printer.Name.empty())
            printers.push_back(std::move(printer));
    });
}

// The printer behind an id, as the server describes it now;
// ERROR_PRINTER_DELETED when the server no longer has it.
DWORD CupsSpooler::ReadPrinter(SpoolerPrinterId id, CupsPrinter& printer)
{
    DWORD error = ERROR_SUCCESS;
    // Opening comes first, so that a server out of reach gives its own error and not
    // ERROR_PRINTER_DELETED.
    if (!m_connection.Open(error))
        return error;
    // The tests run in this order because id - 1 would wrap around for 0 and index past the end
    // for an id too large. An id given out for another server counts as deleted.
    if (id == 0 || id > m_known.size() || m_known[id - 1].Server != m_connection.Server().Key())
        return ERROR_PRINTER_DELETED;
    const KnownPrinter& known = m_known[id - 1];
    error = ReadPrinterNamed(known.Name, printer);
    // The name alone is not enough: if an entry was recorded with printer-id 5 and the server now
    // answers 9, the queue was replaced by a namesake, and the old id must not reach it. Other
    // errors pass through unchanged, so an outage does not look like a deletion.
    if (error == ERROR_INVALID_PRINTER_NAME || (error == ERROR_SUCCESS && printer.Id != known.CupsId))
        return ERROR_PRINTER_DELETED;
    return error;
}

// A queue by its name on the server (case does not matter);
// ERROR_INVALID_PRINTER_NAME when the server has none of that name. A
// name with a slash is none: it would name another resource.
DWORD CupsSpooler::ReadPrinterNamed(const std::string& name, CupsPrinter& printer)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return ERROR_INVALID_PRINTER_NAME;
    DWORD error = ERROR_SUCCESS;
    if (!m_connection.Open(error))
        return error;
    ipp_t* request =
        NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, PrinterUri(name, m_connection.Server().Port), SpoolerUserName());
    AskFor(request, PrinterAttributes);
    IppHolder answer = m_connection.Exchange(request, PrinterResource(name), error);
    if (error)
        return error;
    bool found = false;
    ForEachObject(answer.get(), IPP_TAG_PRINTER, [&](const std::vector<ipp_attribute_t*>& attributes) {
        printer = PrinterOf(attributes);
        // A successful answer without a named printer object leaves this false and is reported as
        // an unknown name.
        found = !printer.Name.empty();
    });
    return found ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

// The default destination as lp sees it (LPDEST, PRINTER, lpoptions,
// then the server's); ERROR_FILE_NOT_FOUND when there is none.
DWORD CupsSpooler::DefaultName(std::string& name)
{
    DWORD error = ERROR_SUCCESS;
    http_t* http = m_connection.Open(error);
    if (!http)
        return error;
    // libcups keeps the password callback per thread, so it is set right before the call on
    // whichever thread got here.
    cupsSetPasswordCB2(RefusePassword, nullptr);
    DestHolder dest(cupsGetNamedDest(http, nullptr, nullptr));
    if (!dest) {
        // A null destination can mean either no default or a failed request, and only the last
        // error tells them apart. It is read at once, before another libcups call can replace it.
        const ipp_status_t status = cupsLastError();
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
            // The two statuses above are treated as a failed exchange, so the connection is
            // dropped and not used again.
            m_connection.Drop();
            return m_connection.Waited(false);
        }
        m_connection.Waited(true);
        return ERROR_FILE_NOT_FOUND;
    }
    m_connection.Waited(true);
    name = dest->name;
    return ERROR_SUCCESS;
}

// The empty test covers callers that found no default. Names are compared without case, as in IdOf
// and GetDefaultPrinter.
bool CupsSpooler::IsDefault(const CupsPrinter& printer, const std::string& defaultName)
{
    return !defaultName.empty() && strcasecmp(printer.Name.c_str(), defaultName.c_str()) == 0;
}

} // namespace Cups

// Built on the first call, which the language makes safe between threads. The same object must
// serve every caller, since the printer ids and the connection live in it.
SpoolerBackend& CupsSpoolerBackend()
{
    // Never destroyed: a thread may be in a call while the process ends.
    static Cups::CupsSpooler* spooler = new Cups::CupsSpooler;
    return *spooler;
}
