// The embedded spooler's job store (see SpoolerStore.h).
//
// The tables follow the spooler's records: one row per printer (Printers,
// with Connections naming those that are connections to a server's
// printer), per job (Jobs, in the order of QueueKey within its printer),
// per installed driver, print processor and port when the lists are set,
// per resource of the network model (NetworkResources), and one
// row of the spooler's own values (Spooler). The columns of printers and
// jobs are the keys of the field tables of SpoolerFields.h, so each field is
// named once. Keys and checks refuse what no spooler could have written: two
// jobs or printers of one id, two printers of one name, a job of no printer.
//
// A new kind of row (ports, shares, monitors) is a new table made by a new
// schema version: Open brings an older store forward one version at a time
// (MigrationSteps), in the transaction that checks it.

#include "SpoolerStore.h"

#include "PlatformControl.h"
#include "SpoolerFields.h"
#include "SpoolerFiles.h"
#include "spooler/SpoolerControl.h"
#include "spooler/SpoolerText.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// "QSJ1" in the database header: a file without it is not this spooler's.
constexpr int64_t StoreApplicationId = 0x51534A31;

// Schema versions: the store's is in the header's user version. Version N
// is made by the steps up to N; Open applies those a store still lacks, a
// new store all of them.
const char* const MigrationSteps[] = {
    nullptr,   // version 1: the tables built from the field tables (CreateTables)
    // version 2: the network model
    "CREATE TABLE NetworkResources (\"Position\" INTEGER PRIMARY KEY CHECK (\"Position\" >= 0), "
    "\"Parent\" INTEGER NOT NULL CHECK (\"Parent\" BETWEEN -1 AND \"Position\" - 1), "
    "\"Scope\" INTEGER NOT NULL, \"Type\" INTEGER NOT NULL, \"DisplayType\" INTEGER NOT NULL, "
    "\"Usage\" INTEGER NOT NULL, \"LocalName\" TEXT, \"RemoteName\" TEXT, \"Comment\" TEXT, \"Provider\" TEXT);"
    "ALTER TABLE Spooler ADD COLUMN \"NetworkSet\" INTEGER NOT NULL DEFAULT 0 CHECK (\"NetworkSet\" IN (0, 1));",
    // version 3: the installed ports, and servers slow to answer
    "CREATE TABLE Ports (\"Position\" INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL);"
    "ALTER TABLE Spooler ADD COLUMN \"PortsSet\" INTEGER NOT NULL DEFAULT 0 CHECK (\"PortsSet\" IN (0, 1));"
    "ALTER TABLE NetworkResources ADD COLUMN \"DelayMs\" INTEGER NOT NULL DEFAULT 0 "
    "CHECK (\"DelayMs\" BETWEEN 0 AND 4294967295);",
};
constexpr int64_t SchemaVersion = static_cast<int64_t>(std::size(MigrationSteps));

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

