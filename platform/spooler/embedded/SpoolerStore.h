// Where the embedded spooler keeps its state, and how processes share it:
// the job store, an SQLite database (spooler.db) in the state directory,
// beside the documents: jobs/<id>.prn while a job waits, printed/<id>.prn
// once it has been printed, each the exact bytes written.
//
// - Every request of the spooler is one transaction of the store (Begin,
//   the changes, Commit), begun with the write lock taken, so requests of
//   different processes never interleave and a crash at any moment leaves
//   the state before the request or after it. SQLite's write-ahead log
//   keeps a change's cost to the rows it changes, whatever else is queued.
// - A process keeps the state it read (SpoolState: the printers and the
//   spooler's own values) and reads it again only when another process
//   committed since (Begin's changed). The jobs are never read whole: a
//   request reads the rows it needs (a job by its id, a queue's last or
//   printing job, a listing row by row), so that its cost does not grow
//   with the queues it leaves alone.
// - One connection per process, opened on first use, again in a process
//   made by fork (the parent's is never touched there) and when the
//   directory is set.
// - A file that is not a job store of this spooler, or a damaged one, is
//   reported on stderr once (file and reason), moved aside, and a new store
//   is started in its place; nothing is overwritten silently. So is an
//   empty file where a store was kept before (documents, printed ones,
//   orphans or a store set aside are there): what a crash in the first
//   write leaves. A new store is made whole beside the folder's files and
//   only then put in place, so a crash never leaves an empty one. A
//   state.txt found when a new store is started is named on stderr and
//   left alone: no spooler reads one.
// - Job ids are never used twice in a folder: a store starts above the
//   highest id of any document there (waiting, printed or orphaned) and of
//   any store set aside, and ids only grow, so a new document never
//   overwrites an old one.
// - A document that no job refers to (its record lost with a log that was
//   removed or damaged, or with a store set aside) comes back at opening as
//   a job, marked "Recovered", when its sidecar (JobSidecar.h) names a
//   printer of the store; otherwise it is moved to orphans/. Either way it
//   is reported once, with its size, and never deleted. The folder's places
//   are read whole for that only when records may be lost: a new store, or
//   one whose next job id is not the folder's mark of the ids handed out
//   (SpoolerFolder.h), or one that finds a document at its next id. Every
//   other opening costs the same whatever the folder holds (see
//   SpoolerRecovery.cpp).
// - A log (spooler.db-wal) brought from another store is found out at
//   opening: every write transaction rewrites the store's row with the
//   identity the store was given when it was made, also kept in
//   spooler.id, which no log can change. A log that shows another identity
//   is moved aside (spooler.db-wal.foreign), reported once, never deleted
//   and never read; the store opens without it, and what this store's own
//   log held of its jobs comes back from their sidecars, as for a lost log.
// - A store that cannot be opened is reported once (file and reason) and
//   its request answers the error that names the cause. A folder or store
//   the process cannot write (read-only media, another user's folder open
//   to it, a full disk) is opened for reading: requests that only read
//   work, and those that change something fail with ERROR_ACCESS_DENIED
//   or ERROR_DISK_FULL.
// (Linux layer only.)
#pragma once

#include "SpoolerFolder.h"
#include "SpoolerState.h"
#include "SqliteDatabase.h"

#ifndef _WIN32

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

// Whether a request only reads (a listing) or changes the state. A read
// needs neither write access nor free space: what it would keep of the
// devices' progress is kept when it can be, and redone otherwise.
enum class RequestKind { Read, Change };

class SpoolerStore
{
public:
    // Null: the directory the environment names. Closes the store.
    void SetDirectory(const char* directory);

    // The state directory; the environment's choice is read on first use.
    const std::string& Directory();
    // The folder's places and documents (its path is the directory's).
    const SpoolerFolder& Folder()
    {
        m_folder.SetPath(Directory());
        return m_folder;
    }
    std::string JobDocumentPath(DWORD jobId) { return Directory() + "/jobs/" + std::to_string(jobId) + ".prn"; }
    std::string PrintedDocumentPath(DWORD jobId) { return Directory() + "/printed/" + std::to_string(jobId) + ".prn"; }

