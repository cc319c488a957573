// Inside the platform library only: which console stream a handle is, for
// the file calls that also take console handles (CloseHandle, WriteFile).
#pragma once

#include "Win32.h"

enum class ConsoleStream
{
    None,      // not a console handle
    Input,
    Output,
    Error,
};

// The console stream behind a handle from GetStdHandle, or None.
ConsoleStream ConsoleStreamOf(HANDLE handle);
