// The CUPS back-end's administration (CupsSpooler.h): printer commands,
// adding and deleting queues, the drivers and print processors a queue
// can have, and setting the server's default printer.
#include "CupsSpooler.h"
#include "CupsStatus.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace Cups {

namespace {

// The driver and the print processor of a queue that takes bytes as they are.
const char* const RawName = "raw";
// The longest queue name the server takes.
constexpr size_t MaxQueueName = 127;
const char* const ModelAttributes[] = {"ppd-name", "ppd-make-and-model"};

} // namespace

DWORD CupsSpooler::ControlPrinter(SpoolerPrinterId id, DWORD command, DWORD status)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    if (DWORD error = ReadPrinter(id, printer))
        return error;
    const std::string uri = PrinterUri(printer.Name, m_connection.Server().Port);
    switch (command) {
    case PRINTER_CONTROL_PAUSE:
        return m_connection.Simple(NewRequest(IPP_OP_PAUSE_PRINTER, uri, SpoolerUserName()), "/admin/");
    case PRINTER_CONTROL_RESUME:
        return m_connection.Simple(NewRequest(IPP_OP_RESUME_PRINTER, uri, SpoolerUserName()), "/admin/");
    case PRINTER_CONTROL_PURGE: {
        // Cancel-Jobs is the current way; older servers know only Purge-Jobs.
        const DWORD error = m_connection.Simple(NewRequest(IPP_OP_CANCEL_JOBS, uri, SpoolerUserName()), "/admin/");
        if (error == ERROR_SUCCESS || error == RPC_S_SERVER_UNAVAILABLE)
            return error;
        return m_connection.Simple(NewRequest(IPP_OP_PURGE_JOBS, uri, SpoolerUserName()), "/admin/");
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
        return m_connection.Simple(request, "/admin/");
    }
    default:
        return ERROR_INVALID_PRINTER_COMMAND;
    }
}

// SetPrinterAttributes - "keep printed documents" is the queue's
// job-retain-until-default, kept by the server as one of its options; the
// other attributes say what the queue is and do not change.
DWORD CupsSpooler::SetPrinterAttributes(SpoolerPrinterId id, DWORD attributes)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    if (DWORD error = ReadPrinter(id, printer))
        return error;
    ipp_t* request = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, PrinterUri(printer.Name, m_connection.Server().Port),
                                SpoolerUserName());
    const bool keep = (attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, RetainAttribute, nullptr, keep ? RetainForever : RetainNone);
    return m_connection.Simple(request, "/admin/");
}

// A new queue of the server: its port is the device URI, its driver
// "raw" or a model the server offers, its processor "raw". Enabled and
// taking jobs at once, as a printer Windows adds.
DWORD CupsSpooler::AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& id)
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

    ipp_t* request =
        NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, PrinterUri(name, m_connection.Server().Port), SpoolerUserName());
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
    DWORD error = m_connection.Simple(request, "/admin/");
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
DWORD CupsSpooler::DeletePrinter(SpoolerPrinterId id)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    CupsPrinter printer;
    if (DWORD error = ReadPrinter(id, printer))
        return error;
    const std::string uri = PrinterUri(printer.Name, m_connection.Server().Port);
    return m_connection.Simple(NewRequest(IPP_OP_CUPS_DELETE_PRINTER, uri, SpoolerUserName()), "/admin/");
}

// Connections are the queues of other servers that the server itself
// shows (found by its own browsing); none is made or removed from here.
DWORD CupsSpooler::AddConnection(const char*)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CupsSpooler::DeleteConnection(const char*)
{
    return ERROR_NOT_SUPPORTED;
}

// The drivers: "raw" (no driver, the bytes go to the device as they
// are), then the models the server offers, as lpinfo -m lists them.
DWORD CupsSpooler::ListDrivers(const NameListSink& sink)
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
DWORD CupsSpooler::ListPrintProcessors(const NameListSink& sink)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const char* const names[] = {RawName};
    return sink(names, std::size(names));
}

// The server's own default; a queue is named by its name, a
// connection by the layer's name for it. Only an administrator may set
// it: the server's refusal is the caller's ERROR_ACCESS_DENIED.
DWORD CupsSpooler::SetDefaultPrinter(const char* name)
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
    const std::string uri = PrinterUri(found->Name, m_connection.Server().Port);
    return m_connection.Simple(NewRequest(IPP_OP_CUPS_SET_DEFAULT, uri, SpoolerUserName()), "/admin/");
}

// The server's models, each make-and-model once, in its order.
DWORD CupsSpooler::ReadModels(std::vector<Model>& models)
{
    ipp_t* request = NewRequest(IPP_OP_CUPS_GET_PPDS, std::string(), SpoolerUserName());
    AskFor(request, ModelAttributes);
    std::unordered_set<std::string> seen;
    return m_connection.ListServer(request, [&](const std::vector<ipp_attribute_t*>& attributes) {
        Model model{TextOf(Named(attributes, "ppd-make-and-model")).value_or(""),
                    TextOf(Named(attributes, "ppd-name")).value_or("")};
        // The server's own "raw" model is the driver "raw" listed first.
        if (!model.MakeAndModel.empty() && !model.PpdName.empty() && model.PpdName != RawName &&
            seen.insert(model.MakeAndModel).second)
            models.push_back(std::move(model));
    });
}

// The server's name of a driver; empty for "raw".
DWORD CupsSpooler::FindModel(const char* driver, std::string& ppdName)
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
bool CupsSpooler::IsQueueName(const char* name)
{
    if (!name || !name[0] || std::strlen(name) > MaxQueueName)
        return false;
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F || std::strchr("/\\,#", *c))
            return false;
    return true;
}

} // namespace Cups