void RemoveFilesIn(const std::string& directory)
{
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return;
    while (dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            ::unlink((directory + "/" + entry->d_name).c_str());
    ::closedir(listing);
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

bool IsDamage(int result)
{
    int primary = result & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string Quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

// --- The statements, built once from the field tables ---------------------------

// A 32-bit unsigned column.
std::string DwordColumn(const char* name)
{
    return Quoted(name) + " INTEGER NOT NULL CHECK (" + Quoted(name) + " BETWEEN 0 AND 4294967295)";
}

// Columns in the order every statement binds and reads them: Id, the texts,
// the other numbers, then the extras of the table.
template <class Owner>
std::vector<std::string> FieldColumns(const FieldTable<Owner>& table)
{
    std::vector<std::string> columns{"Id"};
    for (const TextField<Owner>& field : table.Texts)
        columns.push_back(field.Key);
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) != "Id")
            columns.push_back(field.Key);
    return columns;
}

const char* const PrinterExtras[] = {"FoldedName"};
const char* const JobExtras[] = {"PrinterId", "QueueKey", "Submitted", "PrintingSince", "Writer"};

std::vector<std::string> PrinterColumns()
{
    std::vector<std::string> columns = FieldColumns(PrinterFields);
    columns.insert(columns.end(), std::begin(PrinterExtras), std::end(PrinterExtras));
    return columns;
}

std::vector<std::string> JobColumns()
{
    std::vector<std::string> columns = FieldColumns(JobFields);
    columns.insert(columns.end(), std::begin(JobExtras), std::end(JobExtras));
    return columns;
}

std::string Joined(const std::vector<std::string>& columns, const char* prefix = "")
{
    std::string out;
    for (const std::string& column : columns) {
        if (!out.empty())
            out += ", ";
        out += prefix + Quoted(column.c_str());
    }
    return out;
}

std::string Upsert(const char* table, const std::vector<std::string>& columns)
{
    std::string places;
    std::string updates;
    for (size_t index = 0; index < columns.size(); ++index) {
        places += index ? ", ?" : "?";
        if (index > 0) {
            if (index > 1)
                updates += ", ";
            updates += Quoted(columns[index].c_str()) + " = excluded." + Quoted(columns[index].c_str());
        }
    }
    return std::string("INSERT INTO ") + table + " (" + Joined(columns) + ") VALUES (" + places +
           ") ON CONFLICT (\"Id\") DO UPDATE SET " + updates;
}

std::string CreateTables()
{
    std::string printers = "CREATE TABLE Printers (\"Id\" INTEGER PRIMARY KEY CHECK (\"Id\" BETWEEN 1 AND 4294967295)";
    for (const TextField<SpoolPrinter>& field : PrinterFields.Texts)
        printers += ", " + Quoted(field.Key) + " TEXT";
    for (const NumberField<SpoolPrinter>& field : PrinterFields.Numbers)
        if (std::string_view(field.Key) != "Id")
            printers += ", " + DwordColumn(field.Key);
    printers += ", \"FoldedName\" TEXT NOT NULL UNIQUE, CHECK (\"Name\" <> ''));\n";

    std::string jobs = "CREATE TABLE Jobs (\"Id\" INTEGER PRIMARY KEY CHECK (\"Id\" BETWEEN 1 AND 4294967295)";
    for (const TextField<SpoolJob>& field : JobFields.Texts)
        jobs += ", " + Quoted(field.Key) + " TEXT";
    for (const NumberField<SpoolJob>& field : JobFields.Numbers)
        if (std::string_view(field.Key) != "Id")
            jobs += ", " + DwordColumn(field.Key);
    jobs += ", \"PrinterId\" INTEGER NOT NULL REFERENCES Printers (\"Id\") ON DELETE CASCADE"
            ", \"QueueKey\" INTEGER NOT NULL"
            ", \"Submitted\" TEXT NOT NULL"
            ", \"PrintingSince\" INTEGER NOT NULL CHECK (\"PrintingSince\" >= 0)"
            ", \"Writer\" INTEGER NOT NULL CHECK (\"Writer\" IN (0, 1)));\n"
            "CREATE INDEX JobsInQueueOrder ON Jobs (\"PrinterId\", \"QueueKey\");\n";

    return "CREATE TABLE Spooler (\"One\" INTEGER PRIMARY KEY CHECK (\"One\" = 1), " + DwordColumn("NextJobId") + ", " +
           DwordColumn("NextPrinterId") + ", " + DwordColumn("DrainRate") +
           ", \"DevicesHeld\" INTEGER NOT NULL CHECK (\"DevicesHeld\" IN (0, 1)), \"Default\" TEXT"
           ", \"DriversSet\" INTEGER NOT NULL CHECK (\"DriversSet\" IN (0, 1))"
           ", \"PrintProcessorsSet\" INTEGER NOT NULL CHECK (\"PrintProcessorsSet\" IN (0, 1)));\n" +
           printers +
           "CREATE TABLE Connections (\"PrinterId\" INTEGER PRIMARY KEY REFERENCES Printers (\"Id\") ON DELETE "
           "CASCADE);\n" +
           jobs +
           "CREATE TABLE Drivers (\"Position\" INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL);\n"
           "CREATE TABLE PrintProcessors (\"Position\" INTEGER PRIMARY KEY, \"Name\" TEXT NOT NULL);\n";
}

struct Statements
{
    std::string Schema = CreateTables();
    std::string PutPrinter = Upsert("Printers", PrinterColumns());
    std::string PutJob = Upsert("Jobs", JobColumns());
    std::string ReadPrinters = "SELECT " + Joined(PrinterColumns()) + ", \"Id\" IN (SELECT \"PrinterId\" FROM "
                                                                      "Connections) FROM Printers ORDER BY \"Id\"";
    std::string ReadJobs = "SELECT " + Joined(JobColumns()) + " FROM Jobs ORDER BY \"PrinterId\", \"QueueKey\"";
};

const Statements& Sql()
{
    static const Statements statements;
    return statements;
}

const char PutSettingsSql[] =
    "INSERT OR REPLACE INTO Spooler (\"One\", \"NextJobId\", \"NextPrinterId\", \"DrainRate\", \"DevicesHeld\", "
    "\"Default\", \"DriversSet\", \"PrintProcessorsSet\", \"NetworkSet\", \"PortsSet\") "
    "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char ReadSettingsSql[] = "SELECT \"NextJobId\", \"NextPrinterId\", \"DrainRate\", \"DevicesHeld\", \"Default\", "
                               "\"DriversSet\", \"PrintProcessorsSet\", \"NetworkSet\", \"PortsSet\" FROM Spooler";
const char ClearNetworkSql[] = "DELETE FROM NetworkResources";
const char AddNetworkResourceSql[] =
    "INSERT INTO NetworkResources (\"Position\", \"Parent\", \"Scope\", \"Type\", \"DisplayType\", \"Usage\", "
    "\"LocalName\", \"RemoteName\", \"Comment\", \"Provider\", \"DelayMs\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char ReadNetworkSql[] = "SELECT \"Parent\", \"Scope\", \"Type\", \"DisplayType\", \"Usage\", \"LocalName\", "
                              "\"RemoteName\", \"Comment\", \"Provider\", \"DelayMs\" FROM NetworkResources ORDER BY \"Position\"";
const char ClearPortsSql[] = "DELETE FROM Ports";
const char AddPortSql[] = "INSERT INTO Ports (\"Position\", \"Name\") VALUES (?, ?)";
const char ReadPortsSql[] = "SELECT \"Name\" FROM Ports ORDER BY \"Position\"";
const char AddConnectionSql[] = "INSERT OR IGNORE INTO Connections (\"PrinterId\") VALUES (?)";
const char RemoveConnectionSql[] = "DELETE FROM Connections WHERE \"PrinterId\" = ?";
const char RemovePrinterSql[] = "DELETE FROM Printers WHERE \"Id\" = ?";
const char RemoveJobSql[] = "DELETE FROM Jobs WHERE \"Id\" = ?";
const char RemoveJobsOfSql[] = "DELETE FROM Jobs WHERE \"PrinterId\" = ?";
const char JobIdInUseSql[] = "SELECT 1 FROM Jobs WHERE \"Id\" = ?";
const char JobQueueKeySql[] = "SELECT \"QueueKey\" FROM Jobs WHERE \"Id\" = ? AND \"PrinterId\" = ?";
const char ClearDriversSql[] = "DELETE FROM Drivers";
const char AddDriverSql[] = "INSERT INTO Drivers (\"Position\", \"Name\") VALUES (?, ?)";
const char ReadDriversSql[] = "SELECT \"Name\" FROM Drivers ORDER BY \"Position\"";
const char ClearPrintProcessorsSql[] = "DELETE FROM PrintProcessors";
const char AddPrintProcessorSql[] = "INSERT INTO PrintProcessors (\"Position\", \"Name\") VALUES (?, ?)";
const char ReadPrintProcessorsSql[] = "SELECT \"Name\" FROM PrintProcessors ORDER BY \"Position\"";
const char ClearSql[] = "DELETE FROM Jobs; DELETE FROM Connections; DELETE FROM Printers; DELETE FROM Drivers; "
                        "DELETE FROM PrintProcessors; DELETE FROM Ports; DELETE FROM NetworkResources; "
                        "DELETE FROM Spooler;";

// A job's submission time as its column holds it, "YYYY-MM-DD hh:mm:ss.mmm".
std::string SubmittedText(const SYSTEMTIME& time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", time.wYear, time.wMonth, time.wDay,
                  time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    return text;
}

// Day of the week (0 Sunday) of a Gregorian date, which the column does not
// hold.
WORD DayOfWeek(unsigned year, unsigned month, unsigned day)
{
    static const unsigned offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12)
        return 0;
    if (month < 3)
        year -= 1;
    return static_cast<WORD>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

// Reads what SubmittedText writes; false when value is not that.
bool ParseSubmitted(std::string_view value, SYSTEMTIME& time)
{
    if (value.size() != 23 || value[4] != '-' || value[7] != '-' || value[10] != ' ' || value[13] != ':' ||
        value[16] != ':' || value[19] != '.')
        return false;
    WORD parts[7];
    const size_t starts[] = {0, 5, 8, 11, 14, 17, 20};
    const size_t lengths[] = {4, 2, 2, 2, 2, 2, 3};
    for (int part = 0; part < 7; ++part) {
        unsigned number = 0;
        for (char c : value.substr(starts[part], lengths[part])) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        parts[part] = static_cast<WORD>(number);
    }
    time.wYear = parts[0];
    time.wMonth = parts[1];
    time.wDay = parts[2];
    time.wHour = parts[3];
    time.wMinute = parts[4];
    time.wSecond = parts[5];
    time.wMilliseconds = parts[6];
    time.wDayOfWeek = DayOfWeek(parts[0], parts[1], parts[2]);
    return true;
}

template <class Owner>
int BindFields(StatementUse& use, const Owner& owner, const FieldTable<Owner>& table)
{
    int index = 1;
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) == "Id")
            use.Bind(index++, static_cast<int64_t>(owner.*field.Member));
    for (const TextField<Owner>& field : table.Texts)
        use.Bind(index++, owner.*field.Member);
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) != "Id")
            use.Bind(index++, static_cast<int64_t>(owner.*field.Member));
    return index;
}

