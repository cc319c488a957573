// No C++ exception leaves the layer: at the boundary of every Win32 call
// a catch-all turns the exception being handled into the Win32 error a
// caller of the real API would see.
#pragma once

#include "Win32.h"

// Call only inside a catch block. Memory that ran out (std::bad_alloc, or
// std::length_error for a size no container can hold) is
// ERROR_NOT_ENOUGH_MEMORY; anything else comes from data the layer could
// not make sense of, stored state that was damaged or foreign, and is
// ERROR_FILE_INVALID.
DWORD CurrentExceptionError();
