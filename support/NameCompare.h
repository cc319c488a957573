// Comparison of console-code-page names by the user's locale.
#pragma once

#include "Win32.h"

// -1, 0 or 1 as first sorts before, equal to or after second, after both
// are converted to the Windows code page; -2 when the comparison fails.
// length is passed for both names; -1 means up to the NUL.
int CompareNames(const char* first, const char* second, DWORD flags, int length);

// CompareNames ignoring case over the whole names; 0 means the same name.
int CompareNamesNoCase(const char* first, const char* second);
