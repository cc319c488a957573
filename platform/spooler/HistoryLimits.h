// How many finished jobs a printer keeps, and how many bytes of their
// documents, where a printer keeps printed jobs (PRINTER_ATTRIBUTE_
// KEEPPRINTEDJOBS): past them the oldest leave first. Every back-end
// applies the same limits, which the environment sets. (Linux layer only.)
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <cstdint>

// Environment variables of the limits, read at each use: a count of jobs,
// and a count of bytes with an optional K or M (1024, 1048576) after it.
// Missing or not a number: the default.
#define PLATFORM_SPOOLER_KEEP_JOBS_ENV "QUILLET_SPOOLER_KEEP_JOBS"
#define PLATFORM_SPOOLER_KEEP_BYTES_ENV "QUILLET_SPOOLER_KEEP_BYTES"
constexpr DWORD DefaultKeptJobs = 100;
constexpr uint64_t DefaultKeptBytes = 50ull * 1024 * 1024;

struct HistoryLimits
{
    DWORD Jobs = DefaultKeptJobs;
    uint64_t Bytes = DefaultKeptBytes;
};

// The limits the environment sets now; exported for the back-ends built
// as modules (SpoolerModule.h).
PLATFORM_EXPORT HistoryLimits CurrentHistoryLimits();

#endif // !_WIN32
