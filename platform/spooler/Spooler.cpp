// The winspool calls of the Linux layer.
//
// Each call checks what Windows checks before the print system is asked
// (handle, level, pointers, the rights the handle was opened with), passes
// one request to the active back-end (SpoolerBackend.h) and hands the
// answer back the Win32 way: records packed into the caller's buffer, the
// result as TRUE/FALSE (or a job id, or a handle) and the error in the last
// error. Handles, armed failures and short writes live here, so they work
// the same whatever back-end serves the calls.

#include "kernel/ErrorDetail.h"
#include "kernel/FaultSites.h"
#include "SpoolerBackend.h"
#include "SpoolerControl.h"
#include "SpoolerFaults.h"
#include "SpoolerRecordPacker.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// --- Records as the caller receives them -------------------------------------

const size_t PrinterTextOffsets[] = {
    offsetof(PRINTER_INFO_2A, pServerName),     offsetof(PRINTER_INFO_2A, pPrinterName),
    offsetof(PRINTER_INFO_2A, pShareName),      offsetof(PRINTER_INFO_2A, pPortName),
    offsetof(PRINTER_INFO_2A, pDriverName),     offsetof(PRINTER_INFO_2A, pComment),
    offsetof(PRINTER_INFO_2A, pLocation),       offsetof(PRINTER_INFO_2A, pSepFile),
    offsetof(PRINTER_INFO_2A, pPrintProcessor), offsetof(PRINTER_INFO_2A, pDatatype),
    offsetof(PRINTER_INFO_2A, pParameters),
};
const RecordLayout PrinterLayout = {sizeof(PRINTER_INFO_2A), PrinterTextOffsets, std::size(PrinterTextOffsets)};

const size_t JobTextOffsets[] = {
    offsetof(JOB_INFO_2A, pPrinterName), offsetof(JOB_INFO_2A, pMachineName),
    offsetof(JOB_INFO_2A, pUserName),    offsetof(JOB_INFO_2A, pDocument),
    offsetof(JOB_INFO_2A, pNotifyName),  offsetof(JOB_INFO_2A, pDatatype),
    offsetof(JOB_INFO_2A, pPrintProcessor), offsetof(JOB_INFO_2A, pParameters),
    offsetof(JOB_INFO_2A, pDriverName),  offsetof(JOB_INFO_2A, pStatus),
};
const RecordLayout JobLayout = {sizeof(JOB_INFO_2A), JobTextOffsets, std::size(JobTextOffsets)};

const size_t JobSummaryTextOffsets[] = {
    offsetof(JOB_INFO_1A, pPrinterName), offsetof(JOB_INFO_1A, pMachineName), offsetof(JOB_INFO_1A, pUserName),
    offsetof(JOB_INFO_1A, pDocument),    offsetof(JOB_INFO_1A, pDatatype),    offsetof(JOB_INFO_1A, pStatus),
};
const RecordLayout JobSummaryLayout = {sizeof(JOB_INFO_1A), JobSummaryTextOffsets, std::size(JobSummaryTextOffsets)};

// A job's level-1 record: the part of its level-2 one that level 1 has,
// texts pointing where the level-2 record's do.
JOB_INFO_1A JobSummary(const JOB_INFO_2A& job)
{
    JOB_INFO_1A summary = {};
    summary.JobId = job.JobId;
    summary.pPrinterName = job.pPrinterName;
    summary.pMachineName = job.pMachineName;
    summary.pUserName = job.pUserName;
    summary.pDocument = job.pDocument;
    summary.pDatatype = job.pDatatype;
    summary.pStatus = job.pStatus;
    summary.Status = job.Status;
    summary.Priority = job.Priority;
    summary.Position = job.Position;
    summary.TotalPages = job.TotalPages;
    summary.PagesPrinted = job.PagesPrinted;
    summary.Submitted = job.Submitted;
    return summary;
}

// DRIVER_INFO_1A and PRINTPROCESSOR_INFO_1A are both one name pointer.
const size_t NameTextOffsets[] = {0};
const RecordLayout NameLayout = {sizeof(DRIVER_INFO_1A), NameTextOffsets, 1};
static_assert(sizeof(DRIVER_INFO_1A) == sizeof(PRINTPROCESSOR_INFO_1A), "level-1 name records");

// Generic rights as the spooler maps them onto printer rights.
constexpr ACCESS_MASK GenericAll = 0x10000000;
constexpr ACCESS_MASK GenericExecute = 0x20000000;
constexpr ACCESS_MASK GenericWrite = 0x40000000;
constexpr ACCESS_MASK GenericRead = 0x80000000;

