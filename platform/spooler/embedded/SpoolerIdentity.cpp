// The job store's identity (see SpoolerStore.h), by which a log brought
// from another store is found out before anything of it is believed.
//
// SQLite takes any log beside a database whose header and checksums are
// whole as that database's own: nothing in a log names its database, and
// its frames only say which page they replace. So the store names itself in
// a place every log of its own rewrites and a foreign one overwrites:
//
// - When a store is made it gets a random 63-bit identity, kept in its
//   Spooler row and written once to spooler.id beside it (whole, under a
//   new name first, then renamed over the old).
// - Every write transaction rewrites that row (the identity again, and one
//   more in Commits, since SQLite leaves a page alone when a row is
//   rewritten unchanged). The row is the only one of its table, made first
//   in every store, so it is page 2 of every store; every commit of every
//   store's log holds that page. A foreign log therefore brings its own
//   store's identity with it, on the page this store reads it from.
// - At opening, under the write lock, the identity read through the log is
//   set beside spooler.id's. Another one, while a log is there, means the
//   log is not this store's: it is moved aside and the store opened without
//   it. With no log, it is the store itself that came from elsewhere (a
//   restored copy): it is kept, and spooler.id made to name it.
// - spooler.id missing or unreadable is no fault: the store's identity is
//   written there again (a foreign log cannot be told then, as before the
//   store had one). Failing to write it (a full disk) is tried again at the
//   next opening.
//
// The cost is a one-row update per write transaction and, when the request
// did not already change the row, one more page in the log.

#include "SpoolerStore.h"

#include "SpoolerFiles.h"
#include "SpoolerStoreSql.h"

#include <sqlite3.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

const char StoreIdSql[] = "SELECT \"StoreId\" FROM Spooler";
const char MarkLogSql[] = "UPDATE Spooler SET \"StoreId\" = ?, \"Commits\" = \"Commits\" + 1";

// The size of a log's header: a log no longer than that holds no change.
constexpr off_t LogHeaderSize = 32;

std::string IdentityText(int64_t identity)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, static_cast<uint64_t>(identity));
    return text;
}

// The identity spooler.id holds: sixteen hex digits and a new line; 0 when
// it is missing or holds anything else.
int64_t ReadIdentityFile(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::string text;
    if (!file.Valid() || ReadAll(file.Get(), text) != ERROR_SUCCESS || text.size() != 17 || text[16] != '\n')
        return 0;
    uint64_t value = 0;
    for (size_t at = 0; at < 16; ++at) {
        const char c = text[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return 0;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return value <= INT64_MAX ? static_cast<int64_t>(value) : 0;
}

// A new identity, never 0. Processes made by fork share SQLite's random
// state, so the kernel's is taken.
int64_t NewIdentity()
{
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        FileDescriptor random(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
        if (!random.Valid() || ::read(random.Get(), &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
            timespec now = {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            value = (static_cast<uint64_t>(now.tv_sec) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                    (static_cast<uint64_t>(::getpid()) << 20);
        }
    }
    value &= INT64_MAX;
    return value ? static_cast<int64_t>(value) : 1;
}

} // namespace

// At the start of CheckStore: no identity known yet, and spooler.id's.
void SpoolerStore::ReadRecordedIdentity()
{
    m_identity = 0;
    m_recordedIdentity = ReadIdentityFile(IdentityPath());
}

// In CheckStore's transaction, before the store is checked page by page (a
// foreign log would make it look damaged): the identity read through the
// log against spooler.id's. Sets m_foreignLog, with the reason, when the
// log is another store's; the transaction is then left open, so that the
// log is moved aside under the write lock. An SQLite result.
int SpoolerStore::CheckIdentity(int64_t version, std::string& reason)
{
    int64_t held = 0;
    if (version >= IdentitySchemaVersion)
        if (int result = m_database.Query(StoreIdSql, held); result != SQLITE_OK)
            return result;
    m_identity = held;
    if (m_recordedIdentity == 0 || held == m_recordedIdentity)
        return SQLITE_OK;
    struct stat log;
    if (::stat(LogPath().c_str(), &log) == 0 && log.st_size > LogHeaderSize) {
        m_foreignLog = true;
        reason = "the log of another job store (" +
                 (held ? "store " + IdentityText(held) : std::string("a store of schema version ") + std::to_string(version)) +
                 "; this one is " + IdentityText(m_recordedIdentity) + ")";
        return SQLITE_OK;
    }
    if (held != 0)
        Report(IdentityPath() + ": named store " + IdentityText(m_recordedIdentity) + ", but " + DatabasePath() +
               " is store " + IdentityText(held) + " (brought from elsewhere); now names it");
    return SQLITE_OK;
}

// For a store opened for reading only, which can neither move a log aside
// nor take anything from the sidecars: whether its log (read through the
// open transaction) is another store's, with the reason.
bool SpoolerStore::ForeignLogForReading(std::string& reason)
{
    const int64_t recorded = ReadIdentityFile(IdentityPath());
    int64_t held = 0;
    if (recorded == 0 || m_database.Query(StoreIdSql, held) != SQLITE_OK || held == recorded)
        return false;
    reason = "the log of another job store (store " + IdentityText(held) + "; this one is " + IdentityText(recorded) + ")";
    return true;
}

// At the end of CheckStore's transaction: a store without an identity is
// given one; the row is rewritten when the transaction changed anything
// (changed: what CheckStore did by other ways than the store's changes).
void SpoolerStore::KeepIdentity(bool changed)
{
    const bool fresh = m_identity == 0;
    if (fresh)
        m_identity = NewIdentity();
    if (fresh || changed || m_wrote)
        MarkLog();
}

// After CheckStore's commit: spooler.id made to name the store, unless it
// does. The new file is whole before it takes the name.
void SpoolerStore::RecordIdentity()
{
    if (m_identity == 0 || m_identity == m_recordedIdentity)
        return;
    const std::string path = IdentityPath();
    const std::string building = path + ".new-" + std::to_string(::getpid());
    FileDescriptor file(::open(building.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid())
        return;
    MakeFilePrivate(file.Get());
    const std::string text = IdentityText(m_identity) + "\n";
    if (WriteAll(file.Get(), text.data(), text.size()) == ERROR_SUCCESS && ::rename(building.c_str(), path.c_str()) == 0)
        m_recordedIdentity = m_identity;
    else
        ::unlink(building.c_str());
}

// The write-transaction hook: the store's row rewritten, so that the log
// holds it with every commit.
void SpoolerStore::MarkLog()
{
    KeepFailure(StatementUse(m_database.Statement(MarkLogSql)).Bind(1, m_identity).Run());
}