    // Begins a request: opens the store when needed and takes its write
    // lock (waiting for other processes). changed tells that the state may
    // differ from what this process last read, so it must be loaded again.
    // A change asked of a store opened for reading tries to open it for
    // writing again first.
    DWORD Begin(bool& changed, RequestKind kind = RequestKind::Change);
    // Whether the store is open for reading only, and why changes fail
    // (ERROR_ACCESS_DENIED, ERROR_DISK_FULL).
    bool ReadOnly() const { return m_readOnly; }
    // Whether the caller owns the state folder (of the last opening).
    bool CallerOwnsFolder() const { return m_ownsFolder; }
    // Writes a line on stderr: an event (a store set aside, a document
    // moved), or a lasting condition (a store that cannot be written),
    // said once until the store opens soundly again.
    static void Report(const std::string& line);
    void ReportOnce(const std::string& line);
    // Reads the state but the jobs (in a request). A store that turns out
    // damaged is set aside and the request goes on with an empty new one.
    DWORD Load(SpoolState& state);
    // Ends a request. The first change that failed fails the commit, and
    // then nothing of the request is kept (as by Rollback).
    DWORD Commit();
    // Ends a request keeping none of its changes; the next Begin says
    // changed, as the state in memory holds them.
    void Rollback();
    // Makes the next Begin say changed.
    void Forget() { m_known = false; }

    // Changes of the open request. A failure is kept for Commit.
    void PutSettings(const SpoolState& state);
    void PutDrivers(const SpoolState& state);
    void PutPrintProcessors(const SpoolState& state);
    void PutPorts(const SpoolState& state);
    void PutNetwork(const SpoolState& state);
    void PutPrinter(const SpoolPrinter& printer);
    void RemovePrinter(DWORD printerId);   // and its jobs
    void PutJob(DWORD printerId, const SpoolJob& job);
    void RemoveJob(DWORD jobId);
    void RemoveJobsOf(DWORD printerId);
    // Removes every row (an empty spooler) and every document.
    void Clear();
    // Whether a job of that id exists, committed or in this request.
    bool JobIdInUse(DWORD jobId);

    // Jobs of the open request, read as it needs them, each row checked as
    // it is read. A damaged row or page makes the read answer as if there
    // were no job and is kept (DamageFound): the request is then run again
    // on a new store, the damaged one set aside (SetAsideIfDamaged). Other
    // failures are kept for Commit.
    bool ReadJob(DWORD printerId, DWORD jobId, SpoolJob& job);
    bool LastJob(DWORD printerId, SpoolJob& job);
    // The first job of the queue that is printing.
    bool RunningJob(DWORD printerId, SpoolJob& job);
    // The first job from QueueKey fromKey on with none of the status bits
    // waiting.
    bool NextJobThatMayPrint(DWORD printerId, int64_t fromKey, DWORD waiting, SpoolJob& job);
    DWORD QueueLength(DWORD printerId);
    bool QueueEmpty(DWORD printerId);
    // The place (from 1) in its queue of the job at that QueueKey.
    DWORD QueuePosition(DWORD printerId, int64_t key);
    // Calls each with jobs first to first + count - 1 of a queue in order,
    // one at a time (the job is reused); stops when each answers false. each
    // must not change the jobs.
    void ReadQueue(DWORD printerId, DWORD first, DWORD count, const std::function<bool(const SpoolJob&)>& each);
    // The same for a listing: the job's numbers, and its texts (one per text
    // field of JobFields, null for none) pointing into the row, valid
    // during the call; nothing is copied.
    void ReadQueueRows(DWORD printerId, DWORD first, DWORD count,
                       const std::function<bool(const SpoolJob&, const char* const*)>& each);
    // A whole queue, for the requests that reorder it.
    void ReadQueue(DWORD printerId, std::vector<SpoolJob>& jobs);
    // Whether a queue has a job that is not finished (SpoolerHistory.h).
    bool HasLiveJobs(DWORD printerId);
    // The finished jobs a printer keeps, the oldest first.
    void ReadFinishedJobs(DWORD printerId, std::vector<SpoolJob>& jobs);
    // Every printing job, with its printer.
    void ReadRunningJobs(std::vector<std::pair<DWORD, SpoolJob>>& jobs);
    // Every job being written: its id and printer.
    void ReadWriters(std::vector<std::pair<DWORD, DWORD>>& jobs);
    void ReadJobIds(DWORD printerId, std::vector<DWORD>& ids);
    bool DamageFound() const { return !m_damage.empty(); }
    // Changes whenever the stored state may have: a change of this process,
    // a commit of another, a request undone. What was read under the same
    // generation still holds.
    uint64_t Generation() const { return m_generation; }
    // Ends a request that met damage: nothing of it is kept, the store is
    // set aside and the next Begin starts a new one. False (and nothing
    // done) when the request met none.
    bool SetAsideIfDamaged();

