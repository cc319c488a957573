// The thread's last error code, as every Win32 call of this layer leaves it.
#include "Win32.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

} // namespace

// GetLastError: the code the last failing (or error-setting) call of this
// thread left; 0 in a fresh thread.
DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}

// SetLastError: sets this thread's last error code; other threads keep
// theirs.
void WINAPI SetLastError(DWORD code)
{
    t_lastError = code;
}
