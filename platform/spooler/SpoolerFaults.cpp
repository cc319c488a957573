// Failures that tests arm for spooler and network calls, and the short
// writes of WritePrinter (SpoolerFaults.h).

#include "SpoolerFaults.h"

namespace Winspool {

// Armed failures: a flag read without a lock by every call, the rest under
// the fault lock. Arming and calling in one thread need no more; a test
// that arms in one thread for another orders the two itself.
std::atomic<bool> g_failArmed{false};
std::mutex g_faultMutex;
std::string g_failFunction;  // empty: any call counts
DWORD g_failCountdown = 0;   // 0: disarmed
DWORD g_failError = 0;

std::atomic<DWORD> g_shortWriteLimit{0};

// The armed failure's countdown for one call (the slow half of
// SpoolerInjectedFailure, once something is armed).
__attribute__((noinline)) DWORD CountArmedFailure(const char* function)
{
    std::lock_guard<std::mutex> guard(g_faultMutex);
    if (g_failCountdown == 0)
        return ERROR_SUCCESS;
    if (!g_failFunction.empty() && g_failFunction != function)
        return ERROR_SUCCESS;
    if (--g_failCountdown != 0)
        return ERROR_SUCCESS;
    g_failArmed.store(false, std::memory_order_relaxed);
    return g_failError;
}

} // namespace Winspool

DWORD SpoolerInjectedFailure(const char* function)
{
    return Winspool::InjectedFailure(function);
}
