// The rows of the embedded spooler's job store (see SpoolerStore.h): the
// state but the jobs read in one go, the jobs row by row as a request needs
// them, and each change of a request written as the rows it touches.

#include "SpoolerStore.h"

#include "SpoolerFields.h"
#include "SpoolerStoreSql.h"
#include "spooler/SpoolerText.h"

#include <sqlite3.h>

#include <cstdio>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace {

// Unlinks the directory's entries one by one. Names that begin with a dot are passed over, which
// covers "." and "..", and results are not looked at: an entry that cannot be unlinked, such as a
// subdirectory, simply stays.
void RemoveFilesIn(const std::string& directory)
{
    DIR* listing = ::opendir(directory.c_str());
    // A folder that cannot be opened, for instance because it was never made, counts as having
    // nothing to remove.
    if (!listing)
        return;
    while (dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            ::unlink((directory + "/" + entry->d_name).c_str());
    ::closedir(listing);
}


// "One" is given the constant 1, so that writing again replaces the row instead of adding another.
// The nine parameters follow the order of PutSettings' binds, and ReadSettingsSql lists the same
// columns in the same order, read from index 0. The four "...Set" columns record that a list
// exists, since an empty list has no rows to show it.
const char PutSettingsSql[] =
    "INSERT OR REPLACE INTO Spooler (\"One\", \"NextJobId\", \"NextPrinterId\", \"DrainRate\", \"DevicesHeld\", "
    "\"Default\", \"DriversSet\", \"PrintProcessorsSet\", \"NetworkSet\", \"PortsSet\") "
    "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char ReadSettingsSql[] = "SELECT \"NextJobId\", \"NextPrinterId\", \"DrainRate\", \"DevicesHeld\", \"Default\", "
                               "\"DriversSet\", \"PrintProcessorsSet\", \"NetworkSet\", \"PortsSet\" FROM Spooler";
const char ClearNetworkSql[] = "DELETE FROM NetworkResources";
// "Position" is the resource's index in the list and "Parent" the index of the resource above it.
// ReadNetworkSql returns no Position but orders by it, so the rows come back at the indexes Parent
// refers to.
const char AddNetworkResourceSql[] =
    "INSERT INTO NetworkResources (\"Position\", \"Parent\", \"Scope\", \"Type\", \"DisplayType\", \"Usage\", "
    "\"LocalName\", \"RemoteName\", \"Comment\", \"Provider\", \"DelayMs\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char ReadNetworkSql[] = "SELECT \"Parent\", \"Scope\", \"Type\", \"DisplayType\", \"Usage\", \"LocalName\", "
                              "\"RemoteName\", \"Comment\", \"Provider\", \"DelayMs\" FROM NetworkResources ORDER BY \"Position\"";
const char ClearPortsSql[] = "DELETE FROM Ports";
const char AddPortSql[] = "INSERT INTO Ports (\"Position\", \"Name\") VALUES (?, ?)";
const char ReadPortsSql[] = "SELECT \"Name\" FROM Ports ORDER BY \"Position\"";
// OR IGNORE lets PutPrinter run this at every write of a connected printer, whether or not its row
// is already there.
const char AddConnectionSql[] = "INSERT OR IGNORE INTO Connections (\"PrinterId\") VALUES (?)";
const char RemoveConnectionSql[] = "DELETE FROM Connections WHERE \"PrinterId\" = ?";
const char RemovePrinterSql[] = "DELETE FROM Printers WHERE \"Id\" = ?";
const char RemoveJobSql[] = "DELETE FROM Jobs WHERE \"Id\" = ?";
const char RemoveJobsOfSql[] = "DELETE FROM Jobs WHERE \"PrinterId\" = ?";
const char JobIdInUseSql[] = "SELECT 1 FROM Jobs WHERE \"Id\" = ?";
const char QueueLengthSql[] = "SELECT count(*) FROM Jobs WHERE \"PrinterId\" = ?";
// Stops at the first row found, so asking whether a queue has jobs does not cost a count of them
// all.
const char QueueHasJobsSql[] = "SELECT 1 FROM Jobs WHERE \"PrinterId\" = ? LIMIT 1";
// Live: not finished (JOB_STATUS_RETAINED, SpoolerHistory.h).
const char QueueHasLiveJobsSql[] = "SELECT 1 FROM Jobs WHERE \"PrinterId\" = ? AND (\"Status\" & 8192) = 0 LIMIT 1";
// The statement text carries the number itself, so a change of the constant has to stop the build
// here rather than silently test another bit.
static_assert(JOB_STATUS_RETAINED == 8192, "the bit the statement tests");
// The comparison is strict: the job at the key itself is not counted, and QueuePosition adds 1 for
// it.
const char JobsAheadSql[] = "SELECT count(*) FROM Jobs WHERE \"PrinterId\" = ? AND \"QueueKey\" < ?";
const char WritersSql[] = "SELECT \"Id\", \"PrinterId\" FROM Jobs WHERE \"Writer\" = 1";
const char JobIdsOfSql[] = "SELECT \"Id\" FROM Jobs WHERE \"PrinterId\" = ?";
const char ClearDriversSql[] = "DELETE FROM Drivers";
const char AddDriverSql[] = "INSERT INTO Drivers (\"Position\", \"Name\") VALUES (?, ?)";
const char ReadDriversSql[] = "SELECT \"Name\" FROM Drivers ORDER BY \"Position\"";
const char ClearPrintProcessorsSql[] = "DELETE FROM PrintProcessors";
const char AddPrintProcessorSql[] = "INSERT INTO PrintProcessors (\"Position\", \"Name\") VALUES (?, ?)";
const char ReadPrintProcessorsSql[] = "SELECT \"Name\" FROM PrintProcessors ORDER BY \"Position\"";
// Rows that name a printer go before the printers. The text holds several statements, so it is run
// with Execute and not as one prepared statement.
const char ClearSql[] = "DELETE FROM Jobs; DELETE FROM Connections; DELETE FROM Printers; DELETE FROM Drivers; "
                        "DELETE FROM PrintProcessors; DELETE FROM Ports; DELETE FROM NetworkResources; "
                        "DELETE FROM Spooler;";

// A job's submission time as its column holds it, "YYYY-MM-DD hh:mm:ss.mmm".
std::string SubmittedText(const SYSTEMTIME& time)
{
    // The widths in the format are minimums. Seven WORD values of at most five digits and six
    // separators make 41 characters, so the buffer never cuts the text. A year above 9999 would
    // give more than 23 characters, which ParseSubmitted refuses.
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", time.wYear, time.wMonth, time.wDay,
                  time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    return text;
}

// Day of the week (0 Sunday) of a Gregorian date, which the column does not
// hold.
WORD DayOfWeek(unsigned year, unsigned month, unsigned day)
{
    // One shift per month, in days modulo 7. January and February count with the year before, so
    // that a leap day takes effect only from March. For 2024-03-01: 2024 + 506 - 20 + 5 + 2 + 1 =
    // 2518, and 2518 % 7 = 5, a Friday. For 2024-01-01 the year becomes 2023: 2023 + 505 - 20 + 5
    // + 0 + 1 = 2514, giving 1, a Monday.
    static const unsigned offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // Keeps the table index in range. ParseSubmitted checks digits but not the calendar, so a
    // month of 00 or 13 can arrive here.
    if (month < 1 || month > 12)
        return 0;
    if (month < 3)
        year -= 1;
    return static_cast<WORD>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

// Reads what SubmittedText writes; false when value is not that.
bool ParseSubmitted(std::string_view value, SYSTEMTIME& time)
{
    // The length is tested first, which makes the fixed positions read here and the substr calls
    // below valid.
    if (value.size() != 23 || value[4] != '-' || value[7] != '-' || value[10] != ' ' || value[13] != ':' ||
        value[16] != ':' || value[19] != '.')
        return false;
    WORD parts[7];
    // Start and length of each group of digits: "2024-03-01 14:05:09.007" yields 2024, 3, 1, 14,
    // 5, 9 and 7. A group has at most four digits, so its number fits a WORD.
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
    // Nothing is written to time until every group has been read, so a refused text leaves it as
    // it was.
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

// Binds the fields in a fixed order: the number called "Id", then the texts, then the other
// numbers. ReadFields must walk the table in the same order, or values land in the wrong fields.
// Returns the next free parameter index, where PutPrinter and PutJob go on with the columns
// outside the table. Parameters count from 1, while ReadFields' columns count from 0.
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
// texts: when not null, the texts are not copied into owner but pointed at
// in the row, one per text field (null for SQL NULL), valid until the
// statement moves on.
template <class Owner>
bool ReadFields(const StatementUse& use, Owner& owner, const FieldTable<Owner>& table, int& column,
                const char** texts = nullptr)
{
    bool ok = true;
    // A bad value does not stop the reading: the column still advances and the remaining fields
    // are filled, so the caller finds its own columns in the right place and can name the record
    // by its id. A stored -1, for example, clears ok and leaves 0xFFFFFFFF in the field.
    auto number = [&](DWORD& target) {
        int64_t value = use.Integer(column++);
        ok &= value >= 0 && value <= 0xFFFFFFFFll;
        target = static_cast<DWORD>(value);
    };
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) == "Id")
            number(owner.*field.Member);
    size_t text = 0;
    for (const TextField<Owner>& field : table.Texts) {
        // With texts given, the owner's own text members are not touched; they keep whatever they
        // held before.
        if (texts)
            texts[text++] = use.TextView(column++);
        else
            owner.*field.Member = use.Text(column++);
    }
    for (const NumberField<Owner>& field : table.Numbers)
        if (std::string_view(field.Key) != "Id")
            number(owner.*field.Member);
    return ok;
}

} // namespace

