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
// process wrote in between, and a change writes only its own rows. The
// process holds the printers, never the queues: a request reads the jobs
// it works on (the job it commands, the queue's last when it adds one, the
// printing job and the next that may print when a device moves on), each
// through an index, so that a print or a cancel costs the same before a
// queue of 3 jobs or of 100,000, and a listing packs the jobs one at a
// time into the caller's buffer. Only printers whose running job is due
// are looked at, so neither listing N printers with N opens nor adding
// the Nth job costs more than linearly. Writes of a document go
// through a 256 KB buffer and reach the store only at page and document
// ends.
//
// This header is private to the folder: the class is spread over one file
// per concept (README.md names them), and SpoolerBackend.h, SpoolerControl.h
// and SpoolerNetwork.h are its only faces. (Linux layer only.)
#pragma once

#include "SpoolerFiles.h"
#include "SpoolerState.h"
#include "SpoolerStore.h"
#include "spooler/SpoolerBackend.h"
#include "spooler/SpoolerControl.h"
#include "spooler/SpoolerNetwork.h"

#ifndef _WIN32

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Bytes a document collects before they go to its file: large enough that
// a document of small writes costs a write(2) per 256 KB, small enough to
// stay in the processor's cache between the copy in and the copy out.
constexpr size_t DocumentBufferSize = 256 * 1024;

// The most a document can hold: a job's size is a DWORD.
constexpr uint64_t DocumentSizeLimit = 0xFFFFFFFFu;

// The time of a platform clock reading (FILETIME ticks).
SYSTEMTIME SystemTimeOf(uint64_t ticks);

// Whether a data type is one the spooler knows (case does not matter).
bool IsKnownDatatype(const char* datatype);

class EmbeddedSpooler;

// Pieces up to this size are copied inline by CopyPiece.
constexpr DWORD SmallPiece = 256;

// CopyLarge - memcpy, out of line, so that the path of small pieces needs
// no call through the procedure linkage table (and no set-up for one): the
// call binds inside the library, which the hidden visibility tells the
// compiler.
__attribute__((noinline, visibility("hidden"))) void CopyLarge(BYTE* target, const BYTE* bytes, DWORD count);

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
    void CountFeeds(const BYTE* bytes, size_t count);
    DWORD Pages() const;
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
    DWORD m_pages = 0;                  // pages the writer ended
    DWORD m_feeds = 0;                  // form feeds stored
    bool m_afterFeed = false;           // bytes stored after the last form feed
    DWORD m_error = ERROR_SUCCESS;      // once a write failed, the document stays failed
};

class EmbeddedSpooler final : public SpoolerBackend
{
public:
    // --- SpoolerBackend ---

    DWORD ListPrinters(DWORD flags, const PrinterRecordSink& sink) override;
    DWORD OpenPrinter(const char* name, ACCESS_MASK access, const char* datatype, SpoolerPrinterId& id) override;
    DWORD GetPrinter(SpoolerPrinterId id, const PrinterRecordSink& sink) override;
    DWORD ControlPrinter(SpoolerPrinterId id, DWORD command, DWORD status) override;
    DWORD SetPrinterAttributes(SpoolerPrinterId id, DWORD attributes) override;
    DWORD AddPrinter(const PRINTER_INFO_2A& info, SpoolerPrinterId& id) override;
    DWORD DeletePrinter(SpoolerPrinterId id) override;
    DWORD AddConnection(const char* name) override;
    DWORD DeleteConnection(const char* name) override;
    DWORD ListJobs(SpoolerPrinterId id, DWORD first, DWORD count, const JobRecordSink& sink) override;
    DWORD PackJobs(SpoolerPrinterId id, DWORD first, DWORD count, const RecordTarget& target) override;
    DWORD GetJob(SpoolerPrinterId id, DWORD jobId, const JobRecordSink& sink) override;
    DWORD ControlJob(SpoolerPrinterId id, DWORD jobId, DWORD command, const SpoolerCaller& caller) override;
    DWORD SetJobPriority(SpoolerPrinterId id, DWORD jobId, DWORD priority, const SpoolerCaller& caller) override;
    DWORD StartDocument(SpoolerPrinterId id, const SpoolerDocumentRequest& request,
                        std::unique_ptr<SpoolerDocument>& document) override;
    DWORD ListDrivers(const NameListSink& sink) override;
    DWORD ListPrintProcessors(const NameListSink& sink) override;
    DWORD GetDefaultPrinter(std::string& name, std::string& port) override;
    DWORD SetDefaultPrinter(const char* name) override { return SetDefault(name, true); }

