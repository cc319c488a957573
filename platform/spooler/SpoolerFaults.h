// Failures that tests arm for spooler and network calls (Linux layer only).
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include "kernel/FaultSites.h"

#include <atomic>
#include <mutex>
#include <string>

// Called first by every spooler and network function with its own name:
// ERROR_SUCCESS to go on, otherwise the armed error the call must fail
// with (PlatformSpoolerFailCall). While nothing is armed it is one relaxed
// atomic load, cheap enough for every WritePrinter.
DWORD SpoolerInjectedFailure(const char* function);

// What the winspool calls and their controls share of the armed failures
// and short writes (SpoolerFaults.cpp).
namespace Winspool {

extern std::atomic<bool> g_failArmed;
extern std::mutex g_faultMutex;
extern std::string g_failFunction;
extern DWORD g_failCountdown;
extern DWORD g_failError;
extern std::atomic<DWORD> g_shortWriteLimit;

DWORD CountArmedFailure(const char* function);

// ERROR_SUCCESS, or the armed error this call must fail with: one relaxed
// load while nothing is armed.
inline DWORD InjectedFailure(const char* function)
{
    if (const DWORD site = SiteFailure(PLATFORM_SITE_SPOOLER, function))
        return site;
    if (__builtin_expect(!g_failArmed.load(std::memory_order_relaxed), 1))
        return ERROR_SUCCESS;
    return CountArmedFailure(function);
}

} // namespace Winspool

#endif // !_WIN32
