// SQLite owners of the job store (see SqliteDatabase.h).

#include "SqliteDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>


namespace {

// How long a request waits for another process's transaction before it
// gives up: far longer than any one transaction of the spooler takes.
constexpr int BusyTimeoutMs = 30000;

} // namespace

// Finalizing null does nothing, so an owner built from a failed prepare (QueryOnce) needs no check
// of its own.
SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// Resetting ends the statement's run, so one left on a row does not keep its read transaction
// open. A reset alone keeps the old bindings, hence the second call: a cached statement's next
// user starts with every parameter null.
StatementUse::~StatementUse()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

// Parameters count from 1. The first failed bind is remembered and later ones are skipped, so
// calls can be chained unchecked: Step returns that error instead of running the statement.
StatementUse& StatementUse::Bind(int index, int64_t value)
{
    if (m_statement && !m_error)
        m_error = sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

StatementUse& StatementUse::Bind(int index, const std::optional<std::string>& text)
{
    if (!m_statement || m_error)
        return *this;
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning. The overload for plain
    // strings depends on it, as its temporary is gone before Step. An absent text is bound as
    // NULL, an empty one as an empty text.
    m_error = text ? sqlite3_bind_text(m_statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT)
                   : sqlite3_bind_null(m_statement, index);
    return *this;
}

StatementUse& StatementUse::Bind(int index, const std::string& text)
{
    return Bind(index, std::optional<std::string>(text));
}

int StatementUse::Step()
{
    if (!m_statement)
        return SQLITE_MISUSE;
    if (m_error)
        return m_error;
    errno = 0;   // for the errno of a failed write (SqliteDatabase::Execute)
    int result = sqlite3_step(m_statement);
    // A failure sticks, so a Run after a failed Step returns the same error rather than starting
    // the statement again.
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        m_error = result;
    return result;
}

// Rows still to come are discarded. Success is SQLITE_DONE, not SQLITE_OK, which Query and
// QueryOnce translate for their callers.
int StatementUse::Run()
{
    int result;
    while ((result = Step()) == SQLITE_ROW) {
    }
    return result;
}

int64_t StatementUse::Integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::optional<std::string> StatementUse::Text(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    const void* bytes = sqlite3_column_blob(m_statement, column);
    int size = sqlite3_column_bytes(m_statement, column);
    // The blob pointer is null for a value of no bytes, which gives an empty string here; only
    // NULL gives nullopt. Taking the size from SQLite keeps zero bytes inside the text.
    return std::string(static_cast<const char*>(bytes), bytes ? static_cast<size_t>(size) : 0);
}

// Copies nothing: the pointer belongs to SQLite and holds only until the next step or reset of the
// statement, so it must not outlive the StatementUse.
const char* StatementUse::TextView(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return nullptr;
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

namespace {

// A file name as an SQLite URI: the characters a URI gives a meaning of
// its own escaped.
std::string FileUri(const std::string& path, const char* query)
{
    std::string uri = "file:";
    // Unsigned, so that bytes from 0x80 up compare as large values and print as two digits. With
    // the query "mode=ro", "/a?b" becomes "file:/a%3Fb?mode=ro"; unescaped, the name would end at
    // its own question mark.
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            uri += code;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?" + query;
}

} // namespace

int SqliteDatabase::Open(const std::string& path, Mode mode)
{
    Close();
    std::string name = path;
    // One thread at a time uses the connection (the spooler's lock is held
    // around every request), so it takes no mutex of its own: SQLite's
    // would be taken at every column of every row a listing reads.
    int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    // A database in memory starts out empty, so it is created and writable whatever the mode.
    // Files are opened without SQLITE_OPEN_CREATE: a missing one is an error, not a new store.
    if (path == ":memory:") {
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    } else if (mode == Mode::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE;
    } else {
        // With immutable=1 SQLite takes no locks and looks for no changes, so that mode suits only
        // a file nobody writes meanwhile.
        name = FileUri(path, mode == Mode::ReadOnly ? "mode=ro" : "mode=ro&immutable=1");
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    }
    m_lastResult = sqlite3_open_v2(name.c_str(), &m_connection, flags, nullptr);
    if (m_lastResult != SQLITE_OK) {
        // A failed open usually still hands back a connection, which has to be closed. Close
        // leaves m_lastResult alone, so LastMessage can still describe the failure.
        Close();
        return m_lastResult;
    }
    sqlite3_extended_result_codes(m_connection, 0);
    sqlite3_busy_timeout(m_connection, BusyTimeoutMs);
    return SQLITE_OK;
}

void SqliteDatabase::Close()
{
    // The statements go first: sqlite3_close_v2 would otherwise keep the connection, and its file,
    // open until the last of them was finalized.
    m_statements.clear();
    if (m_connection)
        sqlite3_close_v2(m_connection);
    m_connection = nullptr;
}

void SqliteDatabase::CloseLeavingLog()
{
    // The last connection to close normally copies the write-ahead log into the database and
    // deletes it; this setting leaves the log in place.
    if (m_connection)
        sqlite3_db_config(m_connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
}

int SqliteDatabase::Execute(const char* sql)
{
    if (!m_connection)
        return m_lastResult = SQLITE_MISUSE;
    // SQLite keeps the errno of a failed write only in the file it failed
    // on; errno still holds it when the call returns (system calls that
    // succeed afterwards leave it alone).
    errno = 0;
    m_lastResult = sqlite3_exec(m_connection, sql, nullptr, nullptr, nullptr);
    m_systemError = m_lastResult == SQLITE_OK ? 0 : errno;
    return m_lastResult;
}

// The cache owns the statement returned, which is valid until Close. Finish one StatementUse of it
// before starting another, as both would move the same cursor. Failed prepares are not cached, so
// the next call tries again.
sqlite3_stmt* SqliteDatabase::Statement(const char* sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second->Get();
    if (!m_connection) {
        m_lastResult = SQLITE_MISUSE;
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    m_lastResult = sqlite3_prepare_v3(m_connection, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (m_lastResult != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.emplace(sql, std::make_unique<SqliteStatement>(statement));
    return statement;
}

int SqliteDatabase::Query(const char* sql, int64_t& value)
{
    value = 0;
    sqlite3_stmt* statement = Statement(sql);
    if (!statement)
        return m_lastResult;
    StatementUse use(statement);
    int result = use.Step();
    if (result == SQLITE_ROW)
        value = use.Integer(0);
    // Stepping on to the end brings out an error that comes after the first row, and lets the
    // statement complete.
    result = use.Run();
    return m_lastResult = result == SQLITE_DONE ? SQLITE_OK : result;
}

int SqliteDatabase::QueryOnce(const std::string& sql, std::string& value)
{
    value.clear();
    if (!m_connection)
        return m_lastResult = SQLITE_MISUSE;
    sqlite3_stmt* prepared = nullptr;
    m_lastResult = sqlite3_prepare_v2(m_connection, sql.c_str(), -1, &prepared, nullptr);
    // Declared before the StatementUse, and so destroyed after it: the reset must come before the
    // finalize.
    SqliteStatement statement(prepared);
    if (m_lastResult != SQLITE_OK)
        return m_lastResult;
    StatementUse use(statement.Get());
    int result = use.Step();
    if (result == SQLITE_ROW)
        value = use.Text(0).value_or("");
    result = use.Run();
    return m_lastResult = result == SQLITE_DONE ? SQLITE_OK : result;
}

int SqliteDatabase::SystemErrno() const
{
    return m_connection ? sqlite3_system_errno(m_connection) : 0;
}

std::string SqliteDatabase::LastMessage() const
{
    if (m_connection)
        return sqlite3_errmsg(m_connection);
    // Without a connection, as after a failed Open, only the general text for the last result code
    // is left.
    return sqlite3_errstr(m_lastResult);
}

DWORD SqliteError(int result, int systemError)
{
    // The low byte is the primary code: an extended 778 (SQLITE_IOERR_WRITE) gives 10,
    // SQLITE_IOERR. With ENOSPC that becomes ERROR_DISK_FULL; with EIO it falls through to
    // ERROR_WRITE_FAULT.
    if (((result & 0xFF) == SQLITE_IOERR || (result & 0xFF) == SQLITE_FULL) &&
        (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG))
        return ERROR_DISK_FULL;
    switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ERROR_SUCCESS;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return ERROR_INVALID_DATA;
    case SQLITE_CONSTRAINT:
        return ERROR_ALREADY_EXISTS;
    case SQLITE_CANTOPEN:
        return RPC_S_SERVER_UNAVAILABLE;
    default:
        return ERROR_WRITE_FAULT;
    }
}
