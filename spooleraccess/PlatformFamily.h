// Which family of the system the program runs on.
#pragma once

// True on the Windows NT family, the only one with printer connections.
bool PlatformIsWindowsNT();