// --- Handles -----------------------------------------------------------------

// What a printer handle stands for.
struct PrinterHandle
{
    SpoolerPrinterId Printer = 0;
    SpoolerBackend* Backend = nullptr;          // the one that opened it, whatever is chosen since
    bool Server = false;                        // the local print server's (no printer)
    ACCESS_MASK Access = 0;
    std::string Datatype;                       // from the defaults; empty: none
    std::unique_ptr<SpoolerDocument> Document;  // the document being spooled
};

// Handles live in slots of a table that only grows: a slot, once made, is
// never freed, so any handle value, open, closed or made up, can be looked
// up without the global lock and without touching freed memory. A handle
// value is its slot's index and the slot's generation, which changes at
// every open, so a closed handle stays invalid after its slot is reused:
//   bits 0-1 zero, 2-19 the index, 20-30 the generation (never 0), 31 zero.
// The value is never null, never INVALID_HANDLE_VALUE and never negative.
constexpr unsigned HandleIndexBits = 18;
constexpr unsigned HandleGenerationBits = 11;
constexpr uintptr_t HandleIndexMask = (uintptr_t(1) << HandleIndexBits) - 1;
constexpr uintptr_t HandleGenerationMask = (uintptr_t(1) << HandleGenerationBits) - 1;
constexpr unsigned HandleChunkBits = 10;   // slots made at a time
constexpr size_t HandleChunkSize = size_t(1) << HandleChunkBits;
constexpr size_t HandleChunks = (HandleIndexMask + 1) >> HandleChunkBits;
// A closed slot is reused only once this many are free, first closed first
// reused, so a stale handle matches a new one only after hundreds of
// thousands of opens.
constexpr size_t HandleReuseAfter = 256;

// One slot; its own cache line, so threads working on distinct handles do
// not share one.
struct alignas(64) HandleSlot
{
    // Held by whoever uses the handle in this slot: one call at a time per
    // handle, and a close waits for the call that is in it.
    std::atomic<bool> Busy{false};
    // Written under the slot lock and the global lock; read under either.
    uintptr_t Generation = 0;   // of the handle open here (or last open)
    bool Open = false;
    PrinterHandle Handle;
};

// The slot table: chunks of slots made under the global lock, published
// with release and read with acquire by lookups that do not take it. They
// are never freed, as a thread may be in a call while the process ends.
std::atomic<HandleSlot*> g_slotChunks[HandleChunks];

// One lock for the handle table and every call but WritePrinter: those
// calls are short or go to the back-end, which serialises them anyway.
// Lock order: the global lock, then a slot lock.
std::mutex g_mutex;
size_t g_slotsMade = 0;             // slots in the table
std::deque<uint32_t> g_freeSlots;   // closed slots, in the order they were closed
DWORD g_openHandles = 0;

// Armed failures: a flag read without a lock by every call, the rest under
// the fault lock. Arming and calling in one thread need no more; a test
// that arms in one thread for another orders the two itself.
std::atomic<bool> g_failArmed{false};
std::mutex g_faultMutex;
std::string g_failFunction;  // empty: any call counts
DWORD g_failCountdown = 0;   // 0: disarmed
DWORD g_failError = 0;

std::atomic<DWORD> g_shortWriteLimit{0};

// The job the last StartDocPrinterA of this process started.
std::atomic<DWORD> g_lastStartedJob{0};

// Room for a Windows account name (256 characters) and its zero.
constexpr DWORD UserNameBufferSize = 257;

// The armed failure's countdown for one call (the slow half of
// SpoolerInjectedFailure, once something is armed).
__attribute__((noinline)) DWORD CountArmedFailure(const char* function)
{
    std::lock_guard<std::mutex> guard(g_faultMutex);
    if (g_failCountdown == 0)
        return ERROR_SUCCESS;
    if (!g_failFunction.empty() && g_failFunction != function)
        return ERROR_SUCCESS;
    if (--g_failCountdown != 0)
        return ERROR_SUCCESS;
    g_failArmed.store(false, std::memory_order_relaxed);
    return g_failError;
}

// ERROR_SUCCESS, or the armed error this call must fail with: one relaxed
// load while nothing is armed.
inline DWORD InjectedFailure(const char* function)
{
    if (const DWORD site = SiteFailure(PLATFORM_SITE_SPOOLER, function))
        return site;
    if (__builtin_expect(!g_failArmed.load(std::memory_order_relaxed), 1))
        return ERROR_SUCCESS;
    return CountArmedFailure(function);
}