// --- Reading -----------------------------------------------------------------------

DWORD SpoolerStore::LoadRows(SpoolState& state, std::string& fault)
{
    // Fills the state table by table, each statement released at the end of its block. Printers
    // are appended and nothing is cleared first, so state must come in without printers. SQLite's
    // failures return their error alone; fault is set only together with ERROR_INVALID_DATA, to
    // say which record was wrong.
    int result;
    {
        sqlite3_stmt* statement = m_database.Statement(ReadSettingsSql);
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        result = use.Step();
        bool driversSet = false, processorsSet = false, networkSet = false, portsSet = false;
        // Without a settings row the state keeps the values it came with and the four flags stay
        // false.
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
            // A second step is expected to end the statement; any result but SQLITE_DONE is
            // returned as an error by the test below.
            result = use.Step();
        }
        if (result != SQLITE_DONE)
            return SqliteError(result);
        // An existing but empty list differs from none at all, and only the flag tells them apart.
        // The lists must be made before their rows are read, because the loops below drop the rows
        // of a list that does not exist.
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
            // Resources are appended in Position order, so a resource's Parent indexes an entry
            // already in the list: with Parent 0 it lies under the first one. A negative Parent
            // means it has none, and the container test is skipped.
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
    // The three lists have the same form, names ordered by position, and share one loop. list
    // points at the state's optional, so the names go straight into the state; a NULL name becomes
    // an empty one.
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

    {
        sqlite3_stmt* statement = m_database.Statement(Sql().ReadPrinters.c_str());
        if (!statement)
            return SqliteError(m_database.LastResult());
        StatementUse use(statement);
        while ((result = use.Step()) == SQLITE_ROW) {
            SpoolPrinter printer;
            int column = 0;
            // A printer needs a name that is not empty besides numbers in range. column is left
            // just after the fields of the table, where the two further columns are read.
            if (!ReadFields(use, printer, PrinterFields, column) || !printer.PrinterName ||
                printer.PrinterName->empty()) {
                fault = "a printer record out of range";
                return ERROR_INVALID_DATA;
            }
            // PutPrinter derives this value from the printer's name at each write, so it is
            // skipped here.
            ++column;   // FoldedName
            printer.Connection = use.Integer(column) != 0;
            state.Printers.push_back(std::move(printer));
        }
        if (result != SQLITE_DONE)
            return SqliteError(result);
    }
    return ERROR_SUCCESS;
}

