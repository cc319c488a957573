// The embedded spooler's job store (see SpoolerStore.h): the state
// directory, opening and checking spooler.db (and bringing an older one
// forward), setting a damaged one aside, and the requests.

#include "SpoolerStore.h"

#include "PlatformControl.h"
#include "SpoolerFiles.h"
#include "SpoolerStoreSql.h"
#include "spooler/SpoolerControl.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// How many times this process is removed from the one that first used the
// spooler (counted by a fork handler, cheaper than asking for the process
// id at every request).
unsigned ForkCount()
{
    static std::atomic<unsigned> forks{0};
    static const bool counting = [] {
        ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); });
        return true;
    }();
    (void)counting;
    return forks.load();
}

std::string DirectoryFromEnvironment()
{
    if (const char* chosen = std::getenv(PLATFORM_SPOOLER_ENV); chosen && chosen[0])
        return chosen;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/quillet/spooler";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/state/quillet/spooler";
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The first of path + suffix, path + suffix + ".2", ... that is free.
std::string FreeName(const std::string& path, const char* suffix)
{
    std::string name = path + suffix;
    for (int number = 2; Exists(name); ++number)
        name = path + suffix + "." + std::to_string(number);
    return name;
}

// The Win32 error of a state folder or store that cannot be used for the
// errno given: no access, a full disk, a path through a file.
DWORD UnusableError(int error)
{
    if (error == ENOTDIR)
        return ERROR_DIRECTORY;
    DWORD mapped = FileError(error);
    return mapped == ERROR_WRITE_FAULT ? RPC_S_SERVER_UNAVAILABLE : mapped;
}

// Why a store opened for writing cannot be written, as the error a change
// then fails with: ERROR_DISK_FULL, ERROR_ACCESS_DENIED, or 0 when the
// failure is of another kind.
DWORD WriteCause(int result, int systemError)
{
    if (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG || (result & 0xFF) == SQLITE_FULL)
        return ERROR_DISK_FULL;
    if (systemError == EACCES || systemError == EPERM || systemError == EROFS || (result & 0xFF) == SQLITE_READONLY ||
        (result & 0xFF) == SQLITE_PERM)
        return ERROR_ACCESS_DENIED;
    return 0;
}

const char* CauseText(DWORD cause)
{
    return cause == ERROR_DISK_FULL ? "the disk is full" : "it cannot be written";
}


// A state.txt is the text state of a spooler that was never released, and
// nothing reads one. It is named once, when a new store is started beside
// it, so that nobody takes the printers it lists for lost.
void ReportStateFile(const std::string& directory)
{
    const std::string path = directory + "/state.txt";
    if (Exists(path))
        std::fprintf(stderr, "Quillet spooler: %s: an old state file, no longer read; left as it is\n", path.c_str());
}

} // namespace

// --- Opening -----------------------------------------------------------------------

void SpoolerStore::SetDirectory(const char* directory)
{
    if (m_inRequest)
        Rollback();
    m_directory = directory ? directory : "";
    m_resolved.clear();
    m_reported.clear();
    m_database.Close();
    m_known = false;
}

const std::string& SpoolerStore::Directory()
{
    if (m_resolved.empty())
        m_resolved = m_directory.empty() ? DirectoryFromEnvironment() : m_directory;
    return m_resolved;
}

void SpoolerStore::Report(const std::string& line)
{
    std::fprintf(stderr, "Quillet spooler: %s\n", line.c_str());
}

void SpoolerStore::ReportOnce(const std::string& line)
{
    if (m_reported.insert(line).second)
        Report(line);
}

