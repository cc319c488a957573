// Counting and failing the layer's calls for the fault sweeps of tests.
#include "FaultSites.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<bool> g_active{false};   // counting or armed
std::mutex g_lock;
DWORD g_countedKinds = 0;
DWORD g_counted = 0;
DWORD g_armedKinds = 0;
DWORD g_countdown = 0;
DWORD g_error = ERROR_SUCCESS;
const char* g_failed = nullptr;      // function names are literals

// Closing is no site: a handle left open by a failed close would only hide
// what a sweep looks for, and no caller can do anything but go on.
bool IsClosing(const char* function)
{
    return std::strcmp(function, "ClosePrinter") == 0 || std::strcmp(function, "WNetCloseEnum") == 0;
}

void UpdateActive()
{
    g_active.store(g_countedKinds != 0 || g_countdown != 0, std::memory_order_relaxed);
}

} // namespace

DWORD SiteFailure(DWORD kind, const char* function)
{
    if (!g_active.load(std::memory_order_relaxed))
        return ERROR_SUCCESS;
    if (IsClosing(function))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_countedKinds & kind)
        ++g_counted;
    if (g_countdown == 0 || !(g_armedKinds & kind) || --g_countdown != 0)
        return ERROR_SUCCESS;
    g_failed = function;
    UpdateActive();
    return g_error;
}

void WINAPI PlatformCountSites(DWORD kinds)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_countedKinds = kinds;
    g_counted = 0;
    UpdateActive();
}

DWORD WINAPI PlatformSitesCounted(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_counted;
}

void WINAPI PlatformFailSite(DWORD kinds, DWORD nth, DWORD error)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_armedKinds = kinds;
    g_countdown = kinds != 0 ? nth : 0;
    g_error = error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY;
    g_failed = nullptr;
    UpdateActive();
}

LPCSTR WINAPI PlatformFailedSite(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_failed;
}