// --- Jobs, as a request needs them ----------------------------------------------------

// One row of the job statements (the columns as PutJob binds them), checked
// as it is read: a number out of range, a submission time that is none, or
// a job of a printer that is not there are what no spooler wrote.
bool SpoolerStore::ReadJobRow(const StatementUse& use, SpoolJob& job, DWORD* printerId, const char** texts)
{
    int column = 0;
    bool ok = ReadFields(use, job, JobFields, column, texts);
    const int64_t printer = use.Integer(column++);
    job.QueueKey = use.Integer(column++);
    const char* submitted = use.TextView(column++);
    // A NULL time is handed over as empty text, which fails the length test and marks the row as
    // damaged instead of passing a null pointer on.
    ok &= ParseSubmitted(submitted ? submitted : "", job.Submitted);
    const int64_t since = use.Integer(column++);
    // The column is signed and the member is not: a negative value would turn into an enormous
    // time.
    ok &= since >= 0;
    job.PrintingSince = static_cast<uint64_t>(since);
    job.Writer = use.Integer(column++) != 0;
    job.HasDocument = use.Integer(column++) != 0;
    job.FinishedAt = static_cast<uint64_t>(use.Integer(column++));
    ok &= printer >= 1 && printer <= 0xFFFFFFFFll && job.Id != 0;
    if (printerId)
        *printerId = static_cast<DWORD>(printer);
    // The first damage met in the request is the one kept, so that the reason given is not
    // replaced by what follows from it.
    if (!ok && m_damage.empty())
        m_damage = "job " + std::to_string(job.Id) + ": a record out of range";
    return ok;
}