// Opens the store: the folder made (private) when it can be, a store
// made when there is none, a damaged one set aside, one that cannot be
// written opened for reading. Reported once when it cannot be used.
DWORD SpoolerStore::Open()
{
    m_known = false;
    m_marking = false;
    m_markedNextJobId = 0;
    m_readOnly = false;
    m_readOnlyCause = 0;
    const std::string& directory = Directory();
    m_folder.SetPath(directory);
    bool writable = false;
    if (int error = m_folder.Prepare(writable)) {
        ReportOnce(directory + ": the state folder cannot be used (" + std::strerror(error) + ")");
        return UnusableError(error);
    }
    m_ownsFolder = m_folder.OwnedByCaller();
    const std::string path = DatabasePath();
    // A store found damaged is set aside and the next attempt starts anew;
    // one that cannot be set aside is not worked on.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                const int error = errno;
                ReportOnce(path + ": cannot be read (" + std::strerror(error) + ")");
                return UnusableError(error);
            }
            if (!writable)
                return OpenForReading(ERROR_ACCESS_DENIED, "the state folder cannot be written");
            if (DWORD error = CreateStoreFile()) {
                if (error == ERROR_DISK_FULL || error == ERROR_ACCESS_DENIED)
                    return OpenForReading(error, "no job store could be made");
                ReportOnce(path + ": no job store could be made (error " + std::to_string(error) + ")");
                return error;
            }
        } else if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode)) {
            // As on Windows, a folder where a file is asked for is no access.
            ReportOnce(path + (S_ISDIR(info.st_mode)  ? ": a folder, not a job store; left as it is"
                               : S_ISLNK(info.st_mode) ? ": a symbolic link, not followed; left as it is"
                                                       : ": not a file; left as it is"));
            return ERROR_ACCESS_DENIED;
        } else if ((info.st_mode & 07777) != 0600 && info.st_uid == ::geteuid()) {
            for (const char* suffix : {"", "-wal", "-shm"})
                ::chmod((path + suffix).c_str(), 0600);
        }
        if (!writable)
            return OpenForReading(ERROR_ACCESS_DENIED, "the state folder cannot be written");

        int result = m_database.Open(path);
        if (result == SQLITE_OK) {
            m_openForks = ForkCount();
            if (::stat(path.c_str(), &m_opened) != 0)
                std::memset(&m_opened, 0, sizeof m_opened);
            std::string reason;
            if (CheckStore(reason)) {
                m_reported.clear();
                return ERROR_SUCCESS;
            }
            if (m_foreignLog) {
                // Opened again without it.
                if (!SetLogAside(reason))
                    return ERROR_INVALID_DATA;
                continue;
            }
            if (!reason.empty()) {
                if (!SetAside(reason))
                    return ERROR_INVALID_DATA;
                continue;
            }
        }
        const int systemError = result == SQLITE_OK ? m_checkSystemError
                                : m_database.SystemErrno() ? m_database.SystemErrno()
                                                           : m_database.LastSystemError();
        const std::string message = result == SQLITE_OK ? m_checkMessage : m_database.LastMessage();
        if (result == SQLITE_OK)
            result = m_checkResult;
        m_database.Close();
        if (DWORD cause = WriteCause(result, systemError))
            return OpenForReading(cause, CauseText(cause));
        ReportOnce(path + ": cannot be opened (" + message + ")");
        return SqliteError(result, systemError) ? SqliteError(result, systemError) : RPC_S_SERVER_UNAVAILABLE;
    }
    return RPC_S_SERVER_UNAVAILABLE;
}

// Opens the store for reading only, for the cause given (what every change
// then fails with): the file as it is, its log read when there is one;
// without a store, an empty spooler that nothing can be added to.
DWORD SpoolerStore::OpenForReading(DWORD cause, const std::string& why)
{
    m_marking = false;
    m_readOnly = true;
    m_readOnlyCause = cause;
    const std::string path = DatabasePath();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        ReportOnce(Directory() + ": " + why + "; no job store there, the spooler is empty and changes fail");
        if (m_database.Open(":memory:") != SQLITE_OK || CreateSchema() != ERROR_SUCCESS)
            return ERROR_NOT_ENOUGH_MEMORY;
        m_openForks = ForkCount();
        std::memset(&m_opened, 0, sizeof m_opened);
        return ERROR_SUCCESS;
    }
    // The log is read through its shared-memory file; where that can be
    // neither found nor made, and there is no log to read, the file is
    // read as unchanging.
    struct stat log;
    const bool hasLog = ::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0;
    int result = SQLITE_CANTOPEN;
    std::string failure;
    // A log of another store is not read: the file is read without it.
    bool foreignLog = false;
    for (SqliteDatabase::Mode mode : {SqliteDatabase::Mode::ReadOnly, SqliteDatabase::Mode::Unchanging}) {
        if (mode == SqliteDatabase::Mode::Unchanging && hasLog && !foreignLog)
            break;
        int64_t application = 0, version = 0;
        if ((result = m_database.Open(path, mode)) == SQLITE_OK &&
            (result = m_database.Execute("BEGIN")) == SQLITE_OK &&
            (result = m_database.Query("PRAGMA application_id", application)) == SQLITE_OK &&
            (result = m_database.Query("PRAGMA user_version", version)) == SQLITE_OK) {
            std::string foreign;
            if (mode == SqliteDatabase::Mode::ReadOnly && hasLog && version == SchemaVersion &&
                ForeignLogForReading(foreign)) {
                m_database.Execute("COMMIT");
                m_database.Close();
                ReportOnce(path + "-wal: " + foreign + "; not read, and it cannot be moved aside here");
                foreignLog = true;
                continue;
            }
            m_database.Execute("COMMIT");
            if (application != StoreApplicationId || version != SchemaVersion) {
                m_database.Close();
                ReportOnce(path + ": " + why + ", and it is " +
                           (application != StoreApplicationId ? std::string("not a job store of this spooler")
                                                              : "of schema version " + std::to_string(version)) +
                           ", which cannot be set aside or brought forward here");
                return ERROR_INVALID_DATA;
            }
            m_openForks = ForkCount();
            if (::stat(path.c_str(), &m_opened) != 0)
                std::memset(&m_opened, 0, sizeof m_opened);
            ReportOnce(path + ": " + why + "; opened for reading only, changes fail");
            return ERROR_SUCCESS;
        }
        failure = m_database.LastMessage();
        m_database.Close();
        if (IsDamage(result))
            break;
    }
    ReportOnce(path + ": " + why + ", and it cannot be read either (" + failure + ")");
    return IsDamage(result) ? ERROR_INVALID_DATA : cause;
}