// Use of the handle behind a HANDLE value for the length of a call: the
// slot's lock is held from the lookup to the end of the use. Empty (and
// nothing held) when the value is not an open printer handle; a handle on
// the print server counts only where serverToo says so (ClosePrinter), as
// it has no printer for the other calls to work on.
class HandleUse
{
public:
    explicit HandleUse(HANDLE value, bool serverToo = false)
    {
        const uintptr_t bits = reinterpret_cast<uintptr_t>(value);
        const uintptr_t index = (bits >> 2) & HandleIndexMask;
        const uintptr_t generation = bits >> (2 + HandleIndexBits);
        if ((bits & 3) != 0 || generation == 0 || generation > HandleGenerationMask)
            return;
        HandleSlot* chunk = g_slotChunks[index >> HandleChunkBits].load(std::memory_order_acquire);
        if (chunk == nullptr)
            return;
        HandleSlot& slot = chunk[index & (HandleChunkSize - 1)];
        Lock(slot);
        if (!slot.Open || slot.Generation != generation || (slot.Handle.Server && !serverToo)) {
            slot.Busy.store(false, std::memory_order_release);
            return;
        }
        m_slot = &slot;
        m_index = static_cast<uint32_t>(index);
    }
    ~HandleUse()
    {
        if (m_slot)
            m_slot->Busy.store(false, std::memory_order_release);
    }
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;

    explicit operator bool() const { return m_slot != nullptr; }
    PrinterHandle* operator->() const { return &m_slot->Handle; }
    HandleSlot& Slot() const { return *m_slot; }
    uint32_t Index() const { return m_index; }

