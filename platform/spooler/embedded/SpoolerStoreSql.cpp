// The schema of the embedded spooler's job store (see SpoolerStoreSql.h).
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
// A request reads of the jobs only what it needs (SpoolerStore.h): a job by
// its id, a queue's last job, its printing one through an index of the few
// printing jobs, the jobs being written through one of theirs.
//
// A new kind of row (ports, shares, monitors) is a new table made by a new
// schema version: Open brings an older store forward one version at a time
// (MigrationSteps), in the transaction that checks it.

#include "SpoolerStoreSql.h"

#include "SpoolerFields.h"

#ifndef _WIN32

#include <sqlite3.h>

#include <iterator>
#include <string_view>
#include <vector>

namespace {

// Version N is made by the steps up to N, each a new table or column.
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
    // version 4: whether a job has a document, which the spooler checks
    "ALTER TABLE Jobs ADD COLUMN \"HasDocument\" INTEGER NOT NULL DEFAULT 1 CHECK (\"HasDocument\" IN (0, 1));",
    // version 5: what a request looks for in a long queue without reading
    // it: the jobs being written and the printing ones (a few at most)
    "CREATE INDEX IF NOT EXISTS JobsBeingWritten ON Jobs (\"Id\") WHERE \"Writer\" = 1;"
    "CREATE INDEX IF NOT EXISTS JobsPrinting ON Jobs (\"PrinterId\", \"QueueKey\") WHERE \"PrintingSince\" <> 0;",
    // version 6: the store's identity, and a count of its write transactions
    // that makes each of them rewrite the row (see SpoolerIdentity.cpp)
    "ALTER TABLE Spooler ADD COLUMN \"StoreId\" INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE Spooler ADD COLUMN \"Commits\" INTEGER NOT NULL DEFAULT 0;",
    // version 7: when a job its printer keeps finished
    "ALTER TABLE Jobs ADD COLUMN \"FinishedAt\" INTEGER NOT NULL DEFAULT 0 CHECK (\"FinishedAt\" >= 0);",
};
static_assert(std::size(MigrationSteps) == SchemaVersion, "a schema version of its own for each step");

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
const char* const JobExtras[] = {"PrinterId", "QueueKey", "Submitted", "PrintingSince", "Writer", "HasDocument",
                                 "FinishedAt"};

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

// Spooler is made first, so that its one row is on page 2 in every store:
// a log brought from another store then rewrites this store's row with its
// own identity, and is found out (SpoolerIdentity.cpp).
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

std::string SelectJobs()
{
    return "SELECT " + Joined(JobColumns()) + " FROM Jobs ";
}

} // namespace

bool IsDamage(int result)
{
    int primary = result & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

const char* MigrationStep(int64_t step)
{
    return MigrationSteps[step];
}

const Statements& Sql()
{
    static const Statements statements = {
        CreateTables(),
        Upsert("Printers", PrinterColumns()),
        Upsert("Jobs", JobColumns()),
        "SELECT " + Joined(PrinterColumns()) + ", \"Id\" IN (SELECT \"PrinterId\" FROM Connections) FROM Printers "
        "ORDER BY \"Id\"",
        SelectJobs() + "WHERE \"Id\" = ? AND \"PrinterId\" = ?",
        SelectJobs() + "WHERE \"PrinterId\" = ? ORDER BY \"QueueKey\" DESC LIMIT 1",
        SelectJobs() + "WHERE \"PrinterId\" = ? AND \"PrintingSince\" <> 0 ORDER BY \"QueueKey\" LIMIT 1",
        SelectJobs() + "WHERE \"PrinterId\" = ? AND \"QueueKey\" >= ? AND (\"Status\" & ?) = 0 "
                       "ORDER BY \"QueueKey\" LIMIT 1",
        SelectJobs() + "WHERE \"PrinterId\" = ? ORDER BY \"QueueKey\" LIMIT ? OFFSET ?",
        SelectJobs() + "WHERE \"PrintingSince\" <> 0",
        SelectJobs() + "WHERE \"PrinterId\" = ? AND (\"Status\" & " + std::to_string(JOB_STATUS_RETAINED) +
            ") <> 0 ORDER BY \"FinishedAt\", \"Id\"",
    };
    return statements;
}

#endif // !_WIN32
