// Times that tests set the platform clock to, or compare results with,
// written as their calendar fields. Plain Win32, so the conformance
// programs built for Windows can use it too.
#pragma once

#include "Win32.h"

// A SYSTEMTIME from its fields; the day of the week is left 0, as the
// platform ignores it on input.
inline SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                           WORD milliseconds = 0)
{
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}