    // Takes a slot's lock. Two calls on one handle at once are rare (and a
    // caller's race), so waiting gives the processor away rather than spin.
    static void Lock(HandleSlot& slot)
    {
        while (slot.Busy.exchange(true, std::memory_order_acquire))
            while (slot.Busy.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }

private:
    HandleSlot* m_slot = nullptr;
    uint32_t m_index = 0;
};

// Whether another handle can be opened (under the global lock).
bool HandleRoomLeft()
{
    return !g_freeSlots.empty() || g_slotsMade <= HandleIndexMask;
}

// A new handle on a printer (or the print server), counted among the open
// ones (under the global lock); null when the table is full.
HANDLE OpenHandle(SpoolerBackend& backend, SpoolerPrinterId printer, ACCESS_MASK access, const char* datatype,
                  bool server = false)
{
    uint32_t index = 0;
    if (!g_freeSlots.empty() && (g_freeSlots.size() > HandleReuseAfter || g_slotsMade > HandleIndexMask)) {
        index = g_freeSlots.front();
        g_freeSlots.pop_front();
    } else if (g_slotsMade <= HandleIndexMask) {
        index = static_cast<uint32_t>(g_slotsMade);
        std::atomic<HandleSlot*>& chunk = g_slotChunks[index >> HandleChunkBits];
        if (chunk.load(std::memory_order_relaxed) == nullptr)
            chunk.store(new HandleSlot[HandleChunkSize], std::memory_order_release);
        ++g_slotsMade;
    } else {
        return nullptr;
    }
    HandleSlot& slot =
        g_slotChunks[index >> HandleChunkBits].load(std::memory_order_relaxed)[index & (HandleChunkSize - 1)];
    HandleUse::Lock(slot);
    slot.Generation = slot.Generation % HandleGenerationMask + 1;
    slot.Open = true;
    slot.Handle.Printer = printer;
    slot.Handle.Backend = &backend;
    slot.Handle.Server = server;
    slot.Handle.Access = access;
    slot.Handle.Datatype = datatype ? datatype : "";
    const uintptr_t value = ((slot.Generation << HandleIndexBits) | index) << 2;
    slot.Busy.store(false, std::memory_order_release);
    ++g_openHandles;
    return reinterpret_cast<HANDLE>(value);
}

// Forgets an open handle (under the global lock and its slot's lock): its
// slot is free once the use ends. The document it had open is the
// caller's to end.
std::unique_ptr<SpoolerDocument> ForgetHandle(HandleUse& use)
{
    HandleSlot& slot = use.Slot();
    std::unique_ptr<SpoolerDocument> document = std::move(slot.Handle.Document);
    slot.Open = false;
    slot.Handle.Datatype = std::string();
    g_freeSlots.push_back(use.Index());
    --g_openHandles;
    return document;
}

// Maps the rights asked for onto the printer rights a handle carries: no
// rights means use, generic rights become their printer equivalents.
ACCESS_MASK MapAccess(ACCESS_MASK desired)
{
    if (desired == 0)
        return PRINTER_ACCESS_USE;
    ACCESS_MASK mapped = desired & ~(GenericAll | GenericExecute | GenericWrite | GenericRead | SYNCHRONIZE);
    if (desired & GenericAll)
        mapped |= PRINTER_ALL_ACCESS;
    if (desired & (GenericRead | GenericWrite | GenericExecute))
        mapped |= READ_CONTROL | PRINTER_ACCESS_USE;
    return mapped;
}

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

// The common checks of a call that fills a caller's buffer.
DWORD CheckOutputBuffer(LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (needed == nullptr)
        return RPC_X_NULL_REF_POINTER;
    if (buffer == nullptr && size != 0)
        return ERROR_INVALID_USER_BUFFER;
    return ERROR_SUCCESS;
}

// The same for a call that lists records, which also counts them in
// returned: that is set to 0 first, so that it is 0 whenever the call fails
// after these checks.
DWORD CheckListBuffer(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (DWORD error = CheckOutputBuffer(buffer, size, needed))
        return error;
    if (returned == nullptr)
        return RPC_X_NULL_REF_POINTER;
    *returned = 0;
    return ERROR_SUCCESS;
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

// A record sink (SpoolerBackend.h) that copies the records the back-end
// hands over into the caller's buffer, the Win32 way (CopyRecords);
// returned may be null for the Get calls.
auto CopyToCaller(const RecordLayout& layout, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    return [&layout, buffer, size, needed, returned](const auto* records, size_t count) {
        return CopyRecords(layout, records, count, buffer, size, needed, returned);
    };
}

// The job sink of a Get or Enum call at level 1 or 2: level 1 hands over
// each job's summary (JobSummary) instead of its level-2 record.
JobRecordSink CopyJobsToCaller(DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (level == 2)
        return CopyToCaller(JobLayout, buffer, size, needed, returned);
    return [buffer, size, needed, returned](const JOB_INFO_2A* records, size_t count) {
        std::vector<JOB_INFO_1A> summaries;
        summaries.reserve(count);
        for (size_t index = 0; index < count; ++index)
            summaries.push_back(JobSummary(records[index]));
        return CopyRecords(JobSummaryLayout, summaries.data(), count, buffer, size, needed, returned);
    };
}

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

// The range of a job's priority, as Windows has it.
constexpr DWORD LowestJobPriority = 1;
constexpr DWORD HighestJobPriority = 99;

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

} // namespace

// --- Shared with the other spooler files ---------------------------------------

DWORD SpoolerInjectedFailure(const char* function)
{
    return InjectedFailure(function);
}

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

// --- winspool ------------------------------------------------------------------

// Every call: a detail of an earlier failure forgotten, the armed failure
// first, then the work under the one lock.
#define SPOOLER_CALL(name)                                 \
    ClearErrorDetail();                                    \
    if (DWORD injected = InjectedFailure(name)) {          \
        SetLastError(injected);                            \
        return 0;                                          \
    }                                                      \
    std::lock_guard<std::mutex> guard(g_mutex)

WINBASEAPI BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size,
                                     LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumPrintersA");
    return GuardedCall([&] { return EnumPrinters(flags, name, level, buffer, size, needed, returned); });
}

WINBASEAPI BOOL WINAPI OpenPrinterA(LPSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA defaults)
{
    SPOOLER_CALL("OpenPrinterA");
    return GuardedCall([&] { return OpenPrinter(name, printer, defaults); });
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE printer)
{
    SPOOLER_CALL("ClosePrinter");
    return GuardedCall([&] { return ClosePrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    SPOOLER_CALL("GetPrinterA");
    return GuardedCall([&] { return GetPrinter(printer, level, buffer, size, needed); });
}

WINBASEAPI BOOL WINAPI SetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command)
{
    SPOOLER_CALL("SetPrinterA");
    return GuardedCall([&] { return SetPrinter(printer, level, buffer, command); });
}

WINBASEAPI BOOL WINAPI EnumJobsA(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer,
                                 DWORD size, LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumJobsA");
    return GuardedCall([&] { return EnumJobs(printer, firstJob, count, level, buffer, size, needed, returned); });
}

WINBASEAPI BOOL WINAPI GetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size,
                               LPDWORD needed)
{
    SPOOLER_CALL("GetJobA");
    return GuardedCall([&] { return GetJob(printer, jobId, level, buffer, size, needed); });
}

