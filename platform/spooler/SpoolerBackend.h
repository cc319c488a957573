// The print system behind the winspool calls of the Linux layer.
//
// The winspool calls (Spooler.cpp, SpoolerCalls.cpp) turn each into one
// request to a back-end. They keep what belongs to the caller: handles and
// the access they were opened with, the caller's buffers, the last error,
// injected failures. A back-end
// keeps what belongs to the print system: printers, queues, documents and
// the device that prints them. The embedded spooler (embedded/) is
// the default back-end; another print system plugs in by implementing this
// class and being returned by ActiveSpooler().
//
// Every request answers a Win32 error code, ERROR_SUCCESS when it worked.
#pragma once

#include "SpoolerRecordPacker.h"
#include "Win32.h"
#include "kernel/ExceptionErrors.h"

#ifndef _WIN32

#include <functional>
#include <memory>
#include <string>

// A printer's identity inside a back-end. It stays the same while the
// printer exists and is never given to another printer, so a handle can
// tell that its printer has been deleted, even if one of the same name
// has been added since.
using SpoolerPrinterId = DWORD;

// Who asks for a job command: the rights of the handle and its user.
struct SpoolerCaller
{
    ACCESS_MASK Access;
    std::string UserName;
};

// What StartDocPrinterA asks for. Texts may be null.
struct SpoolerDocumentRequest
{
    const char* DocumentName;
    const char* Datatype;     // null: the printer's own data type
    std::string UserName;
    std::string MachineName;
};

// Records handed to a sink point into the back-end's storage and are valid
// only during the call; the sink copies what it keeps. The sink's result
// becomes the request's result.
using PrinterRecordSink = std::function<DWORD(const PRINTER_INFO_2A* records, size_t count)>;
using JobRecordSink = std::function<DWORD(const JOB_INFO_2A* records, size_t count)>;
using NameListSink = std::function<DWORD(const char* const* names, size_t count)>;

// A caller's buffer that a listing is packed into, as CopyRecords packs it.
struct RecordTarget
{
    const RecordLayout& Layout;
    LPBYTE Buffer;
    DWORD Size;
    LPDWORD Needed;
    LPDWORD Returned;   // may be null
};

// One document being spooled: StartDocPrinterA creates it, EndDocPrinter
// ends it. Writes may be buffered; EndPage and End make them stored.
// Calls on one document come one at a time, but Write comes without the
// lock the other calls hold, so writes to distinct documents may run at
// once in different threads: Write must touch nothing the document does
// not own.
class SpoolerDocument
{
public:
    virtual ~SpoolerDocument() = default;

    virtual DWORD JobId() const = 0;
    virtual DWORD StartPage() = 0;
    // Takes all count bytes or fails; a failure sticks to the document.
    virtual DWORD Write(const BYTE* bytes, DWORD count) = 0;
    virtual DWORD EndPage() = 0;
    // Stores what is buffered and hands the job to the printer. Called once.
    virtual DWORD End() = 0;
};

class SpoolerBackend
{
public:
    virtual ~SpoolerBackend() = default;

    // Printers of the kinds named by PRINTER_ENUM_LOCAL, _CONNECTIONS,
    // _DEFAULT and _SHARED, local printers first.
    virtual DWORD ListPrinters(DWORD flags, const PrinterRecordSink& sink) = 0;
    // Finds a printer by name (case does not matter) and checks that the
    // access asked for is granted and the data type (when not null) known.
    virtual DWORD OpenPrinter(const char* name, ACCESS_MASK access, const char* datatype,
                              SpoolerPrinterId& printer) = 0;
    virtual DWORD GetPrinter(SpoolerPrinterId printer, const PrinterRecordSink& sink) = 0;
    // PRINTER_CONTROL_* commands; status is the value of _SET_STATUS.
    virtual DWORD ControlPrinter(SpoolerPrinterId printer, DWORD command, DWORD status) = 0;
    // The attributes of a level 2 record, of which only
    // PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS changes: while it is set the
    // printer's finished jobs stay in its queue (JOB_STATUS_RETAINED).
    virtual DWORD SetPrinterAttributes(SpoolerPrinterId printer, DWORD attributes) = 0;
    virtual DWORD AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& printer) = 0;
    virtual DWORD DeletePrinter(SpoolerPrinterId printer) = 0;
    virtual DWORD AddConnection(const char* name) = 0;
    virtual DWORD DeleteConnection(const char* name) = 0;

    // Jobs first to first + count - 1 of the queue, in queue order.
    virtual DWORD ListJobs(SpoolerPrinterId printer, DWORD first, DWORD count, const JobRecordSink& sink) = 0;
    // The same jobs packed into the caller's buffer. This one lists them and
    // copies the list; a back-end that reads its queue row by row packs the
    // rows as they come instead, so that the listing is never held twice.
    virtual DWORD PackJobs(SpoolerPrinterId printer, DWORD first, DWORD count, const RecordTarget& target)
    {
        return ListJobs(printer, first, count, [&target](const JOB_INFO_2A* records, size_t listed) {
            return CopyRecords(target.Layout, records, listed, target.Buffer, target.Size, target.Needed,
                               target.Returned);
        });
    }
    virtual DWORD GetJob(SpoolerPrinterId printer, DWORD jobId, const JobRecordSink& sink) = 0;
    // JOB_CONTROL_* commands, with the caller's right to them checked.
    virtual DWORD ControlJob(SpoolerPrinterId printer, DWORD jobId, DWORD command, const SpoolerCaller& caller) = 0;
    // A job's priority, 1 (lowest) to 99, with the same rights as a job
    // command; a higher priority prints first among the waiting jobs.
    virtual DWORD SetJobPriority(SpoolerPrinterId printer, DWORD jobId, DWORD priority, const SpoolerCaller& caller) = 0;
    virtual DWORD StartDocument(SpoolerPrinterId printer, const SpoolerDocumentRequest& request,
                                std::unique_ptr<SpoolerDocument>& document) = 0;

    virtual DWORD ListDrivers(const NameListSink& sink) = 0;
    virtual DWORD ListPrintProcessors(const NameListSink& sink) = 0;
    // The default printer's name and port; ERROR_FILE_NOT_FOUND when there
    // is none.
    virtual DWORD GetDefaultPrinter(std::string& name, std::string& port) = 0;
    // Makes the printer of that name (case does not matter) the default.
    virtual DWORD SetDefaultPrinter(const char* name) = 0;
};

// The back-end the winspool calls go to.
SpoolerBackend& ActiveSpooler();

// An answer given the way a BOOL call of the Win32 API gives it: TRUE for
// ERROR_SUCCESS, otherwise FALSE with the error as the last error.
inline BOOL FinishCall(DWORD error)
{
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// The same for the whole work of a call, run here so that no exception
// leaves the call: one that reaches it becomes the call's error
// (ERROR_NOT_ENOUGH_MEMORY when memory ran out).
template <class Work>
BOOL GuardedCall(Work work)
{
    DWORD error = ERROR_SUCCESS;
    try {
        error = work();
    } catch (...) {
        error = CurrentExceptionError();
    }
    return FinishCall(error);
}

// The embedded spooler, the default back-end.
SpoolerBackend& EmbeddedSpoolerBackend();

// The user and machine a new job is recorded for: the account the process
// runs as (or the name a test set) and "\\" followed by the host name.
// Exported for the back-end modules (SpoolerModule.h).
PLATFORM_EXPORT std::string SpoolerUserName();
PLATFORM_EXPORT std::string SpoolerMachineName();

#endif // !_WIN32
