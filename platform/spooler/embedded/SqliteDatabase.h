// Small owners of an SQLite connection and its prepared statements, for the
// embedded spooler's job store (Linux layer only).
//
// A statement is prepared once per connection and kept; each use binds its
// values, steps, and is reset by StatementUse when the use ends, on every
// way out. Texts may be null (SQL NULL), as the Win32 records' are.
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement of a connection; null until prepared.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* statement) : m_statement(statement) {}
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// One use of a prepared statement: values bound by position (from 1), rows
// read by column (from 0). The statement is reset and its values cleared
// when the use ends.
class StatementUse
{
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    ~StatementUse();

    StatementUse& Bind(int index, int64_t value);
    StatementUse& Bind(int index, const std::optional<std::string>& text);
    StatementUse& Bind(int index, const std::string& text);

    // SQLITE_ROW, SQLITE_DONE or the error; the first error of a use sticks.
    int Step();
    // Steps to the end: SQLITE_DONE, or the error.
    int Run();

    int64_t Integer(int column) const;
    std::optional<std::string> Text(int column) const;
    // The text of a column in the row, zero-terminated, valid until the
    // statement steps on or ends; null for SQL NULL.
    const char* TextView(int column) const;

private:
    sqlite3_stmt* m_statement;
    int m_error = 0;
};

class SqliteDatabase
{
public:
    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase() { Close(); }

    // How a file is opened: to read and write (never creating it, never
    // through a link), to read only (its log read through a shared-memory
    // file that must exist or be made), or as unchanging (read only, with
    // no log at all: for media nobody can write).
    enum class Mode { ReadWrite, ReadOnly, Unchanging };
    // Opens the file; an SQLite result code. A connection that does not
    // open is closed again. ":memory:" opens a database of no file. The
    // connection is for one thread at a time: its owner serialises the
    // calls.
    int Open(const std::string& path, Mode mode = Mode::ReadWrite);
    bool IsOpen() const { return m_connection != nullptr; }
    // Closes the connection; also the one a child process inherited across
    // fork, which it must not use: its record of the locks it holds is the
    // parent's, and a new connection to the same file would share it and
    // believe it holds locks it does not. Closing lets go of that record
    // (the parent's locks are its own and stay) and checkpoints only when no
    // other connection is open.
    void Close();
    // Closes the connection without the checkpoint of a last connection:
    // what its log holds is not written into the database.
    void CloseLeavingLog();

    // Runs statements that give no rows; an SQLite result code.
    int Execute(const char* sql);
    // The prepared statement of sql (prepared on first use, kept); null
    // when it does not prepare, the error in LastResult().
    sqlite3_stmt* Statement(const char* sql);
    // One integer of a query of one row (PRAGMA user_version and the like);
    // fallback when it gives none.
    int Query(const char* sql, int64_t& value);
    // The text of a query of one row, prepared for this one use (a text
    // made at run time, which Statement's cache by address must not keep).
    int QueryOnce(const std::string& sql, std::string& value);

    // The message of the connection's last failure, and the errno of the
    // system call that failed in the last Execute (0: none).
    std::string LastMessage() const;
    int LastSystemError() const { return m_systemError; }
    // The errno of the last system call SQLite saw fail on the connection.
    int SystemErrno() const;
    int LastResult() const { return m_lastResult; }

private:
    sqlite3* m_connection = nullptr;
    std::unordered_map<const char*, std::unique_ptr<SqliteStatement>> m_statements;   // by the text's address
    int m_lastResult = 0;
    int m_systemError = 0;
};

// The Win32 error for an SQLite result code of a failed request; a write
// that failed for want of room (a full disk, a quota, a file-size limit:
// the errno given) is ERROR_DISK_FULL whatever SQLite calls it.
DWORD SqliteError(int result, int systemError = 0);

#endif // !_WIN32