// Reads the columns bound by BindFields; false when a number is out of
// range (a column check would have refused it, so the file is damaged).
template <class Owner>
bool ReadFields(const StatementUse& use, Owner& owner, const FieldTable<Owner>& table, int& column)
{
    bool ok = true;
    auto number = [&](DWORD& target) {
        int64_t value = use.Integer(column++);
        ok &= value >= 0 && value <= 0xFFFFFFFFll;
        target = static_cast<DWORD>(value);
    };
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) == "Id")
            number(owner.*field.Member);
    for (const TextField<Owner>& field : table.Texts)
        owner.*field.Member = use.Text(column++);
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) != "Id")
            number(owner.*field.Member);
    return ok;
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
        // Every page of the tables is read once per process: a damaged file
        // is found here, before a request takes any of it as true.
        sqlite3_stmt* check = m_database.Statement("PRAGMA quick_check(1)");
        if (!check)
            return fail(m_database.LastResult());
        StatementUse use(check);
        if ((result = use.Step()) != SQLITE_ROW)
            return fail(result);
        std::string verdict = use.Text(0).value_or("");
        if (verdict != "ok") {
            reason = "damaged (" + verdict + ")";
            m_database.Execute("ROLLBACK");
            return false;
        }
        for (int64_t step = version; step < SchemaVersion; ++step)
            if ((result = m_database.Execute(MigrationSteps[step])) != SQLITE_OK)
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

