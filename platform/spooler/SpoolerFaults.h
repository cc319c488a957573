// Failures that tests arm for spooler and network calls (Linux layer only).
#pragma once

#include "Win32.h"

#ifndef _WIN32

// Called first by every spooler and network function with its own name:
// ERROR_SUCCESS to go on, otherwise the armed error the call must fail
// with (PlatformSpoolerFailCall). While nothing is armed it is one relaxed
// atomic load, cheap enough for every WritePrinter.
DWORD SpoolerInjectedFailure(const char* function);

#endif // !_WIN32
