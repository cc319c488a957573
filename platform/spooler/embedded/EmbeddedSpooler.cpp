// The embedded spooler: the default print system behind the winspool calls
// on Linux, a spooler of its own rather than a stand-in answering canned
// values.
//
// Its state lives in a job store (SpoolerStore.h) that every process using
// the spooler shares; each request is one transaction of it: take the
// store's write lock, read the state if another process changed it, mark
// the jobs whose writer is gone, bring every printer's device up to the
// platform clock (SpoolerDrain.h), do the request, and commit the rows it
// changed. Documents are files of the exact bytes written, kept after
// printing; a process writing one holds an flock on it, so the others can
// tell a document still being written from one abandoned.
//
// Costs: a request that changes nothing reads nothing unless another
// process wrote in between, and a change writes only its own rows; jobs
// and printers are found through indexes, and only printers whose running
// job is due are looked at, so neither listing N printers with N opens nor
// adding the Nth job costs more than linearly. Writes of a document go
// through a 256 KB buffer and reach the store only at page and document
// ends.

#include "SpoolerDrain.h"
#include "SpoolerFiles.h"
#include "SpoolerState.h"
#include "SpoolerStateText.h"
#include "SpoolerStore.h"
#include "spooler/SpoolerBackend.h"
#include "spooler/SpoolerControl.h"
#include "spooler/SpoolerNetwork.h"
#include "spooler/SpoolerText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const BuiltInDrivers[] = {"Generic / Text Only", "Generic PCL Laser", "Generic PostScript Printer"};
const char* const BuiltInPrintProcessors[] = {"WinPrint", "Passthrough"};
const char* const BuiltInPorts[] = {"COM1:", "COM2:", "COM3:", "COM4:", "FILE:", "LPT1:", "LPT2:", "LPT3:"};
const char* const KnownDatatypes[] = {"RAW", "RAW [FF appended]", "RAW [FF auto]", "TEXT", "NT EMF 1.008"};

// Bytes a document collects before they go to its file: large enough that
// a document of small writes costs a write(2) per 256 KB, small enough to
// stay in the processor's cache between the copy in and the copy out.
constexpr size_t DocumentBufferSize = 256 * 1024;

// The most a document can hold: a job's size is a DWORD.
constexpr uint64_t DocumentSizeLimit = 0xFFFFFFFFu;

uint64_t ClockNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

SYSTEMTIME SystemTimeOf(uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME result = {};
    FileTimeToSystemTime(&time, &result);
    return result;
}

bool IsEmptyTime(const SYSTEMTIME& time)
{
    static const SYSTEMTIME zero = {};
    return std::memcmp(&time, &zero, sizeof time) == 0;
}

bool InList(const char* name, const char* const* names, size_t count)
{
    for (size_t index = 0; index < count; ++index)
        if (SameName(name, names[index]))
            return true;
    return false;
}

bool IsKnownDatatype(const char* datatype)
{
    return InList(datatype, KnownDatatypes, std::size(KnownDatatypes));
}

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

// "\\server\share", both parts present and without further backslashes.
bool SplitConnectionName(const std::string& name, std::string& server, std::string& share)
{
    if (name.size() < 5 || name[0] != '\\' || name[1] != '\\')
        return false;
    size_t slash = name.find('\\', 2);
    if (slash == std::string::npos || slash == 2 || slash + 1 == name.size())
        return false;
    if (name.find('\\', slash + 1) != std::string::npos)
        return false;
    server = name.substr(0, slash);
    share = name.substr(slash + 1);
    return true;
}

class EmbeddedSpooler;

// Pieces up to this size are copied inline by CopyPiece.
constexpr DWORD SmallPiece = 256;

// CopyLarge - memcpy, out of line, so that the path of small pieces needs
// no call through the procedure linkage table (and no set-up for one).
__attribute__((noinline)) void CopyLarge(BYTE* target, const BYTE* bytes, DWORD count)
{
    std::memcpy(target, bytes, count);
}

// CopyPiece - copies one written piece into the document buffer. Most
// pieces are a line end or a line of text, for which the library's memcpy,
// with its dispatch on size and alignment, costs more than the copy: up to
// SmallPiece bytes go in 8-byte moves, the last 8 (or 4) moved once more,
// overlapping, so that nothing beyond the piece is read. The empty asm
// keeps the compiler from turning the loop back into a call of memcpy.
inline void CopyPiece(BYTE* target, const BYTE* bytes, DWORD count)
{
    if (count < 4) {
        if (count > 0) {
            target[0] = bytes[0];
            target[count / 2] = bytes[count / 2];
            target[count - 1] = bytes[count - 1];
        }
    } else if (count <= 8) {
        std::memcpy(target, bytes, 4);
        std::memcpy(target + count - 4, bytes + count - 4, 4);
    } else if (count <= SmallPiece) {
        const BYTE* const lastBytes = bytes + count - 8;
        BYTE* const lastTarget = target + count - 8;
        for (; bytes < lastBytes; bytes += 8, target += 8) {
            __asm__("" : "+r"(target));
            std::memcpy(target, bytes, 8);
        }
        std::memcpy(lastTarget, lastBytes, 8);
    } else {
        CopyLarge(target, bytes, count);
    }
}

// A document being spooled into jobs/<id>.prn.
class EmbeddedDocument final : public SpoolerDocument
{
public:
    EmbeddedDocument(EmbeddedSpooler& spooler, SpoolerPrinterId printer, DWORD jobId, FileDescriptor file)
        : m_spooler(spooler), m_printer(printer), m_jobId(jobId), m_file(std::move(file)),
          m_buffer(new BYTE[DocumentBufferSize])
    {
    }
    ~EmbeddedDocument() override;

    DWORD JobId() const override { return m_jobId; }
    DWORD StartPage() override { return m_error; }

    // The path of every piece: a copy into the buffer while it has room
    // (m_room is 0 once the document failed, so a failure sticks).
    DWORD Write(const BYTE* bytes, DWORD count) override
    {
        if (__builtin_expect(count < m_room, 1)) {
            BYTE* target = m_buffer.get() + m_used;
            m_used += count;
            m_room -= count;
            CopyPiece(target, bytes, count);
            return ERROR_SUCCESS;
        }
        return WriteBeyondRoom(bytes, count);
    }

    DWORD EndPage() override;
    DWORD End() override;

private:
    DWORD WriteBeyondRoom(const BYTE* bytes, DWORD count);
    DWORD Flush();
    void UpdateRoom()
    {
        const uint64_t left = DocumentSizeLimit - m_stored - m_used;
        m_room = m_error ? 0 : static_cast<size_t>(std::min<uint64_t>(DocumentBufferSize - m_used, left));
    }
    DWORD Fail(DWORD error)
    {
        m_error = error;
        m_room = 0;
        return error;
    }

    EmbeddedSpooler& m_spooler;
    SpoolerPrinterId m_printer;
    DWORD m_jobId;
    FileDescriptor m_file;
    std::unique_ptr<BYTE[]> m_buffer;   // DocumentBufferSize bytes
    size_t m_used = 0;                  // bytes in the buffer
    size_t m_room = DocumentBufferSize; // bytes the buffer takes before a flush or the size limit
    uint64_t m_stored = 0;              // bytes in the file
    DWORD m_pages = 0;
    DWORD m_error = ERROR_SUCCESS;      // once a write failed, the document stays failed
};

