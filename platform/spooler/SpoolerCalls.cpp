// The bodies of the winspool calls of the Linux layer (SpoolerCalls.h).
//
// Each call checks what Windows checks before the print system is asked
// (handle, level, pointers, the rights the handle was opened with), passes
// one request to the active back-end (SpoolerBackend.h), packs what it
// answers into the caller's buffer (SpoolerRecords.h) and answers the
// error, which its export in Spooler.cpp makes the result and the last
// error.

#include "SpoolerBackend.h"
#include "SpoolerCalls.h"
#include "SpoolerFaults.h"
#include "SpoolerHandles.h"
#include "SpoolerRecords.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace Winspool {

namespace {

// The server argument of the calls that take one: only the local machine.
bool IsLocalServer(LPCSTR server)
{
    return server == nullptr || server[0] == '\0';
}

// The environments the local drivers and print processors serve.
bool IsKnownEnvironment(LPCSTR environment)
{
    if (environment == nullptr || environment[0] == '\0')
        return true;
    return strcasecmp(environment, "Windows NT x86") == 0 || strcasecmp(environment, "Windows 4.0") == 0;
}

// The checks of a Get call on a printer handle, in this order: the handle,
// the caller's buffer, the level (only 2 is served).
DWORD CheckGetCall(const HandleUse& handle, bool levelServed, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (DWORD error = CheckOutputBuffer(buffer, size, needed))
        return error;
    if (!levelServed)
        return ERROR_INVALID_LEVEL;
    return ERROR_SUCCESS;
}

// The levels of a job's record served here: 1 and 2.
bool IsJobLevel(DWORD level)
{
    return level == 1 || level == 2;
}

// The range of a job's priority, as Windows has it.
constexpr DWORD LowestJobPriority = 1;
constexpr DWORD HighestJobPriority = 99;

// The document a page or write call works on.
DWORD FindDocument(const HandleUse& handle, SpoolerDocument*& document)
{
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!handle->Document)
        return ERROR_SPL_NO_STARTDOC;
    document = handle->Document.get();
    return ERROR_SUCCESS;
}

// The document an end or abort call ends, taken from the handle: the
// document is over whatever its end answers, so a failed end must not
// leave the handle unable to start the next one.
DWORD TakeDocument(const HandleUse& handle, std::unique_ptr<SpoolerDocument>& document)
{
    SpoolerDocument* current = nullptr;
    if (DWORD error = FindDocument(handle, current))
        return error;
    document = std::move(handle->Document);
    return ERROR_SUCCESS;
}

} // namespace

// The job the last StartDocPrinterA of this process started.
std::atomic<DWORD> g_lastStartedJob{0};

// --- The calls -----------------------------------------------------------------

// EnumPrintersA at level 2: this machine's printers only; the network and
// remote servers are not browsed here (ERROR_NOT_SUPPORTED).
DWORD EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned)
{
    if (DWORD error = CheckListBuffer(buffer, size, needed, returned))
        return error;
    if (level != 2)
        return ERROR_INVALID_LEVEL;
    // A name only narrows the listing to a server, and the only server
    // here is this machine.
    if ((flags & PRINTER_ENUM_NAME) && !IsLocalServer(name))
        return ERROR_INVALID_NAME;
    if (flags & (PRINTER_ENUM_REMOTE | PRINTER_ENUM_NETWORK))
        return ERROR_NOT_SUPPORTED;
    if (flags & PRINTER_ENUM_NAME)
        flags = (flags & ~PRINTER_ENUM_NAME) | PRINTER_ENUM_LOCAL;
    return ActiveSpooler().ListPrinters(flags, CopyToCaller(PrinterLayout, buffer, size, needed, returned));
}