    // --- Documents (EmbeddedDocuments.cpp) ---

    DWORD UpdateSpooledJob(SpoolerPrinterId id, DWORD jobId, uint64_t size, DWORD pages, bool final, bool failed);
    // Writes a job's sidecar (JobSidecar.h) beside its document.
    DWORD WriteSidecar(const SpoolPrinter& printer, const SpoolJob& job);
    // A job whose document is missing, shorter than the job, or not a file
    // (a folder, a link) is marked as an error, reported once, the bytes
    // there kept. DocumentFault only looks (a listing looks as it reads the
    // rows), MarkDocumentFault marks; CheckDocuments does both for jobs read.
    struct DocumentCheck
    {
        FileDescriptor Waiting, Printed;   // the places, opened at the first document looked at
        bool Opened = false;
    };
    bool DocumentFault(DocumentCheck& check, const SpoolJob& job, std::string& fault, std::string& marked);
    void MarkDocumentFault(SpoolerPrinterId printerId, SpoolJob& job, const std::string& fault,
                           const std::string& marked);
    void CheckDocuments(const SpoolPrinter& printer, std::vector<SpoolJob>& jobs);
    void ForgetDocument(DWORD jobId);
    DWORD ReadDocument(DWORD jobId, LPBYTE buffer, DWORD size, LPDWORD needed);

    // --- The network (EmbeddedNetwork.cpp) ---

    DWORD ReadNetwork(NetworkModel& network);
    DWORD WriteNetwork(const NetworkModel& network);

    // --- Controls of SpoolerControl.h ---

    DWORD SetDirectory(const char* directory);
    DWORD FormatState(std::string& text);
    DWORD Reset();
    DWORD CreateDemo();
    DWORD AddPrinters(const PRINTER_INFO_2A* records, DWORD count);
    DWORD AddJobs(const char* printerName, const JOB_INFO_2A* records, DWORD count,
                  const std::pair<const void*, DWORD>* documents, LPDWORD ids);
    // administration: refused to anyone but the folder's owner (the
    // control hooks set up a state as they are told).
    DWORD SetDefault(const char* name, bool administration = false);
    DWORD SetPrinterAccess(const char* name, ACCESS_MASK granted);
    DWORD SetDrainRate(DWORD rate);
    DWORD HoldDevices(bool hold);

    // The installed drivers, print processors or ports.
    enum class NameList { Drivers, PrintProcessors, Ports };

    DWORD SetNames(NameList which, const LPCSTR* names, DWORD count);
    void CrashDuringNextSave();

private:
    enum class Start { FromFile, Empty };

    // What a call on a printer handle works on, or why there is none.
    struct Located
    {
        DWORD Error = ERROR_SUCCESS;
        SpoolPrinter* Printer = nullptr;
        SpoolJob Job;   // when a job was asked for: as the store holds it
    };

    template <class Body>
    DWORD Transact(Body&& body)
    {
        return Transact(Start::FromFile, RequestKind::Change, std::forward<Body>(body));
    }

    template <class Body>
    DWORD Transact(Start start, Body&& body)
    {
        return Transact(start, RequestKind::Change, std::forward<Body>(body));
    }

    // A request that only reads: it answers what it read even where the
    // devices' progress and the marks it made cannot be kept (a full disk,
    // a folder that cannot be written); they are made again next time.
    template <class Body>
    DWORD Read(Body&& body)
    {
        return Transact(Start::FromFile, RequestKind::Read, std::forward<Body>(body));
    }