class EmbeddedSpooler final : public SpoolerBackend
{
public:
    // --- SpoolerBackend ---

    DWORD ListPrinters(DWORD flags, const PrinterRecordSink& sink) override
    {
        return Transact([&] {
            std::vector<PRINTER_INFO_2A> records;
            auto add = [&](const SpoolPrinter& printer) {
                if (!(flags & PRINTER_ENUM_SHARED) || (printer.Attributes & PRINTER_ATTRIBUTE_SHARED))
                    records.push_back(PrinterRecord(printer));
            };
            if (flags & PRINTER_ENUM_DEFAULT) {
                if (const SpoolPrinter* printer = DefaultPrinter())
                    add(*printer);
            } else {
                records.reserve(m_state.Printers.size());
                if (flags & PRINTER_ENUM_LOCAL)
                    for (const SpoolPrinter& printer : m_state.Printers)
                        if (!printer.Connection)
                            add(printer);
                if (flags & PRINTER_ENUM_CONNECTIONS)
                    for (const SpoolPrinter& printer : m_state.Printers)
                        if (printer.Connection)
                            add(printer);
            }
            return sink(records.data(), records.size());
        });
    }

    DWORD OpenPrinter(const char* name, ACCESS_MASK access, const char* datatype, SpoolerPrinterId& id) override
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