// A read that ended with result: damage is noted for the request to start
// anew, any other failure kept for Commit.
void SpoolerStore::KeepReadFailure(int result)
{
    // A row, the end of the rows and plain success are no failures, so callers can pass each
    // step's result here before looking at it.
    if (result == SQLITE_ROW || result == SQLITE_DONE || result == SQLITE_OK)
        return;
    if (IsDamage(result)) {
        if (m_damage.empty())
            m_damage = m_database.LastMessage();
        // An empty m_damage means that nothing was found, so damage without a message still needs
        // some text for DamageFound to see it.
        if (m_damage.empty())
            m_damage = "damaged";
    } else {
        KeepFailure(result);
    }
}

namespace {

// The statement of a job read, null when it does not prepare.
sqlite3_stmt* JobStatement(SqliteDatabase& database, const std::string& sql)
{
    return database.Statement(sql.c_str());
}

} // namespace

// The job id is bound first and the printer second, the reverse of the parameters. False covers a
// missing job, a failed read and a damaged row alike. ReadJobRow fills job before it gives its
// verdict, so after false job may hold part of a bad row and must not be used. LastJob, RunningJob
// and NextJobThatMayPrint answer in the same way.
bool SpoolerStore::ReadJob(DWORD printerId, DWORD jobId, SpoolJob& job)
{
    StatementUse use(JobStatement(m_database, Sql().ReadJob));
    int result = use.Bind(1, static_cast<int64_t>(jobId)).Bind(2, static_cast<int64_t>(printerId)).Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW && ReadJobRow(use, job);
}

bool SpoolerStore::LastJob(DWORD printerId, SpoolJob& job)
{
    StatementUse use(JobStatement(m_database, Sql().LastJob));
    int result = use.Bind(1, static_cast<int64_t>(printerId)).Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW && ReadJobRow(use, job);
}

bool SpoolerStore::RunningJob(DWORD printerId, SpoolJob& job)
{
    StatementUse use(JobStatement(m_database, Sql().RunningJob));
    int result = use.Bind(1, static_cast<int64_t>(printerId)).Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW && ReadJobRow(use, job);
}

// The search is left to the statement: one step gives the job or nothing, and jobs passed over are
// never copied out.
bool SpoolerStore::NextJobThatMayPrint(DWORD printerId, int64_t fromKey, DWORD waiting, SpoolJob& job)
{
    StatementUse use(JobStatement(m_database, Sql().NextJobThatMayPrint));
    int result = use.Bind(1, static_cast<int64_t>(printerId))
                     .Bind(2, fromKey)
                     .Bind(3, static_cast<int64_t>(waiting))
                     .Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW && ReadJobRow(use, job);
}

// Counts every row of the queue, finished jobs that are kept included. A failed read answers 0,
// like an empty queue, and is noted for the request.
DWORD SpoolerStore::QueueLength(DWORD printerId)
{
    StatementUse use(m_database.Statement(QueueLengthSql));
    int result = use.Bind(1, static_cast<int64_t>(printerId)).Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW ? static_cast<DWORD>(use.Integer(0)) : 0;
}

// Finished jobs count here too: a queue that holds nothing else is not empty, though HasLiveJobs
// answers false for it. Any result but a row, a failed read among them, answers true.
bool SpoolerStore::QueueEmpty(DWORD printerId)
{
    StatementUse use(m_database.Statement(QueueHasJobsSql));
    int result = use.Bind(1, static_cast<int64_t>(printerId)).Step();
    KeepReadFailure(result);
    return result != SQLITE_ROW;
}

// With three jobs at lower keys the answer is 4. A count returns a row even for an empty queue, so
// 0 is left to mean that the read failed.
DWORD SpoolerStore::QueuePosition(DWORD printerId, int64_t key)
{
    StatementUse use(m_database.Statement(JobsAheadSql));
    int result = use.Bind(1, static_cast<int64_t>(printerId)).Bind(2, key).Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW ? static_cast<DWORD>(use.Integer(0)) + 1 : 0;
}