// OpenPrinterA: no defaults ask for use only. No name is the local print
// server, as Windows documents: a handle that only ClosePrinter takes (the
// printer calls refuse it as ERROR_INVALID_HANDLE). An empty name is no
// printer.
DWORD OpenPrinter(LPSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA defaults)
{
    if (printer == nullptr)
        return ERROR_INVALID_PARAMETER;
    *printer = nullptr;
    if (name != nullptr && name[0] == '\0')
        return ERROR_INVALID_PRINTER_NAME;
    ACCESS_MASK access = MapAccess(defaults ? defaults->DesiredAccess : 0);
    const char* datatype = defaults ? defaults->pDatatype : nullptr;
    if (!HandleRoomLeft())
        return ERROR_NOT_ENOUGH_MEMORY;
    SpoolerBackend& backend = ActiveSpooler();
    if (name == nullptr) {
        *printer = OpenHandle(backend, 0, access, nullptr, true);
        return ERROR_SUCCESS;
    }
    SpoolerPrinterId id = 0;
    if (DWORD error = backend.OpenPrinter(name, access, datatype, id))
        return error;
    *printer = OpenHandle(backend, id, access, datatype);
    return ERROR_SUCCESS;
}

// ClosePrinter: forgets the handle, then ends the document it had open, as
// the spooler does.
DWORD ClosePrinterCall(HANDLE printer)
{
    std::unique_ptr<SpoolerDocument> document;
    {
        HandleUse handle(printer, true);
        if (!handle)
            return ERROR_INVALID_HANDLE;
        document = ForgetHandle(handle);
    }
    // What the end answers is lost with the handle, as on Windows.
    if (document)
        document->End();
    return ERROR_SUCCESS;
}

// GetPrinterA at level 2.
DWORD GetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    HandleUse handle(printer);
    if (DWORD error = CheckGetCall(handle, level == 2, buffer, size, needed))
        return error;
    return handle->Backend->GetPrinter(handle->Printer, CopyToCaller(PrinterLayout, buffer, size, needed, nullptr));
}

// SetPrinterA at level 0: pause, resume, purge, set status; at level 2,
// with no command, the record's attributes, of which "keep printed
// documents" changes (the other fields are the printer's to keep). All
// need the administer right.
DWORD SetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command)
{
    HandleUse handle(printer);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (level == 2) {
        if (buffer == nullptr || command != 0)
            return ERROR_INVALID_PARAMETER;
        if (!(handle->Access & PRINTER_ACCESS_ADMINISTER))
            return ERROR_ACCESS_DENIED;
        const DWORD attributes = reinterpret_cast<const PRINTER_INFO_2A*>(buffer)->Attributes;
        return handle->Backend->SetPrinterAttributes(handle->Printer, attributes);
    }
    if (level != 0)
        return ERROR_INVALID_LEVEL;
    DWORD status = 0;
    switch (command) {
    case PRINTER_CONTROL_PAUSE:
    case PRINTER_CONTROL_RESUME:
    case PRINTER_CONTROL_PURGE:
        break;
    case PRINTER_CONTROL_SET_STATUS:
        if (buffer == nullptr)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(&status, buffer, sizeof status);
        break;
    default:
        return ERROR_INVALID_PRINTER_COMMAND;
    }
    if (!(handle->Access & PRINTER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    return handle->Backend->ControlPrinter(handle->Printer, command, status);
}

// EnumJobsA at level 1 or 2: count jobs from the firstJob-th (0-based) in queue
// order; asking beyond the queue lists nothing and succeeds. Like every
// failed listing, a bad handle counts no jobs.
DWORD EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
               LPDWORD needed, LPDWORD returned)
{
    if (returned)
        *returned = 0;
    HandleUse handle(printer);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (DWORD error = CheckListBuffer(buffer, size, needed, returned))
        return error;
    if (!IsJobLevel(level))
        return ERROR_INVALID_LEVEL;
    // Level 2, the panel's, is packed by the back-end as it reads the queue.
    if (level == 2)
        return handle->Backend->PackJobs(handle->Printer, firstJob, count, {JobLayout, buffer, size, needed, returned});
    return handle->Backend->ListJobs(handle->Printer, firstJob, count,
                                    CopyJobsToCaller(level, buffer, size, needed, returned));
}

// GetJobA at level 1 or 2; a job not in the printer's queue is
// ERROR_INVALID_PARAMETER, as on Windows.
DWORD GetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    HandleUse handle(printer);
    if (DWORD error = CheckGetCall(handle, IsJobLevel(level), buffer, size, needed))
        return error;
    return handle->Backend->GetJob(handle->Printer, jobId, CopyJobsToCaller(level, buffer, size, needed, nullptr));
}