// Makes a new store whole under a name of its own, then puts it in place
// unless another process did first; a crash meanwhile leaves no store in
// place, never an empty one. Its first job id is above every id the folder
// holds.
DWORD SpoolerStore::CreateStoreFile()
{
    const std::string path = DatabasePath();
    const std::string building = path + ".new-" + std::to_string(::getpid());
    ::unlink(building.c_str());
    ::unlink((building + "-journal").c_str());
    {
        FileDescriptor file(::open(building.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.Valid())
            return FileError(errno);
        MakeFilePrivate(file.Get());
    }
    const FolderContents contents = m_folder.Scan();
    const DWORD highest = std::max(contents.HighestId, HighestIdSetAside(contents));
    DWORD error = ERROR_SUCCESS;
    if (m_database.Open(building) != SQLITE_OK || m_database.Execute("BEGIN IMMEDIATE") != SQLITE_OK)
        error = SqliteError(m_database.LastResult(), m_database.SystemErrno());
    if (!error)
        error = CreateSchema(highest < 0xFFFFFFFFu ? highest + 1 : 1);
    if (!error && m_database.Execute("COMMIT") != SQLITE_OK)
        error = SqliteError(m_database.LastResult(), m_database.LastSystemError());
    m_database.Close();
    if (!error && ::link(building.c_str(), path.c_str()) != 0 && errno != EEXIST)
        error = FileError(errno);
    ::unlink(building.c_str());
    if (!error)
        ReportStateFile(Directory());
    return error;
}

// Checks the file just opened, and makes the tables in an empty one; false
// with a reason when the file is not a sound store of this spooler, false
// without one when the check itself failed (busy, out of memory, a read
// error).
bool SpoolerStore::CheckStore(std::string& reason)
{
    reason.clear();
    m_foreignLog = false;
    m_wrote = false;
    ReadRecordedIdentity();
    auto fail = [&](int result) {
        m_checkResult = result;
        m_checkMessage = m_database.LastMessage();
        m_checkSystemError = m_database.SystemErrno() ? m_database.SystemErrno() : m_database.LastSystemError();
        if (IsDamage(result))
            reason = m_checkMessage;
        m_database.Execute("ROLLBACK");
        m_marking = false;
        return false;
    };
    // Nothing is written before the file is known to be ours: a foreign
    // database is not even switched to the write-ahead log.
    int result = m_database.Execute("PRAGMA foreign_keys = ON; BEGIN IMMEDIATE");
    if (result != SQLITE_OK)
        return fail(result);
    int64_t application = 0, version = 0, tables = 0;
    if ((result = m_database.Query("PRAGMA application_id", application)) != SQLITE_OK ||
        (result = m_database.Query("PRAGMA user_version", version)) != SQLITE_OK ||
        (result = m_database.Query("SELECT count(*) FROM sqlite_master", tables)) != SQLITE_OK)
        return fail(result);

    // What the folder holds, read under the store's lock: no other
    // process is between making a document and recording its job. Its
    // places are read whole only when the store is new here or may have
    // lost records (RecoverAtOpening).
    FolderContents contents = m_folder.Scan(false);
    if (application == 0 && version == 0 && tables == 0) {
        // A new store is never empty in its place (CreateStoreFile): an
        // empty file beside what a store left is what a crash in a first
        // write leaves, or worse.
        contents = m_folder.Scan();
        if (contents.StoreWasHere()) {
            reason = "an empty file where a job store was kept before";
            m_database.Execute("ROLLBACK");
            return false;
        }
        if (CreateSchema(std::max<DWORD>(contents.HighestId + 1, 1)) != ERROR_SUCCESS)
            return fail(m_database.LastResult() ? m_database.LastResult() : SQLITE_IOERR);
        ReportStateFile(Directory());
    } else if (application != StoreApplicationId) {
        reason = "not a job store of this spooler";
        m_database.Execute("ROLLBACK");
        return false;
    } else if (version > SchemaVersion || version < 1) {
        reason = "a job store of schema version " + std::to_string(version) + ", this spooler reads 1 to " +
                 std::to_string(SchemaVersion);
        m_database.Execute("ROLLBACK");
        return false;
    } else {
        if ((result = CheckIdentity(version, reason)) != SQLITE_OK)
            return fail(result);
        if (m_foreignLog)
            return false;
        // The pages of every table but the jobs are read once per process:
        // a damaged file is found here, before a request takes any of it as
        // true. The jobs, which can be many, are checked row by row as a
        // request reads them (SpoolerStoreRows.cpp), so that opening a store
        // costs the same whatever its queues hold.
        std::string verdict;
        if ((result = CheckTables(verdict)) != SQLITE_OK)
            return fail(result);
        if (verdict != "ok") {
            reason = "damaged (" + verdict + ")";
            m_database.Execute("ROLLBACK");
            return false;
        }
        for (int64_t step = version; step < SchemaVersion; ++step)
            if ((result = m_database.Execute(MigrationStep(step))) != SQLITE_OK)
                return fail(result);
        if (version < SchemaVersion &&
            (result = m_database.Execute(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str())) !=
                SQLITE_OK)
            return fail(result);
    }
    m_failure = SQLITE_OK;
    const int64_t nextJobId = RecoverAtOpening(contents);
    KeepIdentity(version != SchemaVersion);
    MarkAtOpening(nextJobId);
    if (m_failure != SQLITE_OK) {
        result = m_failure;
        m_failure = SQLITE_OK;
        return fail(result);
    }
    if ((result = m_database.Execute("COMMIT")) != SQLITE_OK)
        return fail(result);
    RecordIdentity();
    // The log makes a change cost what it changes, and lets readers read
    // while a writer writes. NORMAL syncs the log at checkpoints, not at
    // every commit: a commit is safe from the crash of any process, and only
    // a power cut can take the last ones, as it can the last bytes of a
    // document (which are never synced either).
    if ((result = m_database.Execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL")) != SQLITE_OK)
        return fail(result);
    return true;
}

// The quick check of every table but Jobs (with their indexes): verdict
// gets "ok" or the first fault found.
int SpoolerStore::CheckTables(std::string& verdict)
{
    std::vector<std::string> tables;
    {
        sqlite3_stmt* statement =
            m_database.Statement("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Jobs' ORDER BY name");
        if (!statement)
            return m_database.LastResult();
        StatementUse use(statement);
        int result;
        while ((result = use.Step()) == SQLITE_ROW)
            tables.push_back(use.Text(0).value_or(""));
        if (result != SQLITE_DONE)
            return result;
    }
    verdict = "ok";
    for (const std::string& table : tables) {
        // The name comes from the schema; quoted, it is only ever a name.
        std::string sql = "PRAGMA quick_check(\"";
        for (char c : table)
            sql += c == '"' ? std::string("\"\"") : std::string(1, c);
        sql += "\")";
        if (int result = m_database.QueryOnce(sql, verdict))
            return result;
        if (verdict != "ok")
            return SQLITE_OK;
    }
    return SQLITE_OK;
}

DWORD SpoolerStore::CreateSchema(DWORD firstJobId)
{
    std::string sql = Sql().Schema;
    for (int64_t step = 1; step < SchemaVersion; ++step)
        sql += MigrationStep(step);
    sql += "PRAGMA application_id = " + std::to_string(StoreApplicationId) +
           "; PRAGMA user_version = " + std::to_string(SchemaVersion) + ";";
    if (m_database.Execute(sql.c_str()) != SQLITE_OK)
        return SqliteError(m_database.LastResult());
    SpoolState empty;
    empty.NextJobId = firstJobId;
    m_failure = SQLITE_OK;
    PutSettings(empty);
    if (m_failure != SQLITE_OK) {
        DWORD error = SqliteError(m_failure);
        m_failure = SQLITE_OK;
        return error;
    }
    return ERROR_SUCCESS;
}

// Moves the damaged store (and its log) aside, unless another process did
// so already and the file there is a new one; false when it could not be
// moved (and is not worked on). The log goes first: a crash between the
// two moves leaves the damaged store without its log, never a new store
// with the old log beside it; and the name the log took is the one the
// store takes next.
bool SpoolerStore::SetAside(const std::string& reason)
{
    m_database.Close();
    m_known = false;
    m_marking = false;
    const std::string path = DatabasePath();
    struct stat current;
    if (::stat(path.c_str(), &current) != 0 || current.st_ino != m_opened.st_ino || current.st_dev != m_opened.st_dev)
        return true;
    std::string aside = FreeName(path, ".damaged");
    ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        const int error = errno;
        ReportOnce(path + ": " + reason + "; it cannot be moved aside (" + std::strerror(error) + ") and is left as it is");
        return false;
    }
    Report(path + ": " + reason + "; moved aside as " + aside + ", a new job store is started");
    return true;
}

// Moves a log that is not this store's aside (CheckStore found it, and its
// transaction still holds the write lock: no process writes to the log
// while it moves). The connection that read it closes without the
// checkpoint that would write it into the store; the shared memory, which
// indexes it, goes too. False when it could not be moved (and the store is
// not worked on).
bool SpoolerStore::SetLogAside(const std::string& reason)
{
    m_foreignLog = false;
    const std::string log = LogPath();
    const std::string aside = FreeName(log, ".foreign");
    const bool moved = ::rename(log.c_str(), aside.c_str()) == 0;
    const int error = errno;
    m_database.Execute("ROLLBACK");
    m_database.CloseLeavingLog();
    m_known = false;
    if (!moved && error != ENOENT) {
        ReportOnce(log + ": " + reason + "; it cannot be moved aside (" + std::strerror(error) +
                   "), so the store is not opened");
        return false;
    }
    ::unlink((DatabasePath() + "-shm").c_str());
    if (moved)
        Report(log + ": " + reason + "; moved aside as " + aside +
               " and not read, the jobs only this store's own log knew come back from their sidecars");
    return true;
}

// --- Requests ----------------------------------------------------------------------

DWORD SpoolerStore::Begin(bool& changed, RequestKind kind)
{
    changed = false;
    if (m_inRequest)
        Rollback();
    // A connection inherited from the parent process is never used here.
    if (m_database.IsOpen() && m_openForks != ForkCount()) {
        m_database.Close();
        m_known = false;
    }
    // A store moved aside or removed by someone else is let go of; so is
    // one open for reading when a change is asked for, which may be
    // possible again (room made on the disk).
    if (m_database.IsOpen()) {
        struct stat current;
        const bool moved = ::stat(DatabasePath().c_str(), &current) != 0 || current.st_ino != m_opened.st_ino ||
                           current.st_dev != m_opened.st_dev;
        if ((moved && !(m_readOnly && m_opened.st_ino == 0)) || (m_readOnly && kind == RequestKind::Change)) {
            m_database.Close();
            m_known = false;
        }
    }
    if (!m_database.IsOpen())
        if (DWORD error = Open())
            return error;

    int result = m_database.Execute(m_readOnly ? "BEGIN" : "BEGIN IMMEDIATE");
    if (result != SQLITE_OK) {
        const DWORD cause = WriteCause(result, m_database.LastSystemError());
        if (m_readOnly || (!IsDamage(result) && !cause))
            return SqliteError(result, m_database.LastSystemError());
        if (cause) {
            m_database.Close();
            if (DWORD error = OpenForReading(cause, CauseText(cause)))
                return error;
        } else {
            if (!SetAside(m_database.LastMessage()))
                return ERROR_INVALID_DATA;
            if (DWORD error = Open())
                return error;
        }
        if ((result = m_database.Execute(m_readOnly ? "BEGIN" : "BEGIN IMMEDIATE")) != SQLITE_OK)
            return SqliteError(result);
    }
    m_inRequest = true;
    m_failure = SQLITE_OK;
    m_damage.clear();
    m_wrote = false;
    int64_t version = 0;
    if ((result = m_database.Query("PRAGMA data_version", version)) != SQLITE_OK) {
        Rollback();
        return SqliteError(result);
    }
    // Another process committed since: it may have moved the mark on.
    if (m_known && version != m_dataVersion)
        m_markedNextJobId = 0;
    changed = !m_known || version != m_dataVersion;
    m_dataVersion = version;
    if (changed)
        ++m_generation;
    return ERROR_SUCCESS;
}

DWORD SpoolerStore::Load(SpoolState& state)
{
    std::string fault;
    SpoolState loaded;
    DWORD error = LoadRows(loaded, fault);
    if (error == ERROR_SUCCESS && fault.empty()) {
        state = std::move(loaded);
        return ERROR_SUCCESS;
    }
    if (fault.empty() && !IsDamage(m_database.LastResult()))
        return error;
    if (fault.empty())
        fault = m_database.LastMessage();
    if (m_readOnly) {
        ReportOnce(DatabasePath() + ": " + fault + "; it cannot be set aside here");
        return ERROR_INVALID_DATA;
    }
    // Damage the check at opening could not see (a log written since, or
    // values outside what the columns allow): the store goes aside and the
    // request goes on with a new one (which holds only what came back of
    // the old one's documents).
    Rollback();
    if (!SetAside(fault))
        return ERROR_INVALID_DATA;
    bool changed = false;
    if ((error = Begin(changed)) != ERROR_SUCCESS)
        return error;
    loaded = SpoolState();
    fault.clear();
    if ((error = LoadRows(loaded, fault)) != ERROR_SUCCESS || !fault.empty())
        return error ? error : ERROR_INVALID_DATA;
    state = std::move(loaded);
    return ERROR_SUCCESS;
}

bool SpoolerStore::SetAsideIfDamaged()
{
    if (m_damage.empty())
        return false;
    const std::string reason = m_damage;
    m_damage.clear();
    Rollback();
    SetAside(reason);
    return true;
}

DWORD SpoolerStore::Commit()
{
    if (!m_inRequest)
        return ERROR_SUCCESS;
    // A store open for reading keeps nothing: a change fails with the
    // reason it could not be opened for writing.
    if (m_readOnly && m_wrote) {
        Rollback();
        return m_readOnlyCause;
    }
    if (m_wrote)
        MarkLog();
    if (m_failure != SQLITE_OK) {
        DWORD error = SqliteError(m_failure, m_failureSystemError);
        Rollback();
        return error;
    }
    if (m_crashDuringNextCommit)
        ::_exit(PLATFORM_SPOOLER_CRASH_EXIT_CODE);
    int result = m_database.Execute("COMMIT");
    if (result != SQLITE_OK) {
        DWORD error = SqliteError(result, m_database.LastSystemError());
        Rollback();
        return error;
    }
    m_inRequest = false;
    m_known = true;
    return ERROR_SUCCESS;
}

void SpoolerStore::Rollback()
{
    ++m_generation;
    if (m_inRequest && m_database.IsOpen())
        m_database.Execute("ROLLBACK");
    m_inRequest = false;
    m_known = false;
    m_failure = SQLITE_OK;
}

DWORD SpoolerStore::MarkJobIds(DWORD nextJobId)
{
    if (!m_marking || nextJobId == m_markedNextJobId)
        return ERROR_SUCCESS;
    if (int error = m_folder.WriteMark(nextJobId, static_cast<uint64_t>(m_identity))) {
        m_markedNextJobId = 0;
        errno = error;
        return FileError(error);
    }
    m_markedNextJobId = nextJobId;
    return ERROR_SUCCESS;
}

// Every change of a request passes its result here.
void SpoolerStore::KeepFailure(int result)
{
    ++m_generation;
    m_wrote = true;
    if (result != SQLITE_DONE && result != SQLITE_OK && m_failure == SQLITE_OK) {
        m_failure = result;
        m_failureSystemError = errno;
    }
}