// first counts from 0, and count is bound before it. Leaving the loop early loses no error: the
// last step gave a row, and a damaged one has already been noted by ReadJobRow.
void SpoolerStore::ReadQueue(DWORD printerId, DWORD first, DWORD count, const std::function<bool(const SpoolJob&)>& each)
{
    StatementUse use(JobStatement(m_database, Sql().ReadQueue));
    use.Bind(1, static_cast<int64_t>(printerId)).Bind(2, static_cast<int64_t>(count)).Bind(3, static_cast<int64_t>(first));
    SpoolJob job;
    int result;
    while ((result = use.Step()) == SQLITE_ROW)
        if (!ReadJobRow(use, job) || !each(job))
            return;
    KeepReadFailure(result);
}

// The job passed to each has only its numbers and times filled; its texts must be taken from the
// array. Job and array are reused, so the next row overwrites both.
void SpoolerStore::ReadQueueRows(DWORD printerId, DWORD first, DWORD count,
                                 const std::function<bool(const SpoolJob&, const char* const*)>& each)
{
    StatementUse use(JobStatement(m_database, Sql().ReadQueue));
    use.Bind(1, static_cast<int64_t>(printerId)).Bind(2, static_cast<int64_t>(count)).Bind(3, static_cast<int64_t>(first));
    SpoolJob job;
    std::vector<const char*> texts(JobFields.Texts.Count);
    int result;
    while ((result = use.Step()) == SQLITE_ROW)
        if (!ReadJobRow(use, job, nullptr, texts.data()) || !each(job, texts.data()))
            return;
    KeepReadFailure(result);
}

// Reads from the first job with the largest DWORD as count, which in 64 bits stays the positive
// 4294967295. Each job is copied because the reader reuses its own. If a damaged row ends the
// reading, the jobs before it remain in the list, so DamageFound has to be asked before the list
// is taken as whole.
void SpoolerStore::ReadQueue(DWORD printerId, std::vector<SpoolJob>& jobs)
{
    jobs.clear();
    ReadQueue(printerId, 0, 0xFFFFFFFFu, [&](const SpoolJob& job) {
        jobs.push_back(job);
        return true;
    });
}

bool SpoolerStore::HasLiveJobs(DWORD printerId)
{
    StatementUse use(m_database.Statement(QueueHasLiveJobsSql));
    int result = use.Bind(1, static_cast<int64_t>(printerId)).Step();
    KeepReadFailure(result);
    return result == SQLITE_ROW;
}

void SpoolerStore::ReadFinishedJobs(DWORD printerId, std::vector<SpoolJob>& jobs)
{
    jobs.clear();
    StatementUse use(JobStatement(m_database, Sql().FinishedJobs));
    use.Bind(1, static_cast<int64_t>(printerId));
    int result;
    while ((result = use.Step()) == SQLITE_ROW) {
        // A new job for each row, since the previous one was moved into the list.
        SpoolJob job;
        if (!ReadJobRow(use, job))
            return;
        jobs.push_back(std::move(job));
    }
    KeepReadFailure(result);
}

void SpoolerStore::ReadRunningJobs(std::vector<std::pair<DWORD, SpoolJob>>& jobs)
{
    jobs.clear();
    StatementUse use(JobStatement(m_database, Sql().RunningJobs));
    int result;
    while ((result = use.Step()) == SQLITE_ROW) {
        std::pair<DWORD, SpoolJob> entry;
        // The statement covers all printers, so the printer's id is taken from the row itself into
        // the first half of the pair.
        if (!ReadJobRow(use, entry.second, &entry.first))
            return;
        jobs.push_back(std::move(entry));
    }
    KeepReadFailure(result);
}

// Reads just the two ids and does not decode the jobs, so ReadJobRow's checks are not applied
// here.
void SpoolerStore::ReadWriters(std::vector<std::pair<DWORD, DWORD>>& jobs)
{
    jobs.clear();
    StatementUse use(m_database.Statement(WritersSql));
    int result;
    while ((result = use.Step()) == SQLITE_ROW)
        jobs.emplace_back(static_cast<DWORD>(use.Integer(0)), static_cast<DWORD>(use.Integer(1)));
    KeepReadFailure(result);
}

