// What a failed call of the layer knew beyond its error code (Linux only):
// which server did not answer, which setting named nothing. Windows has
// only the code; here the system's message for the code (FormatMessageA)
// says the rest, so that a report made of code and message names the
// cause without a call Windows lacks.
//
// A detail belongs to the thread and to one code: the message of the code
// carries it while that code is the thread's last error and until the
// next call of its kind clears it.
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <string>

// The detail of a failure with code that the current call is about to
// leave as the last error, in the system messages' language: a phrase
// that follows the message's own text after a colon.
PLATFORM_EXPORT void SetErrorDetail(DWORD code, std::string detail);

// Forgets the thread's detail; every call that can set one starts so.
void ClearErrorDetail();

// The thread's detail for code when code is its last error; empty when
// there is none.
std::string ErrorDetailOf(DWORD code);

#endif // !_WIN32
