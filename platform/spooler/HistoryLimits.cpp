/*
 * Turns two environment texts into the history limits through one strict parser, which takes a
 * text whole or returns the default.
 */
#include "HistoryLimits.h"

#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// A count from the environment: digits, then (when suffixes is true) K or
// M; fallback for anything else.
uint64_t CountFromEnvironment(const char* name, uint64_t fallback, bool suffixes)
{
    const char* text = std::getenv(name);
    // strtoull alone would accept leading blanks and a sign, making "-1" a huge count.
    if (text == nullptr || *text < '0' || *text > '9')
        return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0)
        return fallback;
    uint64_t unit = 1;
    if (suffixes && (*end == 'K' || *end == 'k'))
        unit = 1024, ++end;
    else if (suffixes && (*end == 'M' || *end == 'm'))
        unit = 1024 * 1024, ++end;
    // Dividing tests the product without wrapping: 17592186044416M would be 2^64, so it falls
    // back.
    if (*end != '\0' || value > UINT64_MAX / unit)
        return fallback;
    return value * unit;
}

} // namespace

HistoryLimits CurrentHistoryLimits()
{
    HistoryLimits limits;
    // Clamped before the cast, so 4294967296 gives 4294967295 jobs rather than 0.
    limits.Jobs = static_cast<DWORD>(
        std::min<uint64_t>(CountFromEnvironment(PLATFORM_SPOOLER_KEEP_JOBS_ENV, DefaultKeptJobs, false), 0xFFFFFFFFu));
    limits.Bytes = CountFromEnvironment(PLATFORM_SPOOLER_KEEP_BYTES_ENV, DefaultKeptBytes, true);
    return limits;
}

#endif // !_WIN32