WINBASEAPI BOOL WINAPI SetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command)
{
    SPOOLER_CALL("SetJobA");
    return GuardedCall([&] { return SetJob(printer, jobId, level, buffer, command); });
}

WINBASEAPI DWORD WINAPI StartDocPrinterA(HANDLE printer, DWORD level, LPBYTE docInfo)
{
    SPOOLER_CALL("StartDocPrinterA");
    DWORD jobId = 0;
    return GuardedCall([&] { return StartDocPrinter(printer, level, docInfo, jobId); }) ? jobId : 0;
}

WINBASEAPI DWORD WINAPI PlatformSpoolerLastStartedJob(void)
{
    return g_lastStartedJob.load(std::memory_order_relaxed);
}

WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE printer)
{
    SPOOLER_CALL("StartPagePrinter");
    return GuardedCall([&] { return PageCall(printer, true); });
}

WINBASEAPI BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    // No global lock: see WritePrinterCall.
    if (DWORD injected = InjectedFailure("WritePrinter")) {
        SetLastError(injected);
        return FALSE;
    }
    return GuardedCall([&] { return WritePrinterCall(printer, buffer, count, written); });
}

WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE printer)
{
    SPOOLER_CALL("EndPagePrinter");
    return GuardedCall([&] { return PageCall(printer, false); });
}

WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE printer)
{
    SPOOLER_CALL("EndDocPrinter");
    return GuardedCall([&] { return EndDocPrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE printer)
{
    SPOOLER_CALL("AbortPrinter");
    return GuardedCall([&] { return AbortPrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI EnumPrintProcessorsA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                            DWORD size, LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumPrintProcessorsA");
    return GuardedCall([&] { return EnumNames(server, environment, level, buffer, size, needed, returned, false); });
}

WINBASEAPI BOOL WINAPI EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                           DWORD size, LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumPrinterDriversA");
    return GuardedCall([&] { return EnumNames(server, environment, level, buffer, size, needed, returned, true); });
}

WINBASEAPI HANDLE WINAPI AddPrinterA(LPSTR server, DWORD level, LPBYTE printer)
{
    SPOOLER_CALL("AddPrinterA");
    HANDLE handle = nullptr;
    return GuardedCall([&] { return AddPrinter(server, level, printer, handle); }) ? handle : nullptr;
}

// PrinterProperties: no driver here has a property sheet, so there is
// nothing to show. Windows answers a driver without one as a sheet that
// could not be shown: FALSE, and here ERROR_NOT_SUPPORTED (see Spooler.md).
WINBASEAPI BOOL WINAPI PrinterProperties(HWND window, HANDLE printer)
{
    SPOOLER_CALL("PrinterProperties");
    return GuardedCall([&] { return HandleUse(printer) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE; });
}

WINBASEAPI BOOL WINAPI AddPrinterConnectionA(LPSTR name)
{
    SPOOLER_CALL("AddPrinterConnectionA");
    return GuardedCall([&] { return name ? ActiveSpooler().AddConnection(name) : ERROR_INVALID_PRINTER_NAME; });
}

WINBASEAPI BOOL WINAPI SetDefaultPrinterA(LPCSTR name)
{
    SPOOLER_CALL("SetDefaultPrinterA");
    return FinishCall(name && name[0] ? ActiveSpooler().SetDefaultPrinter(name) : ERROR_INVALID_PRINTER_NAME);
}

WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE printer)
{
    SPOOLER_CALL("DeletePrinter");
    return GuardedCall([&] { return DeletePrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI DeletePrinterConnectionA(LPSTR name)
{
    SPOOLER_CALL("DeletePrinterConnectionA");
    return GuardedCall([&] { return name ? ActiveSpooler().DeleteConnection(name) : ERROR_INVALID_PRINTER_NAME; });
}

// --- Controls --------------------------------------------------------------------

WINBASEAPI DWORD WINAPI PlatformOpenPrinterHandles(void)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_openHandles;
}

WINBASEAPI void WINAPI PlatformSpoolerFailCall(LPCSTR function, DWORD nth, DWORD error)
{
    std::lock_guard<std::mutex> guard(g_faultMutex);
    g_failFunction = function ? function : "";
    g_failCountdown = nth;
    g_failError = error;
    g_failArmed.store(nth != 0, std::memory_order_relaxed);
}

WINBASEAPI void WINAPI PlatformSpoolerSetShortWrites(DWORD maxBytes)
{
    g_shortWriteLimit.store(maxBytes);
}

