// Which family of the system the program runs on.
#include "PlatformFamily.h"

#include "Win32.h"

// PlatformIsWindowsNT - asks the system's platform identifier afresh at
// every call; false when the system does not answer.
bool PlatformIsWindowsNT()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