    // Marks the ids below nextJobId as handed out (the folder's mark), before
    // a document of such an id is made; the mark goes with the request's
    // changes too, when the next id changed (PutSettings). An error when the
    // mark cannot be written: the document must not be made then.
    DWORD MarkJobIds(DWORD nextJobId);

    // Makes the process end (PLATFORM_SPOOLER_CRASH_EXIT_CODE) at the next
    // commit after the request's changes were made and before they are
    // committed, as a crash would.
    void CrashDuringNextCommit() { m_crashDuringNextCommit = true; }

private:
    DWORD Open();
    DWORD OpenForReading(DWORD cause, const std::string& why);
    bool CheckStore(std::string& reason);
    int CheckTables(std::string& verdict);
    bool ReadJobRow(const StatementUse& use, SpoolJob& job, DWORD* printerId = nullptr, const char** texts = nullptr);
    void KeepReadFailure(int result);
    DWORD CreateSchema(DWORD firstJobId = 1);
    DWORD CreateStoreFile();
    bool SetAside(const std::string& reason);
    bool SetLogAside(const std::string& reason);
    void KeepFailure(int result);
    DWORD LoadRows(SpoolState& state, std::string& fault);

    // --- The store's identity (SpoolerIdentity.cpp) ---

    void ReadRecordedIdentity();
    int CheckIdentity(int64_t version, std::string& reason);
    bool ForeignLogForReading(std::string& reason);
    void KeepIdentity(bool changed);
    void RecordIdentity();
    void MarkLog();
    std::string IdentityPath() { return Directory() + "/spooler.id"; }
    std::string LogPath() { return DatabasePath() + "-wal"; }

    // --- At opening (SpoolerRecovery.cpp) ---

    DWORD HighestIdSetAside(const FolderContents& contents);
    void RecoverEnds();
    int64_t RecoverAtOpening(FolderContents contents);
    void MarkAtOpening(int64_t nextJobId);
    void RecoverDocument(DWORD jobId);
    void MoveToOrphans(DWORD jobId, const std::string& why);
    bool FindPrinterId(const std::string& name, DWORD& printerId);
    int64_t LastQueueKey(DWORD printerId);

    std::string DatabasePath() { return Directory() + "/spooler.db"; }

    std::string m_directory;   // as set; empty: from the environment
    std::string m_resolved;
    SpoolerFolder m_folder;
    SqliteDatabase m_database;
    bool m_readOnly = false;     // opened for reading only
    DWORD m_readOnlyCause = 0;   // what a change then fails with
    bool m_ownsFolder = true;
    bool m_wrote = false;        // the request made a change
    std::set<std::string> m_reported;
    int m_checkResult = 0;        // why the check at opening failed
    int m_checkSystemError = 0;
    std::string m_checkMessage;
    struct stat m_opened = {};   // the database file as opened
    unsigned m_openForks = 0;    // fork count when it was opened
    int64_t m_dataVersion = -1;  // of the last request, to see other processes' commits
    bool m_known = false;        // the state in memory is the store's as of m_dataVersion
    bool m_inRequest = false;
    int m_failure = 0;           // the first failed change of the request (SQLite result)
    int m_failureSystemError = 0;
    std::string m_damage;        // what the request found damaged; empty: nothing
    uint64_t m_generation = 0;
    bool m_crashDuringNextCommit = false;
    bool m_marking = false;         // the store is open for writing and was brought in line with the folder
    DWORD m_markedNextJobId = 0;    // the mark as this process last read or wrote it; 0: not known
    DWORD m_markFound = 0;          // the sound mark of this store found at opening; 0: none
    int64_t m_identity = 0;          // of the open store; 0: none yet
    int64_t m_recordedIdentity = 0;  // in spooler.id at opening; 0: none there
    bool m_foreignLog = false;       // the check found another store's log (SetLogAside follows)
};

#endif // !_WIN32
