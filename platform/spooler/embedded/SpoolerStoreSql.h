// The SQL of the embedded spooler's job store, shared by its parts: the
// schema and its versions, and the statements of printer and job rows,
// built once from the field tables of SpoolerFields.h. Private to the
// store. (Linux layer only.)
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <cstdint>
#include <string>

// "QSJ1" in the database header: a file without it is not this spooler's.
constexpr int64_t StoreApplicationId = 0x51534A31;

// Schema versions: the store's is in the header's user version. Version N
// is made by the steps up to N (MigrationStep(N - 1)); Open applies those a
// store still lacks, a new store all of them.
constexpr int64_t SchemaVersion = 7;
// The first version whose Spooler row holds the store's identity.
constexpr int64_t IdentitySchemaVersion = 6;

// The SQL that brings a store of version step to version step + 1; null
// for step 0, as version 1 is the tables of Statements::Schema.
const char* MigrationStep(int64_t step);

struct Statements
{
    std::string Schema;         // version 1
    std::string PutPrinter;     // the columns of printers in BindFields order, then FoldedName
    std::string PutJob;         // the columns of jobs in BindFields order, then the job extras
    std::string ReadPrinters;   // as PutPrinter binds them, then whether the printer is a connection
    // Jobs, read as a request needs them: each statement gives the columns
    // as PutJob binds them.
    std::string ReadJob;           // ? the job's id, ? its printer's
    std::string LastJob;           // ? the printer: its queue's last job
    std::string RunningJob;        // ? the printer: the first job of its queue that is printing
    std::string NextJobThatMayPrint;   // ? printer, ? from this QueueKey on, ? no status bit of these
    std::string ReadQueue;         // ? printer, ? at most this many, ? skipping this many: in queue order
    std::string RunningJobs;       // every printing job
    std::string FinishedJobs;      // ? the printer: the finished jobs it keeps, the oldest first
};

const Statements& Sql();

// Whether an SQLite result says the file is damaged (or not a database).
bool IsDamage(int result);

#endif // !_WIN32