// SetJobA with a record of level 1 or 2 (the priority), or with a command
// (pause, resume, cancel, restart, delete); the back-end checks the
// caller's right to the job.
DWORD SetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command)
{
    HandleUse handle(printer);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (level > 2)
        return ERROR_INVALID_LEVEL;
    // Of a job's fields a record changes only the priority here; the
    // others are the print system's to keep.
    if (level != 0 && buffer != nullptr && command == 0) {
        const DWORD priority = level == 1 ? reinterpret_cast<const JOB_INFO_1A*>(buffer)->Priority
                                          : reinterpret_cast<const JOB_INFO_2A*>(buffer)->Priority;
        if (priority < LowestJobPriority || priority > HighestJobPriority)
            return ERROR_INVALID_PARAMETER;
        return handle->Backend->SetJobPriority(handle->Printer, jobId, priority,
                                               SpoolerCaller{handle->Access, SpoolerUserName()});
    }
    if (level != 0 && buffer != nullptr)
        return ERROR_NOT_SUPPORTED;
    if (command < JOB_CONTROL_PAUSE || command > JOB_CONTROL_DELETE)
        return ERROR_INVALID_PARAMETER;
    return handle->Backend->ControlJob(handle->Printer, jobId, command,
                                      SpoolerCaller{handle->Access, SpoolerUserName()});
}