DWORD SpoolerStore::CreateSchema()
{
    std::string sql = Sql().Schema;
    for (int64_t step = 1; step < SchemaVersion; ++step)
        sql += MigrationSteps[step];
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
    int64_t version = 0;
    if ((result = m_database.Query("PRAGMA data_version", version)) != SQLITE_OK) {
        Rollback();
        return SqliteError(result);
    }
    changed = !m_known || version != m_dataVersion;
    m_dataVersion = version;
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

DWORD SpoolerStore::LoadRows(SpoolState& state, std::string& fault)
{
    int result;
    {
        sqlite3_stmt* statement = m_database.Statement(ReadSettingsSql);
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        result = use.Step();
        bool driversSet = false, processorsSet = false, networkSet = false, portsSet = false;
        if (result == SQLITE_ROW) {
            state.NextJobId = static_cast<DWORD>(use.Integer(0));
            state.NextPrinterId = static_cast<DWORD>(use.Integer(1));
            state.DrainRate = static_cast<DWORD>(use.Integer(2));
            state.DevicesHeld = use.Integer(3) != 0;
            state.DefaultPrinter = use.Text(4);
            driversSet = use.Integer(5) != 0;
            processorsSet = use.Integer(6) != 0;
            networkSet = use.Integer(7) != 0;
            portsSet = use.Integer(8) != 0;
            result = use.Step();
        }
        if (result != SQLITE_DONE)
            return SqliteError(result);
        if (driversSet)
            state.Drivers.emplace();
        if (processorsSet)
            state.PrintProcessors.emplace();
        if (networkSet)
            state.Network.emplace();
        if (portsSet)
            state.Ports.emplace();
    }
    {
        sqlite3_stmt* statement = m_database.Statement(ReadNetworkSql);
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        while ((result = use.Step()) == SQLITE_ROW) {
            NetworkResource resource;
            resource.Parent = static_cast<LONG>(use.Integer(0));
            resource.Scope = static_cast<DWORD>(use.Integer(1));
            resource.Type = static_cast<DWORD>(use.Integer(2));
            resource.DisplayType = static_cast<DWORD>(use.Integer(3));
            resource.Usage = static_cast<DWORD>(use.Integer(4));
            resource.LocalName = use.Text(5);
            resource.RemoteName = use.Text(6);
            resource.Comment = use.Text(7);
            resource.Provider = use.Text(8);
            resource.DelayMs = static_cast<DWORD>(use.Integer(9));
            if (state.Network) {
                // A container holds what lies under it (the column check
                // keeps parents before their children).
                if (resource.Parent >= 0 && !(*state.Network)[static_cast<size_t>(resource.Parent)].IsContainer()) {
                    fault = "a network resource inside a share";
                    return ERROR_INVALID_DATA;
                }
                state.Network->push_back(std::move(resource));
            }
        }
        if (result != SQLITE_DONE)
            return SqliteError(result);
    }
    for (auto [sql, list] : {std::pair{ReadDriversSql, &state.Drivers}, std::pair{ReadPrintProcessorsSql, &state.PrintProcessors},
                             std::pair{ReadPortsSql, &state.Ports}}) {
        sqlite3_stmt* statement = m_database.Statement(sql);
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        while ((result = use.Step()) == SQLITE_ROW)
            if (*list)
                (*list)->push_back(use.Text(0).value_or(""));
        if (result != SQLITE_DONE)
            return SqliteError(result);
    }

    std::unordered_map<DWORD, size_t> printerIndex;
    {
        sqlite3_stmt* statement = m_database.Statement(Sql().ReadPrinters.c_str());
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        while ((result = use.Step()) == SQLITE_ROW) {
            SpoolPrinter printer;
            int column = 0;
            if (!ReadFields(use, printer, PrinterFields, column) || !printer.PrinterName ||
                printer.PrinterName->empty()) {
                fault = "a printer record out of range";
                return ERROR_INVALID_DATA;
            }
            ++column;   // FoldedName
            printer.Connection = use.Integer(column) != 0;
            printerIndex.emplace(printer.Id, state.Printers.size());
            state.Printers.push_back(std::move(printer));
        }
        if (result != SQLITE_DONE)
            return SqliteError(result);
    }
    {
        sqlite3_stmt* statement = m_database.Statement(Sql().ReadJobs.c_str());
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        SpoolPrinter* printer = nullptr;
        while ((result = use.Step()) == SQLITE_ROW) {
            SpoolJob job;
            int column = 0;
            bool ok = ReadFields(use, job, JobFields, column);
            DWORD printerId = static_cast<DWORD>(use.Integer(column++));
            job.QueueKey = use.Integer(column++);
            ok &= ParseSubmitted(use.Text(column++).value_or(""), job.Submitted);
            job.PrintingSince = static_cast<uint64_t>(use.Integer(column++));
            job.Writer = use.Integer(column++) != 0;
            if (!printer || printer->Id != printerId) {
                auto found = printerIndex.find(printerId);
                printer = found == printerIndex.end() ? nullptr : &state.Printers[found->second];
            }
            if (!ok || !printer) {
                fault = "job " + std::to_string(job.Id) + ": a record out of range or of no printer";
                return ERROR_INVALID_DATA;
            }
            printer->Jobs.push_back(std::move(job));
        }
        if (result != SQLITE_DONE)
            return SqliteError(result);
    }
    return ERROR_SUCCESS;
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
    if (m_inRequest && m_database.IsOpen())
        m_database.Execute("ROLLBACK");
    m_inRequest = false;
    m_known = false;
    m_failure = SQLITE_OK;
}

void SpoolerStore::KeepFailure(int result)
{
    if (result != SQLITE_DONE && result != SQLITE_OK && m_failure == SQLITE_OK) {
        m_failure = result;
        m_failureSystemError = errno;
    }
}

// --- Changes -----------------------------------------------------------------------

void SpoolerStore::PutSettings(const SpoolState& state)
{
    StatementUse use(m_database.Statement(PutSettingsSql));
    use.Bind(1, static_cast<int64_t>(state.NextJobId))
        .Bind(2, static_cast<int64_t>(state.NextPrinterId))
        .Bind(3, static_cast<int64_t>(state.DrainRate))
        .Bind(4, state.DevicesHeld ? 1 : 0)
        .Bind(5, state.DefaultPrinter)
        .Bind(6, state.Drivers ? 1 : 0)
        .Bind(7, state.PrintProcessors ? 1 : 0)
        .Bind(8, state.Network ? 1 : 0)
        .Bind(9, state.Ports ? 1 : 0);
    KeepFailure(use.Run());
}

void SpoolerStore::PutDrivers(const SpoolState& state)
{
    KeepFailure(StatementUse(m_database.Statement(ClearDriversSql)).Run());
    if (state.Drivers)
        for (size_t index = 0; index < state.Drivers->size(); ++index)
            KeepFailure(StatementUse(m_database.Statement(AddDriverSql))
                            .Bind(1, static_cast<int64_t>(index))
                            .Bind(2, (*state.Drivers)[index])
                            .Run());
    PutSettings(state);
}

void SpoolerStore::PutPrintProcessors(const SpoolState& state)
{
    KeepFailure(StatementUse(m_database.Statement(ClearPrintProcessorsSql)).Run());
    if (state.PrintProcessors)
        for (size_t index = 0; index < state.PrintProcessors->size(); ++index)
            KeepFailure(StatementUse(m_database.Statement(AddPrintProcessorSql))
                            .Bind(1, static_cast<int64_t>(index))
                            .Bind(2, (*state.PrintProcessors)[index])
                            .Run());
    PutSettings(state);
}

void SpoolerStore::PutPorts(const SpoolState& state)
{
    KeepFailure(StatementUse(m_database.Statement(ClearPortsSql)).Run());
    if (state.Ports)
        for (size_t index = 0; index < state.Ports->size(); ++index)
            KeepFailure(StatementUse(m_database.Statement(AddPortSql))
                            .Bind(1, static_cast<int64_t>(index))
                            .Bind(2, (*state.Ports)[index])
                            .Run());
    PutSettings(state);
}

void SpoolerStore::PutNetwork(const SpoolState& state)
{
    KeepFailure(StatementUse(m_database.Statement(ClearNetworkSql)).Run());
    if (state.Network)
        for (size_t index = 0; index < state.Network->size(); ++index) {
            const NetworkResource& resource = (*state.Network)[index];
            KeepFailure(StatementUse(m_database.Statement(AddNetworkResourceSql))
                            .Bind(1, static_cast<int64_t>(index))
                            .Bind(2, static_cast<int64_t>(resource.Parent))
                            .Bind(3, static_cast<int64_t>(resource.Scope))
                            .Bind(4, static_cast<int64_t>(resource.Type))
                            .Bind(5, static_cast<int64_t>(resource.DisplayType))
                            .Bind(6, static_cast<int64_t>(resource.Usage))
                            .Bind(7, resource.LocalName)
                            .Bind(8, resource.RemoteName)
                            .Bind(9, resource.Comment)
                            .Bind(10, resource.Provider)
                            .Bind(11, static_cast<int64_t>(resource.DelayMs))
                            .Run());
        }
    PutSettings(state);
}

void SpoolerStore::PutPrinter(const SpoolPrinter& printer)
{
    {
        StatementUse use(m_database.Statement(Sql().PutPrinter.c_str()));
        int index = BindFields(use, printer, PrinterFields);
        use.Bind(index, FoldName(printer.PrinterName.value_or("")));
        KeepFailure(use.Run());
    }
    StatementUse connection(m_database.Statement(printer.Connection ? AddConnectionSql : RemoveConnectionSql));
    KeepFailure(connection.Bind(1, static_cast<int64_t>(printer.Id)).Run());
}

void SpoolerStore::RemovePrinter(DWORD printerId)
{
    KeepFailure(StatementUse(m_database.Statement(RemovePrinterSql)).Bind(1, static_cast<int64_t>(printerId)).Run());
}

void SpoolerStore::PutJob(DWORD printerId, const SpoolJob& job)
{
    StatementUse use(m_database.Statement(Sql().PutJob.c_str()));
    int index = BindFields(use, job, JobFields);
    use.Bind(index, static_cast<int64_t>(printerId))
        .Bind(index + 1, job.QueueKey)
        .Bind(index + 2, SubmittedText(job.Submitted))
        .Bind(index + 3, static_cast<int64_t>(job.PrintingSince))
        .Bind(index + 4, job.Writer ? 1 : 0);
    KeepFailure(use.Run());
}

void SpoolerStore::RemoveJob(DWORD jobId)
{
    KeepFailure(StatementUse(m_database.Statement(RemoveJobSql)).Bind(1, static_cast<int64_t>(jobId)).Run());
}

void SpoolerStore::RemoveJobsOf(DWORD printerId)
{
    KeepFailure(StatementUse(m_database.Statement(RemoveJobsOfSql)).Bind(1, static_cast<int64_t>(printerId)).Run());
}

void SpoolerStore::Clear()
{
    KeepFailure(m_database.Execute(ClearSql));
    PutSettings(SpoolState());
    RemoveFilesIn(Directory() + "/jobs");
    RemoveFilesIn(Directory() + "/printed");
}

bool SpoolerStore::JobIdInUse(DWORD jobId)
{
    StatementUse use(m_database.Statement(JobIdInUseSql));
    return use.Bind(1, static_cast<int64_t>(jobId)).Step() == SQLITE_ROW;
}

bool SpoolerStore::JobQueueKey(DWORD printerId, DWORD jobId, int64_t& key)
{
    StatementUse use(m_database.Statement(JobQueueKeySql));
    if (use.Bind(1, static_cast<int64_t>(jobId)).Bind(2, static_cast<int64_t>(printerId)).Step() != SQLITE_ROW)
        return false;
    key = use.Integer(0);
    return true;
}