// The ids are gathered before returning, so the caller can change the jobs without a statement
// still walking over them. They come in no set order.
void SpoolerStore::ReadJobIds(DWORD printerId, std::vector<DWORD>& ids)
{
    ids.clear();
    StatementUse use(m_database.Statement(JobIdsOfSql));
    use.Bind(1, static_cast<int64_t>(printerId));
    int result;
    while ((result = use.Step()) == SQLITE_ROW)
        ids.push_back(static_cast<DWORD>(use.Integer(0)));
    KeepReadFailure(result);
}

// --- Changes -----------------------------------------------------------------------

void SpoolerStore::PutSettings(const SpoolState& state)
{
    // Rewrites the whole row, so every value in state has to be current, not only the one that
    // changed. Of the four lists only their existence is written here; their names and resources
    // are the work of the methods below.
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
    // A failed mark fails the request (errno says why): a record of an id
    // above the mark could be lost with the log unseen.
    if (MarkJobIds(state.NextJobId) != ERROR_SUCCESS)
        KeepFailure(SQLITE_IOERR_WRITE);
}

void SpoolerStore::PutDrivers(const SpoolState& state)
{
    // The old rows go first because positions start again from 0. A failed step does not stop the
    // others: KeepFailure holds it for Commit, which then keeps nothing, so a half-written list is
    // never stored.
    KeepFailure(StatementUse(m_database.Statement(ClearDriversSql)).Run());
    if (state.Drivers)
        for (size_t index = 0; index < state.Drivers->size(); ++index)
            KeepFailure(StatementUse(m_database.Statement(AddDriverSql))
                            .Bind(1, static_cast<int64_t>(index))
                            .Bind(2, (*state.Drivers)[index])
                            .Run());
    // Writes the flag that says whether the list exists. Without it LoadRows would drop the new
    // rows, or could not tell an emptied list from one that was removed.
    PutSettings(state);
}

void SpoolerStore::PutPrintProcessors(const SpoolState& state)
{
    // Replaced as a whole like the drivers, with the flag written last through PutSettings.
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
    // Ports follow the same steps. When state has no list, the rows are deleted and the flag
    // becomes 0.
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
            // The index stored as position is what the Parent of other resources refers to, so a
            // change of the list's order must renumber the parents before it is written.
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
        // The folded name is the one column after the table's fields, at the index BindFields
        // returned; it is made anew here so that it follows a renamed printer.
        use.Bind(index, FoldName(printer.PrinterName.value_or("")));
        KeepFailure(use.Run());
    }
    // Whether a printer is a connection is kept as a row of its own table, not in the printer's
    // row. Both statements take the printer's id as their only parameter, so one bind serves
    // either.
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
    // The seven values after the table's fields must stay in the order in which ReadJobRow takes
    // them: printer, key, submission time, start of printing, writer, document, end. The day of
    // the week is not stored; ParseSubmitted works it out again.
    int index = BindFields(use, job, JobFields);
    use.Bind(index, static_cast<int64_t>(printerId))
        .Bind(index + 1, job.QueueKey)
        .Bind(index + 2, SubmittedText(job.Submitted))
        .Bind(index + 3, static_cast<int64_t>(job.PrintingSince))
        .Bind(index + 4, job.Writer ? 1 : 0)
        .Bind(index + 5, job.HasDocument ? 1 : 0)
        .Bind(index + 6, static_cast<int64_t>(job.FinishedAt));
    KeepFailure(use.Run());
}

void SpoolerStore::RemoveJob(DWORD jobId)
{
    // Deletes the row and does not touch the job's document. An id that has no row is no failure.
    KeepFailure(StatementUse(m_database.Statement(RemoveJobSql)).Bind(1, static_cast<int64_t>(jobId)).Run());
}

void SpoolerStore::RemoveJobsOf(DWORD printerId)
{
    KeepFailure(StatementUse(m_database.Statement(RemoveJobsOfSql)).Bind(1, static_cast<int64_t>(printerId)).Run());
}

void SpoolerStore::Clear()
{
    KeepFailure(m_database.Execute(ClearSql));
    // The settings row was deleted with the others; this writes one with the values of a fresh
    // state, in which no list is marked as existing unless SpoolState starts with it.
    PutSettings(SpoolState());
    RemoveFilesIn(Directory() + "/jobs");
    RemoveFilesIn(Directory() + "/printed");
}

// Asks by id alone, over all queues, where ReadJob also needs the printer.
bool SpoolerStore::JobIdInUse(DWORD jobId)
{
    StatementUse use(m_database.Statement(JobIdInUseSql));
    return use.Bind(1, static_cast<int64_t>(jobId)).Step() == SQLITE_ROW;
}