// StartDocPrinterA at level 1: one document per handle at a time, printed
// to the printer (an output file is not served); needs the use right. A
// document without a data type takes the handle's, then the printer's.
DWORD StartDocPrinter(HANDLE printer, DWORD level, LPBYTE docInfo, DWORD& jobId)
{
    HandleUse handle(printer);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    if (docInfo == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (handle->Document)
        return ERROR_INVALID_PRINTER_STATE;
    if (!(handle->Access & PRINTER_ACCESS_USE))
        return ERROR_ACCESS_DENIED;
    DOC_INFO_1A info;
    std::memcpy(&info, docInfo, sizeof info);
    // Printing to a file instead of the printer is not served here.
    if (info.pOutputFile != nullptr && info.pOutputFile[0] != '\0')
        return ERROR_NOT_SUPPORTED;
    const char* datatype = info.pDatatype;
    if (datatype == nullptr && !handle->Datatype.empty())
        datatype = handle->Datatype.c_str();
    SpoolerDocumentRequest request{info.pDocName, datatype, SpoolerUserName(), SpoolerMachineName()};
    if (DWORD error = handle->Backend->StartDocument(handle->Printer, request, handle->Document))
        return error;
    jobId = handle->Document->JobId();
    g_lastStartedJob.store(jobId, std::memory_order_relaxed);
    return ERROR_SUCCESS;
}

// WritePrinter: hands the bytes to the document (at most the short-write
// limit a test set); written gets what was taken, 0 on a failure. The one
// call made for every piece of a document: it takes no global lock, only
// the handle's, and the document buffers what it is given.
DWORD WritePrinterCall(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    if (written == nullptr)
        return RPC_X_NULL_REF_POINTER;
    *written = 0;
    HandleUse handle(printer);
    SpoolerDocument* document = nullptr;
    if (DWORD error = FindDocument(handle, document))
        return error;
    if (buffer == nullptr && count != 0)
        return ERROR_INVALID_USER_BUFFER;
    DWORD limit = g_shortWriteLimit.load(std::memory_order_relaxed);
    DWORD taken = limit != 0 && count > limit ? limit : count;
    if (DWORD error = document->Write(static_cast<const BYTE*>(buffer), taken))
        return error;
    *written = taken;
    return ERROR_SUCCESS;
}

// StartPagePrinter and EndPagePrinter.
DWORD PageCall(HANDLE printer, bool start)
{
    HandleUse handle(printer);
    SpoolerDocument* document = nullptr;
    if (DWORD error = FindDocument(handle, document))
        return error;
    return start ? document->StartPage() : document->EndPage();
}

// EndDocPrinter: the handle can start a new document afterwards, whatever
// the end of this one answered.
DWORD EndDocPrinterCall(HANDLE printer)
{
    HandleUse handle(printer);
    std::unique_ptr<SpoolerDocument> document;
    if (DWORD error = TakeDocument(handle, document))
        return error;
    return document->End();
}

// AbortPrinter: ends the handle's document and deletes its job with the
// bytes it received, as the spooler deletes the spool file. Its writer may
// delete its own job, so the use right is enough.
DWORD AbortPrinterCall(HANDLE printer)
{
    HandleUse handle(printer);
    std::unique_ptr<SpoolerDocument> document;
    if (DWORD error = TakeDocument(handle, document))
        return error;
    const DWORD jobId = document->JobId();
    // Whatever the end answers, the job goes.
    document->End();
    return ActiveSpooler().ControlJob(handle->Printer, jobId, JOB_CONTROL_DELETE,
                                      SpoolerCaller{handle->Access, SpoolerUserName()});
}

// The level-1 name lists of drivers and print processors.
DWORD EnumNames(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                LPDWORD returned, bool drivers)
{
    if (DWORD error = CheckListBuffer(buffer, size, needed, returned))
        return error;
    if (!IsLocalServer(server))
        return ERROR_INVALID_NAME;
    if (!IsKnownEnvironment(environment))
        return ERROR_INVALID_ENVIRONMENT;
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    auto sink = [&](const char* const* names, size_t count) {
        std::vector<DRIVER_INFO_1A> records(count);
        for (size_t index = 0; index < count; ++index)
            records[index].pName = const_cast<char*>(names[index]);
        return CopyRecords(NameLayout, records.data(), count, buffer, size, needed, returned);
    };
    return drivers ? ActiveSpooler().ListDrivers(sink) : ActiveSpooler().ListPrintProcessors(sink);
}

// AddPrinterA at level 2 on this machine; the new printer's handle has
// every right.
DWORD AddPrinter(LPSTR server, DWORD level, LPBYTE printer, HANDLE& handle)
{
    if (!IsLocalServer(server))
        return ERROR_INVALID_NAME;
    if (level != 2)
        return ERROR_INVALID_LEVEL;
    if (printer == nullptr)
        return ERROR_INVALID_PARAMETER;
    PRINTER_INFO_2A info;
    std::memcpy(&info, printer, sizeof info);
    if (!HandleRoomLeft())
        return ERROR_NOT_ENOUGH_MEMORY;
    SpoolerBackend& backend = ActiveSpooler();
    SpoolerPrinterId id = 0;
    if (DWORD error = backend.AddPrinter(info, id))
        return error;
    handle = OpenHandle(backend, id, PRINTER_ALL_ACCESS, nullptr);
    return ERROR_SUCCESS;
}

// DeletePrinter: needs the delete right, which PRINTER_ALL_ACCESS holds.
DWORD DeletePrinterCall(HANDLE printer)
{
    HandleUse handle(printer);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!(handle->Access & DELETE))
        return ERROR_ACCESS_DENIED;
    return handle->Backend->DeletePrinter(handle->Printer);
}

} // namespace Winspool

// --- Shared with the other spooler files ---------------------------------------

namespace {

// Room for a Windows account name (256 characters) and its zero.
constexpr DWORD UserNameBufferSize = 257;

} // namespace

// SpoolerUserName - the account's name as the process sees it
// (GetUserNameA), so that a program comparing job owners with its user
// finds the jobs it made. The call this serves sets the last error itself,
// so a size query here leaves no trace in it.
std::string SpoolerUserName()
{
    const DWORD savedError = GetLastError();
    std::string name(UserNameBufferSize, '\0');
    DWORD size = UserNameBufferSize;
    // A name longer than the buffer (or one a test changed meanwhile) is
    // read again at the size the failure gives.
    while (!GetUserNameA(&name[0], &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            size = 1;
            break;
        }
        name.assign(size, '\0');
    }
    name.resize(size - 1);
    SetLastError(savedError);
    return name;
}

std::string SpoolerMachineName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::strcpy(host, "localhost");
    return std::string("\\\\") + host;
}
