// Fault sites of the layer (Linux only): every heap allocation, file call,
// registry call and spooler or network call asks here first whether a
// test made it the one to fail (PlatformFailSite) and is counted while a
// test counts (PlatformCountSites).
#pragma once

#include "Win32.h"
#include "PlatformControl.h"

#ifndef _WIN32

// ERROR_SUCCESS to go on; otherwise the call fails with the error returned
// (a heap site fails as when memory runs out, whatever the error). While
// nothing counts or is armed it is one relaxed atomic load.
DWORD SiteFailure(DWORD kind, const char* function);

#endif // !_WIN32
