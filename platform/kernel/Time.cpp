// System time, local time and the conversions between SYSTEMTIME and
// FILETIME.
//
// A FILETIME counts 100-nanosecond ticks since 1601-01-01 00:00 UTC. The
// clock is the real one unless a test fixed it (PlatformSetSystemTime); the
// local zone is the process's own (localtime_r, summer time included) unless
// a test fixed its offset (PlatformSetTimeZoneBias).
#include <cstdint>
#include <ctime>
#include <mutex>

#include "PlatformControl.h"

namespace {

constexpr int64_t TicksPerMillisecond = 10000;
constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr int64_t TicksPerDay = 24 * 60 * 60 * TicksPerSecond;
constexpr int64_t UnixEpochTicks = 116444736000000000LL;   // 1970-01-01 as a FILETIME
constexpr int64_t DaysFrom1601To1970 = 134774;

std::mutex g_clockLock;
bool g_clockFixed = false;
int64_t g_fixedTicks = 0;
bool g_zoneFixed = false;
LONG g_zoneBiasMinutes = 0;

int64_t ToTicks(const FILETIME& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME ToFileTime(int64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return time;
}

// The clock's present UTC time in ticks.
int64_t NowTicks()
{
    {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_clockFixed)
            return g_fixedTicks;
    }
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return UnixEpochTicks + static_cast<int64_t>(now.tv_sec) * TicksPerSecond + now.tv_nsec / 100;
}

// Minutes to add to UTC for local time at the given UTC instant.
LONG LocalOffsetMinutesAt(int64_t ticks)
{
    {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_zoneFixed)
            return g_zoneBiasMinutes;
    }
    int64_t seconds = ticks / TicksPerSecond - UnixEpochTicks / TicksPerSecond;
    time_t when = static_cast<time_t>(seconds);
    if (static_cast<int64_t>(when) != seconds)
        return 0;
    tm local {};
    if (localtime_r(&when, &local) == nullptr)
        return 0;
    return static_cast<LONG>(local.tm_gmtoff / 60);
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1601-01-01 of a proleptic Gregorian date (the civil-from-days
// algorithm, shifted to a March-based year).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + DaysFrom1601To1970;
}

void CivilFromDays(int64_t days1601, int64_t& year, int& month, int& day)
{
    const int64_t z = days1601 - DaysFrom1601To1970 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

// Fills a SYSTEMTIME from non-negative ticks.
void SplitTicks(int64_t ticks, SYSTEMTIME& time)
{
    const int64_t days = ticks / TicksPerDay;
    int64_t rest = ticks % TicksPerDay;
    int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>((days + 1) % 7);   // 1601-01-01 was a Monday
    time.wHour = static_cast<WORD>(rest / (60 * TicksPerMinute));
    rest %= 60 * TicksPerMinute;
    time.wMinute = static_cast<WORD>(rest / TicksPerMinute);
    rest %= TicksPerMinute;
    time.wSecond = static_cast<WORD>(rest / TicksPerSecond);
    rest %= TicksPerSecond;
    time.wMilliseconds = static_cast<WORD>(rest / TicksPerMillisecond);
}

// Ticks of a SYSTEMTIME; false when a field is out of range (the day of the
// week is ignored, as Windows does).
bool JoinTicks(const SYSTEMTIME& time, int64_t& ticks)
{
    if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 ||
        time.wDay > DaysInMonth(time.wYear, time.wMonth) || time.wHour > 23 || time.wMinute > 59 ||
        time.wSecond > 59 || time.wMilliseconds > 999)
        return false;
    ticks = DaysFromCivil(time.wYear, time.wMonth, time.wDay) * TicksPerDay + time.wHour * 60 * TicksPerMinute +
            time.wMinute * TicksPerMinute + time.wSecond * TicksPerSecond + time.wMilliseconds * TicksPerMillisecond;
    return true;
}

// A FILETIME is valid input when its top bit is clear, as on Windows.
bool ValidTicks(int64_t ticks)
{
    return ticks >= 0;
}

// The two conversions between UTC and local file times: from shifted by
// the local zone's present offset, times direction (+1 to local, -1 back
// to UTC). Fails with ERROR_INVALID_PARAMETER for a null pointer, a time
// with the top bit set or a result out of range.
BOOL ShiftByLocalOffset(const FILETIME* from, LPFILETIME to, int direction)
{
    if (from == nullptr || to == nullptr || !ValidTicks(ToTicks(*from))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t shifted = ToTicks(*from) + direction * LocalOffsetMinutesAt(NowTicks()) * TicksPerMinute;
    if (shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *to = ToFileTime(shifted);
    return TRUE;
}

} // namespace

// GetSystemTime: the clock's present time in UTC.
void WINAPI GetSystemTime(LPSYSTEMTIME time)
{
    SplitTicks(NowTicks(), *time);
}

// GetLocalTime: the clock's present time in the local zone.
void WINAPI GetLocalTime(LPSYSTEMTIME time)
{
    const int64_t now = NowTicks();
    SplitTicks(now + LocalOffsetMinutesAt(now) * TicksPerMinute, *time);
}

// GetSystemTimeAsFileTime: the clock's present time in UTC ticks.
void WINAPI GetSystemTimeAsFileTime(LPFILETIME time)
{
    *time = ToFileTime(NowTicks());
}

// SystemTimeToFileTime: fails with ERROR_INVALID_PARAMETER when a field is
// out of range (years 1601 to 30827, a real day of the month, and so on).
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    int64_t ticks = 0;
    if (systemTime == nullptr || fileTime == nullptr || !JoinTicks(*systemTime, ticks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = ToFileTime(ticks);
    return TRUE;
}

// FileTimeToSystemTime: fails with ERROR_INVALID_PARAMETER for a time with
// the top bit set.
BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (fileTime == nullptr || systemTime == nullptr || !ValidTicks(ToTicks(*fileTime))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SplitTicks(ToTicks(*fileTime), *systemTime);
    return TRUE;
}

// FileTimeToLocalFileTime: adds the local zone's present offset, as Windows
// does (the offset in force now, not the one at that time). Fails with
// ERROR_INVALID_PARAMETER for a time with the top bit set or a result out of
// range.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    return ShiftByLocalOffset(fileTime, localFileTime, +1);
}

// LocalFileTimeToFileTime: the inverse of FileTimeToLocalFileTime, with the
// same present offset and the same failures.
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    return ShiftByLocalOffset(localFileTime, fileTime, -1);
}

// SystemTimeToTzSpecificLocalTime: a UTC time in a zone's local time. A null
// zone is the local zone, with the offset in force at that time (summer time
// included). A given zone is honoured only without summer-time rules
// (StandardDate.wMonth 0), as local = UTC - Bias; one with rules fails with
// ERROR_NOT_SUPPORTED. A bad time fails with ERROR_INVALID_PARAMETER.
BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universal,
                                            LPSYSTEMTIME local)
{
    int64_t ticks = 0;
    if (universal == nullptr || local == nullptr || !JoinTicks(*universal, ticks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t offsetMinutes;
    if (timeZone == nullptr) {
        offsetMinutes = LocalOffsetMinutesAt(ticks);
    } else if (timeZone->StandardDate.wMonth == 0) {
        offsetMinutes = -static_cast<int64_t>(timeZone->Bias);
    } else {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const int64_t shifted = ticks + offsetMinutes * TicksPerMinute;
    if (shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SplitTicks(shifted, *local);
    return TRUE;
}

// PlatformSetSystemTime: fixes the clock at a UTC time (the day of the week
// is ignored); null, or a time out of range, goes back to the real clock.
void WINAPI PlatformSetSystemTime(const SYSTEMTIME* utc)
{
    int64_t ticks = 0;
    const bool valid = utc != nullptr && JoinTicks(*utc, ticks);
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_clockFixed = valid;
    g_fixedTicks = ticks;
}

// PlatformSetTimeZoneBias: fixes local = UTC + minutes;
// PLATFORM_REAL_TIME_ZONE goes back to the process's own zone.
void WINAPI PlatformSetTimeZoneBias(LONG minutes)
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_zoneFixed = minutes != PLATFORM_REAL_TIME_ZONE;
    g_zoneBiasMinutes = g_zoneFixed ? minutes : 0;
}

// PlatformAdvanceClock: moves a fixed clock forward; no effect on the real
// clock.
void WINAPI PlatformAdvanceClock(DWORD milliseconds)
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    if (g_clockFixed)
        g_fixedTicks += static_cast<int64_t>(milliseconds) * TicksPerMillisecond;
}