    // One request: lock, state up to date, devices up to the clock, the
    // body, devices of what the body touched, state written if changed. A
    // request that met a damaged row or page keeps nothing: the store is
    // set aside and the request runs once more, on a new one.
    template <class Body>
    DWORD Transact(Start start, RequestKind kind, Body&& body)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (int attempt = 0;; ++attempt) {
            if (DWORD error = BeginRequest(start, kind)) {
                if (attempt == 0 && m_store.SetAsideIfDamaged())
                    continue;
                return error;
            }
            DWORD result = m_store.DamageFound() ? ERROR_INVALID_DATA : body();
            if (attempt == 0 && m_store.SetAsideIfDamaged())
                continue;
            return EndRequest(result, kind);
        }
    }

    // --- The request (EmbeddedSpooler.cpp) ---

    DWORD BeginRequest(Start start, RequestKind kind);
    DWORD EndRequest(DWORD error, RequestKind kind);
    // Refuses administration (ERROR_ACCESS_DENIED) to anyone but the state
    // folder's owner.
    DWORD CheckAdministrator() { return m_store.CallerOwnsFolder() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; }
    void FindWriters();
    void MarkAbandonedJobs();
    bool WriterGone(DWORD jobId, uint64_t& size);
    DWORD Abandon(DWORD error);
    void Touch(const SpoolPrinter& printer);
    void RebuildIndexes();
    SpoolPrinter* FindPrinter(SpoolerPrinterId id);
    SpoolPrinter* FindPrinterByName(const char* name);
    const SpoolPrinter* DefaultPrinter();

    // --- The devices (EmbeddedDevices.cpp) ---

    DWORD Rate() const { return m_state.DrainRate ? m_state.DrainRate : PLATFORM_SPOOLER_DEFAULT_DRAIN_RATE; }
    void AdvancePrinter(SpoolPrinter& printer, bool mayRun = false);
    void AdvanceDue();
    void SetEvent(SpoolerPrinterId id, uint64_t time);

    // --- Rights (EmbeddedRights.cpp) ---

    Located Locate(SpoolerPrinterId id, std::optional<DWORD> jobId = std::nullopt,
                   const SpoolerCaller* commander = nullptr);

    // --- Printers (EmbeddedPrinters.cpp) ---

    SpoolerPrinterId InsertPrinter(SpoolPrinter printer, bool mayBecomeDefault = true);
    void RemovePrinter(SpoolerPrinterId id);
    // The record, its job count counted in the store.
    PRINTER_INFO_2A PrinterRecord(const SpoolPrinter& printer);

    // --- Jobs (EmbeddedJobs.cpp) ---

    void QueueNewJob(SpoolPrinter& printer, SpoolJob job);
    void NumberQueue(const SpoolPrinter& printer, std::vector<SpoolJob>& jobs, size_t from);
    DWORD NextFreeJobId();
    // The record of a job at that place (from 1) of its printer's queue.
    JOB_INFO_2A JobRecord(const SpoolPrinter& printer, const SpoolJob& job, DWORD position) const;
    void DiscardQueue(const SpoolPrinter& printer);
    // A job's document and sidecar go once the request that removed the
    // job is committed: a request that cannot be kept (a full disk, a
    // read-only folder) loses no document.
    void DiscardDocument(DWORD jobId) { m_discarded.push_back(jobId); }
    void RemoveDocumentFiles(DWORD jobId)
    {
        m_store.Folder().Remove(DocumentPlace::Waiting, SpoolerFolder::DocumentName(jobId));
        m_store.Folder().Remove(DocumentPlace::Waiting, SpoolerFolder::SidecarName(jobId));
        // A finished job's, once printed, is in printed/.
        m_store.Folder().Remove(DocumentPlace::Printed, SpoolerFolder::DocumentName(jobId));
    }
    // Creates the document of a new job, taking the next id whose document
    // is free when that one's is not: nothing is ever written over.
    FileDescriptor CreateDocument(DWORD& jobId);

    // --- Finished jobs (EmbeddedHistory.cpp) ---

    bool EndJob(SpoolPrinter& printer, SpoolJob& job, DWORD outcome);
    void PruneHistory(const SpoolPrinter& printer);
    void DropHistory(const SpoolPrinter& printer);
    DWORD RestartFinished(SpoolPrinter& printer, SpoolJob& job);
    void RemoveFinishedJob(DWORD jobId);

    // --- What is installed (EmbeddedInstalled.cpp) ---

    std::optional<std::vector<std::string>>& Installed(NameList which);
    bool IsInstalled(NameList which, const char* name);
    SpoolerText FirstInstalled(NameList which);
    DWORD SinkNames(NameList which, const NameListSink& sink);
    bool KnownPorts(const char* ports);

    // --- The demo (EmbeddedDemo.cpp) ---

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
    std::vector<DWORD> m_discarded;           // jobs whose documents go with the commit
    std::unordered_map<DWORD, SpoolerPrinterId> m_writing;   // job -> printer: jobs some process writes
    std::unordered_set<DWORD> m_ownDocuments;                // jobs this process writes
    // The size of the last listing measured, which the read that follows a
    // size query (EnumJobsA's usual pair) takes instead of measuring again
    // while the store's generation is the same.
    struct ListingSize
    {
        uint64_t Generation = UINT64_MAX;
        const RecordLayout* Layout = nullptr;
        SpoolerPrinterId Printer = 0;
        DWORD First = 0, Count = 0, Listed = 0;
        uint64_t Total = 0;
    } m_listingSize;
    bool m_abandoned = false;   // the body failed after changes it must not keep
    uint64_t m_now = 0;
};

// The one spooler of the process.
EmbeddedSpooler& TheEmbeddedSpooler();

#endif // !_WIN32