    DWORD GetPrinter(SpoolerPrinterId id, const PrinterRecordSink& sink) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            PRINTER_INFO_2A record = PrinterRecord(*printer);
            return sink(&record, 1);
        });
    }

    DWORD ControlPrinter(SpoolerPrinterId id, DWORD command, DWORD status) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            switch (command) {
            case PRINTER_CONTROL_PAUSE:
                printer->Status |= PRINTER_STATUS_PAUSED;
                break;
            case PRINTER_CONTROL_RESUME:
                printer->Status &= ~PRINTER_STATUS_PAUSED;
                break;
            case PRINTER_CONTROL_PURGE:
                for (const SpoolJob& job : printer->Jobs)
                    DiscardDocument(job.Id);
                printer->Jobs.clear();
                m_store.RemoveJobsOf(printer->Id);
                break;
            case PRINTER_CONTROL_SET_STATUS:
                printer->Status = status | (printer->Status & PRINTER_STATUS_PENDING_DELETION);
                break;
            default:
                return ERROR_INVALID_PRINTER_COMMAND;
            }
            Touch(*printer);
            return ERROR_SUCCESS;
        });
    }

    DWORD AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& id) override
    {
        return Transact([&]() -> DWORD {
            const char* name = info.pPrinterName;
            if (!name || !name[0] || std::strpbrk(name, ",\\"))
                return ERROR_INVALID_PRINTER_NAME;
            if (FindPrinterByName(name))
                return ERROR_PRINTER_ALREADY_EXISTS;
            if (!KnownPorts(info.pPortName))
                return ERROR_UNKNOWN_PORT;
            if (!info.pDriverName || !IsInstalled(info.pDriverName, m_state.Drivers, BuiltInDrivers))
                return ERROR_UNKNOWN_PRINTER_DRIVER;
            if (!info.pPrintProcessor ||
                !IsInstalled(info.pPrintProcessor, m_state.PrintProcessors, BuiltInPrintProcessors))
                return ERROR_UNKNOWN_PRINTPROCESSOR;
            if (info.pDatatype && info.pDatatype[0] && !IsKnownDatatype(info.pDatatype))
                return ERROR_INVALID_DATATYPE;

            SpoolPrinter printer;
            TakePrinterRecord(printer, info);
            printer.ServerName.reset();
            if (!printer.Datatype || printer.Datatype->empty())
                printer.Datatype = "RAW";
            printer.Attributes = (info.Attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
            printer.Status = 0;
            id = InsertPrinter(std::move(printer));
            return ERROR_SUCCESS;
        });
    }

    DWORD DeletePrinter(SpoolerPrinterId id) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            // A printer with jobs goes when its queue is empty, as the jobs
            // already given to it are still printed.
            printer->Status |= PRINTER_STATUS_PENDING_DELETION;
            Touch(*printer);
            return ERROR_SUCCESS;
        });
    }

    DWORD AddConnection(const char* name) override
    {
        return Transact([&]() -> DWORD {
            std::string server, share;
            if (!SplitConnectionName(name, server, share))
                return ERROR_INVALID_PRINTER_NAME;
            if (SpoolPrinter* existing = FindPrinterByName(name))
                return existing->Connection ? ERROR_SUCCESS : ERROR_PRINTER_ALREADY_EXISTS;
            std::string spelled, comment;
            if (!FindNetworkPrintShare(m_state.Network, name, spelled, comment))
                return ERROR_INVALID_PRINTER_NAME;
            SplitConnectionName(spelled, server, share);

            SpoolPrinter printer;
            printer.ServerName = server;
            printer.PrinterName = spelled;
            printer.ShareName = share;
            printer.PortName = spelled;
            printer.DriverName = FirstInstalled(m_state.Drivers, BuiltInDrivers);
            printer.Comment = comment;
            printer.PrintProcessor = FirstInstalled(m_state.PrintProcessors, BuiltInPrintProcessors);
            printer.Datatype = "RAW";
            printer.Attributes = PRINTER_ATTRIBUTE_NETWORK;
            printer.Priority = 1;
            printer.Connection = true;
            InsertPrinter(std::move(printer));
            return ERROR_SUCCESS;
        });
    }

    DWORD DeleteConnection(const char* name) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinterByName(name);
            if (!printer || !printer->Connection)
                return ERROR_INVALID_PRINTER_NAME;
            // The queue of a connection is the server's; what this machine
            // had spooled for it goes with the connection.
            RemovePrinter(printer->Id);
            return ERROR_SUCCESS;
        });
    }

    DWORD ListJobs(SpoolerPrinterId id, DWORD first, DWORD count, const JobRecordSink& sink) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            size_t size = printer->Jobs.size();
            size_t begin = first < size ? first : size;
            size_t end = count < size - begin ? begin + count : size;
            std::vector<JOB_INFO_2A> records;
            records.reserve(end - begin);
            for (size_t index = begin; index < end; ++index)
                records.push_back(JobRecord(*printer, index));
            return sink(records.data(), records.size());
        });
    }

    DWORD GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            size_t index = FindJob(*printer, jobId);
            if (index == printer->Jobs.size())
                return ERROR_INVALID_PARAMETER;
            JOB_INFO_2A record = JobRecord(*printer, index);
            return sink(&record, 1);
        });
    }

    DWORD ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            size_t index = FindJob(*printer, jobId);
            if (index == printer->Jobs.size())
                return ERROR_INVALID_PARAMETER;
            SpoolJob& job = printer->Jobs[index];
            if (!MayCommandJob(job, caller))
                return ERROR_ACCESS_DENIED;
            switch (command) {
            case JOB_CONTROL_PAUSE:
                job.Status |= JOB_STATUS_PAUSED;
                break;
            case JOB_CONTROL_RESUME:
                job.Status &= ~JOB_STATUS_PAUSED;
                break;
            case JOB_CONTROL_CANCEL:
            case JOB_CONTROL_DELETE:
                DiscardDocument(job.Id);
                m_store.RemoveJob(job.Id);
                printer->Jobs.erase(printer->Jobs.begin() + static_cast<std::ptrdiff_t>(index));
                Touch(*printer);
                return ERROR_SUCCESS;
            case JOB_CONTROL_RESTART:
                job.ElapsedMs = 0;
                job.PagesPrinted = 0;
                if (job.PrintingSince != 0)
                    job.PrintingSince = m_now;
                break;
            default:
                return ERROR_INVALID_PARAMETER;
            }
            m_store.PutJob(printer->Id, job);
            Touch(*printer);
            return ERROR_SUCCESS;
        });
    }

    // The waiting jobs stand in the order of their priority, highest
    // first, the order they came in among the same priority; a job that
    // prints stays ahead of them. The drain takes them in queue order.
    DWORD SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer)
                return ERROR_PRINTER_DELETED;
            size_t index = FindJob(*printer, jobId);
            if (index == printer->Jobs.size())
                return ERROR_INVALID_PARAMETER;
            SpoolJob& job = printer->Jobs[index];
            if (!MayCommandJob(job, caller))
                return ERROR_ACCESS_DENIED;
            job.Priority = priority;
            std::stable_sort(printer->Jobs.begin(), printer->Jobs.end(), [](const SpoolJob& a, const SpoolJob& b) {
                const bool aPrints = a.PrintingSince != 0, bPrints = b.PrintingSince != 0;
                if (aPrints != bPrints)
                    return aPrints;
                return !aPrints && a.Priority > b.Priority;
            });
            NumberQueue(*printer, 0);
            Touch(*printer);
            return ERROR_SUCCESS;
        });
    }

    DWORD StartDocument(SpoolerPrinterId id, const SpoolerDocumentRequest& request,
                        std::unique_ptr<SpoolerDocument>& document) override
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            if (!printer || (printer->Status & PRINTER_STATUS_PENDING_DELETION))
                return ERROR_PRINTER_DELETED;
            std::string datatype = request.Datatype && request.Datatype[0] ? request.Datatype
                                   : printer->Datatype && !printer->Datatype->empty() ? *printer->Datatype
                                                                                       : "RAW";
            if (!IsKnownDatatype(datatype.c_str()))
                return ERROR_INVALID_DATATYPE;

            DWORD jobId = NextFreeJobId();
            FileDescriptor file(::open(m_store.JobDocumentPath(jobId).c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            if (!file.Valid())
                return FileError(errno);
            // Held while the document is written, by this process and any
            // it forks: the others can tell that its writer is alive.
            if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
                return ERROR_SHARING_VIOLATION;
            m_state.NextJobId = jobId + 1;
            m_store.PutSettings(m_state);

            SpoolJob job;
            job.Id = jobId;
            job.MachineName = request.MachineName;
            job.UserName = request.UserName;
            if (request.DocumentName)
                job.Document = request.DocumentName;
            job.NotifyName = request.UserName;
            job.Datatype = datatype;
            job.PrintProcessor = printer->PrintProcessor;
            job.Parameters = printer->Parameters;
            job.DriverName = printer->DriverName;
            job.Status = JOB_STATUS_SPOOLING;
            job.Priority = printer->DefaultPriority ? printer->DefaultPriority : 1;
            job.Submitted = SystemTimeOf(m_now);
            job.Writer = true;
            QueueNewJob(*printer, std::move(job));
            Touch(*printer);
            document = std::make_unique<EmbeddedDocument>(*this, id, jobId, std::move(file));
            m_ownDocuments.insert(jobId);
            m_writing[jobId] = id;
            return ERROR_SUCCESS;
        });
    }

    DWORD ListDrivers(const NameListSink& sink) override
    {
        return Transact([&] { return SinkNames(m_state.Drivers, BuiltInDrivers, sink); });
    }

    DWORD ListPrintProcessors(const NameListSink& sink) override
    {
        return Transact([&] { return SinkNames(m_state.PrintProcessors, BuiltInPrintProcessors, sink); });
    }

    DWORD GetDefaultPrinter(std::string& name, std::string& port) override
    {
        return Transact([&]() -> DWORD {
            const SpoolPrinter* printer = DefaultPrinter();
            if (!printer)
                return ERROR_FILE_NOT_FOUND;
            name = *printer->PrinterName;
            port = printer->PortName.value_or("");
            return ERROR_SUCCESS;
        });
    }

    DWORD SetDefaultPrinter(const char* name) override { return SetDefault(name); }

    // --- Documents ---

    // Records what a document being spooled has stored so far; final ends
    // its spooling (failed: with an error status, the job kept for a look).
    // A job cancelled meanwhile gives ERROR_PRINT_CANCELLED.
    DWORD UpdateSpooledJob(SpoolerPrinterId id, DWORD jobId, uint64_t size, DWORD pages, bool final, bool failed)
    {
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinter(id);
            size_t index = printer ? FindJob(*printer, jobId) : 0;
            if (!printer || index == printer->Jobs.size())
                return ERROR_PRINT_CANCELLED;
            SpoolJob& job = printer->Jobs[index];
            job.Size = static_cast<DWORD>(size);
            job.TotalPages = pages;
            if (final) {
                job.Status &= ~JOB_STATUS_SPOOLING;
                if (failed)
                    job.Status |= JOB_STATUS_ERROR;
                job.Writer = false;
                m_writing.erase(jobId);
            }
            m_store.PutJob(printer->Id, job);
            Touch(*printer);
            return ERROR_SUCCESS;
        });
    }

    // --- Controls ---

    DWORD SetDirectory(const char* directory)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_store.SetDirectory(directory);
        m_state = SpoolState();
        RebuildIndexes();
        m_events.clear();
        m_eventOf.clear();
        m_writing.clear();
        return ERROR_SUCCESS;
    }

    // A document object goes (ended or not): its file, and the lock on it,
    // went with it.
    void ForgetDocument(DWORD jobId)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ownDocuments.erase(jobId);
    }

    DWORD ReadNetwork(NetworkModel& network)
    {
        return Transact([&] {
            network = m_state.Network;
            return ERROR_SUCCESS;
        });
    }

    DWORD WriteNetwork(const NetworkModel& network)
    {
        return Transact([&] {
            m_state.Network = network;
            m_store.PutNetwork(m_state);
            return ERROR_SUCCESS;
        });
    }

    // The store as text, for people and tests.
    DWORD FormatState(std::string& text)
    {
        return Transact([&] {
            text = FormatSpoolState(m_state);
            return ERROR_SUCCESS;
        });
    }

    DWORD Reset()
    {
        return Transact(Start::Empty, [] { return ERROR_SUCCESS; });
    }

    DWORD CreateDemo()
    {
        return Transact(Start::Empty, [&] { return AddDemoState(); });
    }

    DWORD AddPrinters(const PRINTER_INFO_2A* records, DWORD count)
    {
        if (records == nullptr && count != 0)
            return ERROR_INVALID_PARAMETER;
        return Transact([&]() -> DWORD {
            std::unordered_set<std::string> names;
            for (DWORD index = 0; index < count; ++index) {
                const char* name = records[index].pPrinterName;
                if (!name || !name[0])
                    return ERROR_INVALID_PRINTER_NAME;
                if (FindPrinterByName(name) || !names.insert(FoldName(name)).second)
                    return ERROR_PRINTER_ALREADY_EXISTS;
            }
            for (DWORD index = 0; index < count; ++index) {
                SpoolPrinter printer;
                TakePrinterRecord(printer, records[index]);
                printer.Connection = printer.PrinterName->compare(0, 2, "\\\\") == 0;
                InsertPrinter(std::move(printer), false);
            }
            return ERROR_SUCCESS;
        });
    }

    // documents: null, or one {bytes, size} per job.
    DWORD AddJobs(const char* printerName, const JOB_INFO_2A* records, DWORD count,
                  const std::pair<const void*, DWORD>* documents, LPDWORD ids)
    {
        if ((records == nullptr && count != 0) || printerName == nullptr)
            return ERROR_INVALID_PARAMETER;
        return Transact([&]() -> DWORD {
            SpoolPrinter* printer = FindPrinterByName(printerName);
            if (!printer)
                return ERROR_INVALID_PRINTER_NAME;
            // Ids given in this call; the store knows those of the others.
            std::unordered_set<DWORD> used;
            for (DWORD index = 0; index < count; ++index)
                if (records[index].JobId != 0 &&
                    (m_store.JobIdInUse(records[index].JobId) || !used.insert(records[index].JobId).second))
                    return ERROR_ALREADY_EXISTS;
            bool inserted = false;

            for (DWORD index = 0; index < count; ++index) {
                SpoolJob job;
                TakeJobRecord(job, records[index]);
                job.Submitted = IsEmptyTime(records[index].Submitted) ? SystemTimeOf(m_now) : records[index].Submitted;
                if (job.Id == 0) {
                    job.Id = m_state.NextJobId;
                    while (job.Id == 0 || used.count(job.Id) || m_store.JobIdInUse(job.Id))
                        ++job.Id;
                    used.insert(job.Id);
                }
                if (job.Id >= m_state.NextJobId)
                    m_state.NextJobId = job.Id + 1;
                if (documents) {
                    const auto& [bytes, size] = documents[index];
                    FileDescriptor file(::open(m_store.JobDocumentPath(job.Id).c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
                    if (!file.Valid())
                        return Abandon(FileError(errno));
                    if (DWORD error = WriteAll(file.Get(), bytes, size))
                        return Abandon(error);
                    if (job.Size == 0)
                        job.Size = size;
                }
                if (ids)
                    ids[index] = job.Id;
                DWORD position = records[index].Position;
                if (position == 0 || position > printer->Jobs.size()) {
                    job.QueueKey = printer->Jobs.empty() ? 1 : printer->Jobs.back().QueueKey + 1;
                    if (!inserted)
                        m_store.PutJob(printer->Id, job);
                    printer->Jobs.push_back(std::move(job));
                } else {
                    printer->Jobs.insert(printer->Jobs.begin() + (position - 1), std::move(job));
                    inserted = true;
                }
            }
            // A job put before others: the queue is numbered afresh.
            if (inserted)
                NumberQueue(*printer, 0);
            m_store.PutSettings(m_state);
            Touch(*printer);
            return ERROR_SUCCESS;
        });
    }

    DWORD ReadDocument(DWORD jobId, LPBYTE buffer, DWORD size, LPDWORD needed)
    {
        if (needed == nullptr)
            return RPC_X_NULL_REF_POINTER;
        *needed = 0;
        std::lock_guard<std::mutex> guard(m_mutex);
        FileDescriptor file(::open(m_store.JobDocumentPath(jobId).c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid())
            file.Reset(::open(m_store.PrintedDocumentPath(jobId).c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid())
            return ERROR_FILE_NOT_FOUND;
        std::string contents;
        if (DWORD error = ReadAll(file.Get(), contents))
            return error;
        *needed = static_cast<DWORD>(contents.size());
        if (contents.size() > size || (buffer == nullptr && !contents.empty()))
            return ERROR_INSUFFICIENT_BUFFER;
        if (!contents.empty())
            std::memcpy(buffer, contents.data(), contents.size());
        return ERROR_SUCCESS;
    }

    DWORD SetDefault(const char* name)
    {
        return Transact([&]() -> DWORD {
            if (name == nullptr) {
                m_state.DefaultPrinter.reset();
            } else {
                SpoolPrinter* printer = FindPrinterByName(name);
                if (!printer)
                    return ERROR_INVALID_PRINTER_NAME;
                m_state.DefaultPrinter = printer->PrinterName;
            }
            m_store.PutSettings(m_state);
            return ERROR_SUCCESS;
        });
    }

    DWORD SetPrinterAccess(const char* name, ACCESS_MASK granted)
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

    DWORD SetDrainRate(DWORD rate)
    {
        return Transact([&]() -> DWORD {
            // Runs end at the old speed and go on at the new one from now.
            for (SpoolPrinter& printer : m_state.Printers)
                for (SpoolJob& job : printer.Jobs)
                    if (job.PrintingSince != 0) {
                        StopRun(job, m_now, Rate());
                        m_store.PutJob(printer.Id, job);
                        Touch(printer);
                    }
            m_state.DrainRate = rate;
            m_store.PutSettings(m_state);
            return ERROR_SUCCESS;
        });
    }

    DWORD HoldDevices(bool hold)
    {
        return Transact([&]() -> DWORD {
            if (hold == m_state.DevicesHeld)
                return ERROR_SUCCESS;
            if (hold) {
                // Runs end here, the jobs keeping their status.
                for (SpoolPrinter& printer : m_state.Printers)
                    for (SpoolJob& job : printer.Jobs)
                        if (job.PrintingSince != 0) {
                            FreezeRun(job, m_now, Rate());
                            m_store.PutJob(printer.Id, job);
                        }
                m_events.clear();
                m_eventOf.clear();
            }
            m_state.DevicesHeld = hold;
            for (SpoolPrinter& printer : m_state.Printers)
                Touch(printer);
            m_store.PutSettings(m_state);
            return ERROR_SUCCESS;
        });
    }

    // The installed drivers, print processors or ports.
    enum class NameList { Drivers, PrintProcessors, Ports };

    DWORD SetNames(NameList which, const LPCSTR* names, DWORD count)
    {
        if (names == nullptr && count != 0)
            return ERROR_INVALID_PARAMETER;
        return Transact([&]() -> DWORD {
            auto& list = which == NameList::Drivers           ? m_state.Drivers
                         : which == NameList::PrintProcessors ? m_state.PrintProcessors
                                                              : m_state.Ports;
            if (names == nullptr) {
                list.reset();
            } else {
                list.emplace();
                for (DWORD index = 0; index < count; ++index) {
                    if (names[index] == nullptr)
                        return ERROR_INVALID_PARAMETER;
                    list->push_back(names[index]);
                }
            }
            if (which == NameList::Drivers)
                m_store.PutDrivers(m_state);
            else if (which == NameList::PrintProcessors)
                m_store.PutPrintProcessors(m_state);
            else
                m_store.PutPorts(m_state);
            return ERROR_SUCCESS;
        });
    }

    void CrashDuringNextSave()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_store.CrashDuringNextCommit();
    }

private:
    enum class Start { FromFile, Empty };

    // One request: lock, state up to date, devices up to the clock, the
    // body, devices of what the body touched, state written if changed.
    template <class Body>
    DWORD Transact(Body&& body)
    {
        return Transact(Start::FromFile, std::forward<Body>(body));
    }

    template <class Body>
    DWORD Transact(Start start, Body&& body)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        bool reloaded = false;
        if (DWORD error = m_store.Begin(reloaded))
            return error;
        m_now = ClockNow();
        m_abandoned = false;
        m_touched.clear();
        m_doomed.clear();

        if (start == Start::Empty) {
            m_store.Clear();
            m_state = SpoolState();
            reloaded = true;
        } else if (reloaded) {
            if (DWORD error = m_store.Load(m_state)) {
                m_store.Rollback();
                return error;
            }
        }
        if (reloaded) {
            RebuildIndexes();
            m_events.clear();
            m_eventOf.clear();
            FindWriters();
            for (SpoolPrinter& printer : m_state.Printers)
                AdvancePrinter(printer, true);
        } else {
            AdvanceDue();
        }
        MarkAbandonedJobs();

        DWORD error = body();
        if (m_abandoned) {
            m_store.Rollback();
            return error;
        }

        for (SpoolerPrinterId id : m_touched)
            if (SpoolPrinter* printer = FindPrinter(id))
                AdvancePrinter(*printer);
        for (SpoolerPrinterId id : m_doomed)
            if (SpoolPrinter* printer = FindPrinter(id);
                printer && printer->Jobs.empty() && (printer->Status & PRINTER_STATUS_PENDING_DELETION))
                RemovePrinter(id);

        if (DWORD commitError = m_store.Commit())
            return error ? error : commitError;
        return error;
    }

    // The jobs being written by some process, as the store says.
    void FindWriters()
    {
        m_writing.clear();
        for (const SpoolPrinter& printer : m_state.Printers)
            for (const SpoolJob& job : printer.Jobs)
                if (job.Writer)
                    m_writing.emplace(job.Id, printer.Id);
    }

    // A job whose writer is gone (its process ended, or lost the document)
    // stays with the bytes it got, marked as an error so that someone sees
    // it and can cancel it; its writer is gone when nobody holds the lock on
    // its document. Documents this process writes are alive.
    void MarkAbandonedJobs()
    {
        for (auto entry = m_writing.begin(); entry != m_writing.end();) {
            auto [jobId, printerId] = *entry;
            if (m_ownDocuments.count(jobId)) {
                ++entry;
                continue;
            }
            SpoolPrinter* printer = FindPrinter(printerId);
            size_t index = printer ? FindJob(*printer, jobId) : 0;
            if (!printer || index == printer->Jobs.size()) {
                entry = m_writing.erase(entry);
                continue;
            }
            uint64_t size = 0;
            if (!WriterGone(jobId, size)) {
                ++entry;
                continue;
            }
            SpoolJob& job = printer->Jobs[index];
            job.Status = (job.Status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_ERROR;
            job.Writer = false;
            job.Size = static_cast<DWORD>(std::min<uint64_t>(size, DocumentSizeLimit));
            m_store.PutJob(printer->Id, job);
            Touch(*printer);
            entry = m_writing.erase(entry);
        }
    }

    // Whether nobody holds the lock on a job's document; size gets the
    // bytes it holds.
    bool WriterGone(DWORD jobId, uint64_t& size)
    {
        FileDescriptor file(::open(m_store.JobDocumentPath(jobId).c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid())
            return errno == ENOENT;
        if (::flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
            return false;
        struct stat info;
        size = ::fstat(file.Get(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        return true;
    }

    DWORD Rate() const { return m_state.DrainRate ? m_state.DrainRate : PLATFORM_SPOOLER_DEFAULT_DRAIN_RATE; }

    // For a body that fails after it changed the state in memory: the
    // change is not written, and the next request reads the file again.
    DWORD Abandon(DWORD error)
    {
        m_abandoned = true;
        m_touched.clear();
        return error;
    }

    // Stores a printer's record; its device is brought up to date after the body.
    void Touch(const SpoolPrinter& printer)
    {
        m_touched.push_back(printer.Id);
        m_store.PutPrinter(printer);
    }

    // Brings a printer's device up to the clock. A job runs only on a
    // printer with an event (SetEvent), so a halted printer without one,
    // which starts nothing, is not looked at, however long its queue;
    // mayRun says that the events do not tell (the state was just read).
    void AdvancePrinter(SpoolPrinter& printer, bool mayRun = false)
    {
        if (m_state.DevicesHeld || (!mayRun && PrinterHalted(printer) && m_eventOf.count(printer.Id) == 0)) {
            if ((printer.Status & PRINTER_STATUS_PENDING_DELETION) && printer.Jobs.empty())
                m_doomed.push_back(printer.Id);
            return;
        }
        DrainResult result = DrainPrinter(
            printer, m_now, Rate(),
            [&](const SpoolJob& job) {
                ::rename(m_store.JobDocumentPath(job.Id).c_str(), m_store.PrintedDocumentPath(job.Id).c_str());
                m_store.RemoveJob(job.Id);
            },
            [&](const SpoolJob& job) { m_store.PutJob(printer.Id, job); });
        if (result.Changed)
            m_store.PutPrinter(printer);
        SetEvent(printer.Id, result.NextEvent);
        if ((printer.Status & PRINTER_STATUS_PENDING_DELETION) && printer.Jobs.empty())
            m_doomed.push_back(printer.Id);
    }

    // Advances the printers whose running job has ended by now.
    void AdvanceDue()
    {
        while (!m_events.empty() && m_events.begin()->first <= m_now) {
            SpoolerPrinterId id = m_events.begin()->second;
            SetEvent(id, 0);
            if (SpoolPrinter* printer = FindPrinter(id))
                AdvancePrinter(*printer, true);
        }
    }

    void SetEvent(SpoolerPrinterId id, uint64_t time)
    {
        auto known = m_eventOf.find(id);
        if (known != m_eventOf.end()) {
            m_events.erase({known->second, id});
            m_eventOf.erase(known);
        }
        if (time != 0) {
            m_events.insert({time, id});
            m_eventOf[id] = time;
        }
    }

    void RebuildIndexes()
    {
        m_byName.clear();
        m_byId.clear();
        m_byName.reserve(m_state.Printers.size());
        m_byId.reserve(m_state.Printers.size());
        for (size_t index = 0; index < m_state.Printers.size(); ++index) {
            const SpoolPrinter& printer = m_state.Printers[index];
            m_byName.emplace(FoldName(*printer.PrinterName), index);
            m_byId.emplace(printer.Id, index);
        }
    }

    SpoolPrinter* FindPrinter(SpoolerPrinterId id)
    {
        auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : &m_state.Printers[found->second];
    }

    SpoolPrinter* FindPrinterByName(const char* name)
    {
        auto found = m_byName.find(FoldName(name));
        return found == m_byName.end() ? nullptr : &m_state.Printers[found->second];
    }

    const SpoolPrinter* DefaultPrinter()
    {
        return m_state.DefaultPrinter ? FindPrinterByName(m_state.DefaultPrinter->c_str()) : nullptr;
    }

    // The queue index of a job; the queue's size when it is not there. The
    // store gives the job's place in the order, the queue is searched by it.
    // A new job takes its place by its priority, as a raised job does:
    // behind the printing jobs and every waiting one of its priority or
    // higher, ahead of the lower ones after them. Jobs of one priority, the
    // usual queue, simply grow at the end; otherwise the jobs behind it move
    // one place on. A job set up without a priority (0) counts as the
    // lowest, 1.
    void QueueNewJob(SpoolPrinter& printer, SpoolJob job)
    {
        std::vector<SpoolJob>& jobs = printer.Jobs;
        const auto ahead = [&job](const SpoolJob& queued) {
            return queued.PrintingSince != 0 || std::max<DWORD>(queued.Priority, 1) >= job.Priority;
        };
        if (jobs.empty() || ahead(jobs.back())) {
            job.QueueKey = jobs.empty() ? 1 : jobs.back().QueueKey + 1;
            m_store.PutJob(printer.Id, job);
            jobs.push_back(std::move(job));
            return;
        }
        const auto place = std::find_if(jobs.rbegin(), jobs.rend(), ahead).base();
        const auto inserted = jobs.insert(place, std::move(job));
        NumberQueue(printer, static_cast<size_t>(inserted - jobs.begin()));
    }

    // Numbers the queue's jobs from index from on after the one before it
    // (from 1 at the front) and stores each: the queue order after a job
    // was put in among the others or the queue was ordered afresh.
    void NumberQueue(SpoolPrinter& printer, size_t from)
    {
        std::vector<SpoolJob>& jobs = printer.Jobs;
        int64_t key = from == 0 ? 0 : jobs[from - 1].QueueKey;
        for (size_t index = from; index < jobs.size(); ++index) {
            jobs[index].QueueKey = ++key;
            m_store.PutJob(printer.Id, jobs[index]);
        }
    }

    size_t FindJob(const SpoolPrinter& printer, DWORD jobId)
    {
        const std::vector<SpoolJob>& jobs = printer.Jobs;
        int64_t key = 0;
        if (!m_store.JobQueueKey(printer.Id, jobId, key))
            return jobs.size();
        auto found = std::lower_bound(jobs.begin(), jobs.end(), key,
                                      [](const SpoolJob& job, int64_t value) { return job.QueueKey < value; });
        if (found != jobs.end() && found->Id == jobId)
            return static_cast<size_t>(found - jobs.begin());
        return jobs.size();
    }

    // The next job id: ids set up by hand may already hold the counter's.
    DWORD NextFreeJobId()
    {
        DWORD id = m_state.NextJobId ? m_state.NextJobId : 1;
        while (id == 0 || m_store.JobIdInUse(id))
            ++id;
        return id;
    }

    // Adds a printer with a new id; the first printer added by the spooler
    // calls becomes the default when there is none.
    SpoolerPrinterId InsertPrinter(SpoolPrinter printer, bool mayBecomeDefault = true)
    {
        printer.Id = m_state.NextPrinterId++;
        if (mayBecomeDefault && !DefaultPrinter())
            m_state.DefaultPrinter = printer.PrinterName;
        m_store.PutSettings(m_state);
        m_byName.emplace(FoldName(*printer.PrinterName), m_state.Printers.size());
        m_byId.emplace(printer.Id, m_state.Printers.size());
        m_state.Printers.push_back(std::move(printer));
        Touch(m_state.Printers.back());
        return m_state.Printers.back().Id;
    }

    void RemovePrinter(SpoolerPrinterId id)
    {
        auto found = m_byId.find(id);
        if (found == m_byId.end())
            return;
        size_t index = found->second;
        SpoolPrinter& printer = m_state.Printers[index];
        for (const SpoolJob& job : printer.Jobs)
            DiscardDocument(job.Id);
        if (m_state.DefaultPrinter && SameName(*m_state.DefaultPrinter, *printer.PrinterName)) {
            m_state.DefaultPrinter.reset();
            m_store.PutSettings(m_state);
        }
        SetEvent(id, 0);
        m_store.RemovePrinter(id);
        m_state.Printers.erase(m_state.Printers.begin() + static_cast<std::ptrdiff_t>(index));
        RebuildIndexes();
    }

    void DiscardDocument(DWORD jobId) { ::unlink(m_store.JobDocumentPath(jobId).c_str()); }

    // A printer's ports: one or more installed ports or print shares of
    // the network, separated by commas (a printer pool); none is no port.
    bool KnownPorts(const char* ports) const
    {
        if (ports == nullptr)
            return false;
        std::string_view rest(ports);
        bool any = false;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            std::string port(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            while (!port.empty() && port.front() == ' ')
                port.erase(port.begin());
            while (!port.empty() && port.back() == ' ')
                port.pop_back();
            if (port.empty())
                continue;
            std::string spelled, comment;
            if (!IsInstalled(port.c_str(), m_state.Ports, BuiltInPorts) &&
                !FindNetworkPrintShare(m_state.Network, port.c_str(), spelled, comment))
                return false;
            any = true;
        }
        return any;
    }

    template <size_t Count>
    static bool IsInstalled(const char* name, const std::optional<std::vector<std::string>>& list,
                            const char* const (&builtIn)[Count])
    {
        if (!list)
            return InList(name, builtIn, Count);
        for (const std::string& entry : *list)
            if (SameName(name, entry))
                return true;
        return false;
    }

    template <size_t Count>
    static SpoolerText FirstInstalled(const std::optional<std::vector<std::string>>& list,
                                      const char* const (&builtIn)[Count])
    {
        if (!list)
            return std::string(builtIn[0]);
        return list->empty() ? SpoolerText() : SpoolerText(list->front());
    }

    template <size_t Count>
    static DWORD SinkNames(const std::optional<std::vector<std::string>>& list, const char* const (&builtIn)[Count],
                           const NameListSink& sink)
    {
        if (!list)
            return sink(builtIn, Count);
        std::vector<const char*> names;
        names.reserve(list->size());
        for (const std::string& name : *list)
            names.push_back(name.c_str());
        return sink(names.data(), names.size());
    }

    PRINTER_INFO_2A PrinterRecord(const SpoolPrinter& printer) const
    {
        PRINTER_INFO_2A record = {};
        GivePrinterRecord(printer, record);
        record.cJobs = static_cast<DWORD>(printer.Jobs.size());
        return record;
    }

    JOB_INFO_2A JobRecord(const SpoolPrinter& printer, size_t index) const
    {
        const SpoolJob& job = printer.Jobs[index];
        JOB_INFO_2A record = {};
        GiveJobRecord(job, record);
        record.pPrinterName = const_cast<char*>(printer.PrinterName->c_str());
        record.Position = static_cast<DWORD>(index + 1);
        record.Submitted = job.Submitted;
        record.PagesPrinted = PagesPrintedBy(job, m_now, Rate());
        record.Time = static_cast<DWORD>(PrintedMilliseconds(job, m_now, Rate()));
        return record;
    }

    DWORD AddDemoState();

    std::mutex m_mutex;
    SpoolerStore m_store;
    SpoolState m_state;
    std::unordered_map<std::string, size_t> m_byName;     // folded name -> index in m_state.Printers
    std::unordered_map<SpoolerPrinterId, size_t> m_byId;
    std::set<std::pair<uint64_t, SpoolerPrinterId>> m_events;   // when a running job ends
    std::unordered_map<SpoolerPrinterId, uint64_t> m_eventOf;
    std::vector<SpoolerPrinterId> m_touched;
    std::vector<SpoolerPrinterId> m_doomed;   // pending deletion, queue empty
    std::unordered_map<DWORD, SpoolerPrinterId> m_writing;   // job -> printer: jobs some process writes
    std::unordered_set<DWORD> m_ownDocuments;                // jobs this process writes
    bool m_abandoned = false;   // the body failed after changes it must not keep
    uint64_t m_now = 0;
};

// --- The demo ----------------------------------------------------------------

DWORD EmbeddedSpooler::AddDemoState()
{
    auto text = [](const char* value) { return const_cast<char*>(value); };

    PRINTER_INFO_2A printers[3] = {};
    printers[0].pPrinterName = text("Office Laser");
    printers[0].pPortName = text("LPT1:");
    printers[0].pDriverName = text("Generic PCL Laser");
    printers[0].pComment = text("Duplex, A4 and letter");
    printers[0].pLocation = text("Second floor, room 204");
    printers[0].pPrintProcessor = text("WinPrint");
    printers[0].pDatatype = text("RAW");
    printers[0].pParameters = text("");
    printers[0].Attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL;
    printers[0].Priority = 1;
    printers[0].DefaultPriority = 1;
    printers[0].AveragePPM = 24;

    printers[1].pPrinterName = text("Draft Printer");
    printers[1].pPortName = text("COM1:");
    printers[1].pDriverName = text("Generic / Text Only");
    printers[1].pComment = text("Paused until the new paper arrives");
    printers[1].pLocation = text("Basement");
    printers[1].pSepFile = text("");
    printers[1].pPrintProcessor = text("WinPrint");
    printers[1].pDatatype = text("RAW");
    printers[1].Attributes = PRINTER_ATTRIBUTE_LOCAL;
    printers[1].Priority = 1;
    printers[1].Status = PRINTER_STATUS_PAUSED;
    printers[1].AveragePPM = 6;

    printers[2].pServerName = text("\\\\PRINTSERVER");
    printers[2].pPrinterName = text("\\\\PRINTSERVER\\Plotter");
    printers[2].pShareName = text("Plotter");
    printers[2].pPortName = text("\\\\PRINTSERVER\\Plotter");
    printers[2].pDriverName = text("Generic PostScript Printer");
    printers[2].pComment = text("Large format, A0");
    printers[2].pLocation = text("Drawing office");
    printers[2].pPrintProcessor = text("WinPrint");
    printers[2].pDatatype = text("RAW");
    printers[2].Attributes = PRINTER_ATTRIBUTE_NETWORK;
    printers[2].Priority = 1;
    printers[2].AveragePPM = 2;

    for (const PRINTER_INFO_2A& record : printers) {
        SpoolPrinter printer;
        TakePrinterRecord(printer, record);
        printer.Connection = record.pServerName != nullptr;
        InsertPrinter(std::move(printer), false);
    }
    m_state.DefaultPrinter = "Office Laser";
    m_state.Network = DemoNetwork();
    m_store.PutSettings(m_state);
    m_store.PutNetwork(m_state);

    struct DemoJob
    {
        const char* Document;
        bool OwnJob;
        DWORD Status;
        DWORD Pages;
        const char* Contents;
    };
    const DemoJob jobs[] = {
        {"Quarterly report.txt", true, 0, 2,
         "Quarterly report\r\n\r\nSales rose in every region.\r\n\fPage two: the figures.\r\n"},
        {"Letter to the editor.txt", false, 0, 1, "Dear editor,\r\n\r\nThe paper is late again.\r\n"},
        {"Inventory.csv", true, JOB_STATUS_PAUSED, 1, "item;count\r\npaper;0\r\ntoner;3\r\n"},
    };
    SpoolPrinter& draft = *FindPrinterByName("Draft Printer");
    std::string user = SpoolerUserName();
    std::string machine = SpoolerMachineName();
    for (const DemoJob& demo : jobs) {
        SpoolJob job;
        job.Id = m_state.NextJobId++;
        job.MachineName = machine;
        job.UserName = demo.OwnJob ? user : "guest";
        job.Document = demo.Document;
        job.NotifyName = job.UserName;
        job.Datatype = "RAW";
        job.PrintProcessor = "WinPrint";
        job.Parameters = "";
        job.DriverName = draft.DriverName;
        job.Status = demo.Status;
        job.Priority = 1;
        job.TotalPages = demo.Pages;
        job.Size = static_cast<DWORD>(std::strlen(demo.Contents));
        job.Submitted = SystemTimeOf(m_now);
        job.QueueKey = draft.Jobs.empty() ? 1 : draft.Jobs.back().QueueKey + 1;
        FileDescriptor file(::open(m_store.JobDocumentPath(job.Id).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                   0644));
        if (!file.Valid())
            return Abandon(FileError(errno));
        if (DWORD error = WriteAll(file.Get(), demo.Contents, job.Size))
            return Abandon(error);
        m_store.PutJob(draft.Id, job);
        draft.Jobs.push_back(std::move(job));
    }
    m_store.PutSettings(m_state);
    Touch(draft);
    return ERROR_SUCCESS;
}

// --- Documents ------------------------------------------------------------------

// A piece the buffer has no room for: the buffer goes to the file first,
// and a piece as large as the buffer goes straight after it. Also where a
// failed document answers its error, and the size limit is met.
DWORD EmbeddedDocument::WriteBeyondRoom(const BYTE* bytes, DWORD count)
{
    if (m_error)
        return m_error;
    if (m_stored + m_used + count > DocumentSizeLimit)
        return Fail(ERROR_DISK_FULL);
    if (count > DocumentBufferSize - m_used)
        if (DWORD error = Flush())
            return error;
    if (count >= DocumentBufferSize) {
        size_t done = 0;
        DWORD error = WriteAll(m_file.Get(), bytes, count, &done);
        m_stored += done;
        if (error)
            return Fail(error);
    } else {
        std::memcpy(m_buffer.get() + m_used, bytes, count);
        m_used += count;
    }
    UpdateRoom();
    return ERROR_SUCCESS;
}

DWORD EmbeddedDocument::Flush()
{
    if (m_used == 0)
        return ERROR_SUCCESS;
    // What a failing write did store still counts: the job's size is
    // always its file's.
    size_t done = 0;
    DWORD error = WriteAll(m_file.Get(), m_buffer.get(), m_used, &done);
    m_stored += done;
    m_used = 0;
    if (error)
        return Fail(error);
    UpdateRoom();
    return ERROR_SUCCESS;
}

DWORD EmbeddedDocument::EndPage()
{
    if (m_error)
        return m_error;
    if (DWORD error = Flush())
        return error;
    ++m_pages;
    if (DWORD error = m_spooler.UpdateSpooledJob(m_printer, m_jobId, m_stored, m_pages, false, false))
        return Fail(error);
    return ERROR_SUCCESS;
}

DWORD EmbeddedDocument::End()
{
    // A job cancelled while it was spooled is simply over.
    if (m_error == ERROR_PRINT_CANCELLED)
        return ERROR_SUCCESS;
    DWORD error = m_error ? m_error : Flush();
    // The document is not fsync'ed, as a spooler's spool files are not: its
    // bytes are in the kernel (write(2) took them) before the record that
    // ends its spooling is saved, so the crash of any process, this one
    // included, loses nothing a caller was told is stored, and the state
    // file itself stays crash-safe (written anew, fsync'ed, renamed). Only
    // a power cut within the kernel's few seconds of write-back can leave
    // a job whose file is short. Waiting for the disk instead would make
    // every EndDocPrinter of a large document wait several times as long
    // as writing it took. close() is still checked: some file systems
    // report late write errors there.
    //
    // The job's spooling ends in the store before the file (and with it
    // the writer's lock) is closed, so no other process takes a finished
    // document for an abandoned one.
    DWORD finish = m_spooler.UpdateSpooledJob(m_printer, m_jobId, m_stored, m_pages, true, error != ERROR_SUCCESS);
    if (finish == ERROR_PRINT_CANCELLED)
        finish = ERROR_SUCCESS;
    if (::close(m_file.Release()) != 0 && error == ERROR_SUCCESS && finish == ERROR_SUCCESS) {
        error = Fail(FileError(errno));
        m_spooler.UpdateSpooledJob(m_printer, m_jobId, m_stored, m_pages, true, true);
    }
    return error ? error : finish;
}

EmbeddedDocument::~EmbeddedDocument()
{
    m_file.Reset();
    m_spooler.ForgetDocument(m_jobId);
}

EmbeddedSpooler& Instance()
{
    static EmbeddedSpooler spooler;
    return spooler;
}

} // namespace

SpoolerBackend& EmbeddedSpoolerBackend()
{
    return Instance();
}

DWORD ReadNetworkModel(NetworkModel& network)
{
    return Instance().ReadNetwork(network);
}

DWORD WriteNetworkModel(const NetworkModel& network)
{
    return Instance().WriteNetwork(network);
}

// DemoNetwork - the archive server answers after two seconds, long enough
// to press Esc while its message shows.
std::vector<NetworkResource> DemoNetwork()
{
    struct Demo
    {
        LONG Parent;
        DWORD Type, DisplayType, Usage, DelayMs;
        const char* RemoteName;
        const char* Comment;
    };
    const DWORD container = RESOURCEUSAGE_CONTAINER;
    const DWORD share = RESOURCEUSAGE_CONNECTABLE;
    const Demo demo[] = {
        {-1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, container, 0, "Demo Network", nullptr},
        {0, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, container, 0, "WORKGROUP", nullptr},
        {1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, container, 0, "\\\\PRINTSERVER", "Print server"},
        {2, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\PRINTSERVER\\Plotter", "Large format, A0"},
        {2, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\PRINTSERVER\\Colour", "Colour laser"},
        {2, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\PRINTSERVER\\Drivers", "Printer drivers"},
        // The slow server comes before the last one, so that Esc while it is
        // read stops the scan at the next.
        {1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, container, 2000, "\\\\ARCHIVE", "Slow to answer"},
        {6, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\ARCHIVE\\Old Laser", "In the cellar"},
        {1, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, container, 0, "\\\\FILESERVER", nullptr},
        {8, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\FILESERVER\\Archive", nullptr},
        {8, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, share, 0, "\\\\FILESERVER\\Labels", "Label printer"},
    };
    std::vector<NetworkResource> network;
    for (const Demo& node : demo) {
        NetworkResource resource;
        resource.Parent = node.Parent;
        resource.Scope = RESOURCE_GLOBALNET;
        resource.Type = node.Type;
        resource.DisplayType = node.DisplayType;
        resource.Usage = node.Usage;
        resource.DelayMs = node.DelayMs;
        resource.RemoteName = node.RemoteName;
        if (node.Comment)
            resource.Comment = node.Comment;
        resource.Provider = "Demo Network";
        network.push_back(std::move(resource));
    }
    return network;
}

// --- Controls ------------------------------------------------------------------

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDirectory(LPCSTR directory)
{
    return FinishCall(Instance().SetDirectory(directory));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerReset(void)
{
    return FinishCall(Instance().Reset());
}

WINBASEAPI BOOL WINAPI PlatformSpoolerCreateDemo(void)
{
    return FinishCall(Instance().CreateDemo());
}

WINBASEAPI BOOL WINAPI PlatformSpoolerAddPrinters(const PRINTER_INFO_2A* printers, DWORD count)
{
    return FinishCall(Instance().AddPrinters(printers, count));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobs(LPCSTR printer, const JOB_INFO_2A* jobs, DWORD count, LPDWORD ids)
{
    return FinishCall(Instance().AddJobs(printer, jobs, count, nullptr, ids));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobWithDocument(LPCSTR printer, const JOB_INFO_2A* job,
                                                         LPCVOID document, DWORD documentSize, LPDWORD id)
{
    if (job == nullptr || (document == nullptr && documentSize != 0))
        return FinishCall(ERROR_INVALID_PARAMETER);
    std::pair<const void*, DWORD> bytes{document, documentSize};
    return FinishCall(Instance().AddJobs(printer, job, 1, &bytes, id));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerReadDocument(DWORD jobId, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return FinishCall(Instance().ReadDocument(jobId, buffer, size, needed));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDefaultPrinter(LPCSTR name)
{
    return FinishCall(Instance().SetDefault(name));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetPrinterAccess(LPCSTR name, ACCESS_MASK granted)
{
    return FinishCall(Instance().SetPrinterAccess(name, granted));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDrainRate(DWORD bytesPerSecond)
{
    return FinishCall(Instance().SetDrainRate(bytesPerSecond));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerHoldDevices(BOOL hold)
{
    return FinishCall(Instance().HoldDevices(hold != FALSE));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetDrivers(const LPCSTR* names, DWORD count)
{
    return FinishCall(Instance().SetNames(EmbeddedSpooler::NameList::Drivers, names, count));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetPrintProcessors(const LPCSTR* names, DWORD count)
{
    return FinishCall(Instance().SetNames(EmbeddedSpooler::NameList::PrintProcessors, names, count));
}

WINBASEAPI BOOL WINAPI PlatformSpoolerSetPorts(const LPCSTR* names, DWORD count)
{
    return FinishCall(Instance().SetNames(EmbeddedSpooler::NameList::Ports, names, count));
}

WINBASEAPI void WINAPI PlatformSpoolerCrashDuringNextSave(void)
{
    Instance().CrashDuringNextSave();
}

WINBASEAPI BOOL WINAPI PlatformSpoolerFormatState(LPSTR buffer, DWORD size, LPDWORD needed)
{
    if (needed == nullptr)
        return FinishCall(RPC_X_NULL_REF_POINTER);
    std::string text;
    if (DWORD error = Instance().FormatState(text))
        return FinishCall(error);
    // The text and its terminating zero.
    *needed = static_cast<DWORD>(std::min<size_t>(text.size() + 1, 0xFFFFFFFFu));
    if (buffer == nullptr || size < text.size() + 1)
        return FinishCall(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return TRUE;
}
