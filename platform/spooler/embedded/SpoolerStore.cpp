// The embedded spooler's job store (see SpoolerStore.h): the state
// directory, opening and checking spooler.db (and bringing an older one
// forward), setting a damaged one aside, and the requests.

#include "SpoolerStore.h"

#include "PlatformControl.h"
#include "SpoolerFiles.h"
#include "SpoolerStoreSql.h"
#include "spooler/SpoolerControl.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

void Report(const std::string& path, const std::string& reason, const std::string& aside, const char* outcome)
{
    std::fprintf(stderr, "Quillet spooler: %s: %s; moved aside as %s, %s\n", path.c_str(), reason.c_str(),
                 aside.c_str(), outcome);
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
    m_database.Close();
    m_known = false;
}

const std::string& SpoolerStore::Directory()
{
    if (m_resolved.empty())
        m_resolved = m_directory.empty() ? DirectoryFromEnvironment() : m_directory;
    return m_resolved;
}

DWORD SpoolerStore::Open()
{
    m_known = false;
    const std::string& directory = Directory();
    if (!MakeDirectories(directory + "/jobs") || !MakeDirectories(directory + "/printed"))
        return RPC_S_SERVER_UNAVAILABLE;
    // A store found damaged is set aside and the next attempt starts anew;
    // one that cannot be set aside is not worked on.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int result = m_database.Open(DatabasePath());
        if (result != SQLITE_OK)
            return RPC_S_SERVER_UNAVAILABLE;
        m_openForks = ForkCount();
        if (::stat(DatabasePath().c_str(), &m_opened) != 0)
            std::memset(&m_opened, 0, sizeof m_opened);
        std::string reason;
        if (CheckStore(reason))
            return ERROR_SUCCESS;
        if (reason.empty()) {
            DWORD error = SqliteError(m_database.LastResult());
            m_database.Close();
            return error ? error : RPC_S_SERVER_UNAVAILABLE;
        }
        SetAside(reason);
    }
    return RPC_S_SERVER_UNAVAILABLE;
}

// Checks the file just opened, and makes the tables in an empty one; false
// with a reason when the file is not a sound store of this spooler, false
// without one when the check itself failed (busy, out of memory, a read
// error).
bool SpoolerStore::CheckStore(std::string& reason)
{
    reason.clear();
    auto fail = [&](int result) {
        if (IsDamage(result))
            reason = m_database.LastMessage();
        m_database.Execute("ROLLBACK");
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

    if (application == 0 && version == 0 && tables == 0) {
        if (CreateSchema() != ERROR_SUCCESS)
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
    if ((result = m_database.Execute("COMMIT")) != SQLITE_OK)
        return fail(result);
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

DWORD SpoolerStore::CreateSchema()
{
    std::string sql = Sql().Schema;
    for (int64_t step = 1; step < SchemaVersion; ++step)
        sql += MigrationStep(step);
    sql += "PRAGMA application_id = " + std::to_string(StoreApplicationId) +
           "; PRAGMA user_version = " + std::to_string(SchemaVersion) + ";";
    if (m_database.Execute(sql.c_str()) != SQLITE_OK)
        return SqliteError(m_database.LastResult());
    SpoolState empty;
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
// so already and the file there is a new one.
void SpoolerStore::SetAside(const std::string& reason)
{
    m_database.Close();
    m_known = false;
    const std::string path = DatabasePath();
    struct stat current;
    if (::stat(path.c_str(), &current) != 0 || current.st_ino != m_opened.st_ino || current.st_dev != m_opened.st_dev)
        return;
    std::string aside = FreeName(path, ".damaged");
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return;
    ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    Report(path, reason, aside, "a new job store is started");
}

// --- Requests ----------------------------------------------------------------------

DWORD SpoolerStore::Begin(bool& changed)
{
    changed = false;
    if (m_inRequest)
        Rollback();
    // A connection inherited from the parent process is never used here.
    if (m_database.IsOpen() && m_openForks != ForkCount()) {
        m_database.Close();
        m_known = false;
    }
    // A store moved aside or removed by someone else is let go of.
    if (m_database.IsOpen()) {
        struct stat current;
        if (::stat(DatabasePath().c_str(), &current) != 0 || current.st_ino != m_opened.st_ino ||
            current.st_dev != m_opened.st_dev) {
            m_database.Close();
            m_known = false;
        }
    }
    if (!m_database.IsOpen())
        if (DWORD error = Open())
            return error;

    int result = m_database.Execute("BEGIN IMMEDIATE");
    if (result != SQLITE_OK) {
        if (!IsDamage(result))
            return SqliteError(result);
        SetAside(m_database.LastMessage());
        if (DWORD error = Open())
            return error;
        if ((result = m_database.Execute("BEGIN IMMEDIATE")) != SQLITE_OK)
            return SqliteError(result);
    }
    m_inRequest = true;
    m_failure = SQLITE_OK;
    m_damage.clear();
    int64_t version = 0;
    if ((result = m_database.Query("PRAGMA data_version", version)) != SQLITE_OK) {
        Rollback();
        return SqliteError(result);
    }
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
    // Damage the check at opening could not see (a log written since, or
    // values outside what the columns allow): the store goes aside and the
    // request goes on with a new, empty one.
    if (fault.empty())
        fault = m_database.LastMessage();
    Rollback();
    SetAside(fault);
    bool changed = false;
    if ((error = Begin(changed)) != ERROR_SUCCESS)
        return error;
    state = SpoolState();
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

// Every change of a request passes its result here.
void SpoolerStore::KeepFailure(int result)
{
    ++m_generation;
    if (result != SQLITE_DONE && result != SQLITE_OK && m_failure == SQLITE_OK) {
        m_failure = result;
        m_failureSystemError = errno;
    }
}

