// Time conversions, the settable clock and zone, locale values and the
// reported Windows version.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Conformance.h"
#include "PlatformControl.h"
#include "TestTime.h"

namespace {

// Checks time conversions against fixed tick counts, then the clock, zone, locale and version
// settings that the platform layer lets a test change. Ticks and FromTicks join and split the two
// halves of a FILETIME, and Describe turns a SYSTEMTIME into text so that one comparison covers
// every field, weekday included. The settings outlive a single test: the Clock fixture resets time
// and zone after each of its tests, while the date settings are put back inside the test that
// changes them.
uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The widths are minimums, so the year 30828 prints in full. Even with five digits in each of the
// eight fields the text needs 51 characters, which fits the buffer.
std::string Describe(const SYSTEMTIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return text;
}

// Each test ends with the real clock and zone.
class Clock : public testing::Test
{
protected:
    // Runs even when an ASSERT ends the test early, so a fixed clock or zone cannot leak into the
    // next test.
    void TearDown() override
    {
        LINUX_ONLY(PlatformSetSystemTime(nullptr));
        LINUX_ONLY(PlatformSetTimeZoneBias(PLATFORM_REAL_TIME_ZONE));
    }
};

TEST_F(Clock, SystemTimesAndFileTimesConvertBothWays)
{
    // The weekday stands apart because MakeTime is not given one: it is ignored on the way to a
    // FILETIME and worked out on the way back, with 0 for Sunday.
    struct Case
    {
        SYSTEMTIME Time;
        WORD DayOfWeek;
        uint64_t Ticks;
    };
    // Ticks are 100 ns units since 1601-01-01, so the first row is 0 and 1970 is 11,644,473,600
    // seconds, or 0x019DB1DED53E8000 ticks. 1900 had no leap day and 2000 had one, which tests
    // both century rules.
    const Case cases[] = {
        {MakeTime(1601, 1, 1, 0, 0, 0, 0), 1, 0},
        {MakeTime(1900, 3, 1, 0, 0, 0, 0), 4, 0x014F6598C43F8000ull},
        {MakeTime(1970, 1, 1, 0, 0, 0, 0), 4, 0x019DB1DED53E8000ull},
        {MakeTime(2000, 2, 29, 12, 34, 56, 789), 2, 0x01BF82B162C9FC50ull},
        {MakeTime(2024, 3, 10, 8, 15, 30, 250), 0, 0x01DA72C31DA6A2A0ull},
        {MakeTime(9999, 12, 31, 23, 59, 59, 999), 5, 0x24C85A5ED1C018F0ull},
    };
    for (const Case& c : cases) {
        FILETIME file {};
        ArmLastError();
        ASSERT_TRUE(SystemTimeToFileTime(&c.Time, &file)) << Describe(c.Time);
        EXPECT_EQ(GetLastError(), LastErrorMarker);
        EXPECT_EQ(Ticks(file), c.Ticks) << Describe(c.Time);
        SYSTEMTIME back {};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        // Every case is a whole number of milliseconds, so the round trip loses nothing and only
        // the weekday has to be filled in.
        SYSTEMTIME expected = c.Time;
        expected.wDayOfWeek = c.DayOfWeek;
        EXPECT_EQ(Describe(back), Describe(expected));
    }

    // The largest FILETIME still converts.
    const FILETIME largest = FromTicks(0x7FFFFFFFFFFFFFFFull);
    // The count ends in 4775807, which is .4775807 of a second; the part below a millisecond is
    // cut off, not rounded, and leaves 477.
    SYSTEMTIME last {};
    ASSERT_TRUE(FileTimeToSystemTime(&largest, &last));
    EXPECT_EQ(Describe(last), "30828-09-14 02:48:05.477 dow 4");
}

TEST_F(Clock, OutOfRangeTimesAreRefused)
{
    // Each entry is wrong in one place, just outside what is allowed: the day before the epoch,
    // month 0 and 13, day 0, a day its month lacks, and each time field one past its end. 2100
    // divides by 100 but not by 400, so it has no 29 February.
    const SYSTEMTIME bad[] = {
        MakeTime(1600, 12, 31, 0, 0, 0, 0), MakeTime(2024, 0, 1, 0, 0, 0, 0),   MakeTime(2024, 13, 1, 0, 0, 0, 0),
        MakeTime(2024, 1, 0, 0, 0, 0, 0),   MakeTime(2100, 2, 29, 0, 0, 0, 0),  MakeTime(2023, 4, 31, 0, 0, 0, 0),
        MakeTime(2024, 1, 1, 24, 0, 0, 0),  MakeTime(2024, 1, 1, 0, 60, 0, 0),  MakeTime(2024, 1, 1, 0, 0, 60, 0),
        MakeTime(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& time : bad) {
        // Wine 8 takes 2100 for a leap year.
        if (time.wYear == 2100 && WineGap("SystemTimeToFileTime takes 2100 for a leap year"))
            continue;
        FILETIME file = FromTicks(42);
        ArmLastError();
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file)) << Describe(time);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << Describe(time);
    }
    // One tick above the largest value that the conversion test accepts.
    const FILETIME topBit = FromTicks(0x8000000000000000ull);
    SYSTEMTIME out {};
    ArmLastError();
    EXPECT_FALSE(FileTimeToSystemTime(&topBit, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
TEST_F(Clock, FixedClockAdvancesOnlyWhenTold)
{
    const SYSTEMTIME start = MakeTime(2024, 3, 10, 8, 15, 30, 250);
    PlatformSetSystemTime(&start);
    SYSTEMTIME now {};
    GetSystemTime(&now);
    EXPECT_EQ(Describe(now), "2024-03-10 08:15:30.250 dow 0");
    FILETIME file {};
    GetSystemTimeAsFileTime(&file);
    // The same tick count as the 2024 row of the conversion table: both ways of reading the time
    // must show one clock.
    EXPECT_EQ(Ticks(file), 0x01DA72C31DA6A2A0ull);

    // Milliseconds: 30.250 plus 1.500 seconds gives 31.750.
    PlatformAdvanceClock(1500);
    GetSystemTime(&now);
    EXPECT_EQ(Describe(now), "2024-03-10 08:15:31.750 dow 0");

    PlatformSetSystemTime(nullptr);
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024) << "back on the real clock";
}

TEST_F(Clock, LocalTimeFollowsTheZoneBias)
{
    struct Case
    {
        // Minutes added to UTC: 180 turns 02:00 into 05:00, and -300 goes back to 21:00 on 29
        // February, so the date and weekday must follow too.
        LONG Bias;
        const char* Local;
    };
    const Case cases[] = {
        {0, "2024-03-01 02:00:00.000 dow 5"},
        {180, "2024-03-01 05:00:00.000 dow 5"},
        {-300, "2024-02-29 21:00:00.000 dow 4"},
        {330, "2024-03-01 07:30:00.000 dow 5"},
    };
    const SYSTEMTIME utc = MakeTime(2024, 3, 1, 2, 0, 0, 0);
    PlatformSetSystemTime(&utc);
    // Worked out once, before any bias is set, because this conversion does not involve the zone.
    FILETIME utcFile {};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFile));
    for (const Case& c : cases) {
        PlatformSetTimeZoneBias(c.Bias);
        SYSTEMTIME local {};
        GetLocalTime(&local);
        EXPECT_EQ(Describe(local), c.Local) << c.Bias;

        SYSTEMTIME converted {};
        // A null zone means the one in force, so the result must agree with GetLocalTime.
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &converted));
        EXPECT_EQ(Describe(converted), c.Local) << c.Bias;

        FILETIME localFile {}, back {};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utcFile, &localFile));
        // A minute is 600,000,000 ticks. For a negative bias the unsigned difference wraps, and
        // the cast turns it back into the negative number: -300 gives -180,000,000,000. The LL
        // suffix keeps the product in 64 bits.
        EXPECT_EQ(static_cast<int64_t>(Ticks(localFile) - Ticks(utcFile)), c.Bias * 600000000LL);
        ASSERT_TRUE(LocalFileTimeToFileTime(&localFile, &back));
        EXPECT_EQ(Ticks(back), Ticks(utcFile));
    }

    // A zone given by the caller: Bias counts the other way (UTC = local + Bias).
    TIME_ZONE_INFORMATION zone {};
    // Local time is UTC minus this Bias, hence 03:00. The loop has left a bias of 330 in force,
    // which would give 07:30, so the result also shows that the caller's zone wins.
    zone.Bias = -60;
    SYSTEMTIME converted {};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &utc, &converted));
    EXPECT_EQ(Describe(converted), "2024-03-01 03:00:00.000 dow 5");
}

TEST_F(Clock, RealZoneComesFromTheProcessZone)
{
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv points to; after that, saved serves
    // only to tell whether TZ was set.
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "UTC-3", 1);   // POSIX sign: three hours east of UTC
    tzset();
    PlatformSetTimeZoneBias(PLATFORM_REAL_TIME_ZONE);
    const SYSTEMTIME utc = MakeTime(2024, 3, 1, 22, 0, 0, 0);
    // Only the clock is fixed, the zone stays the process's own: 22:00 plus three hours is 01:00
    // on the next day.
    PlatformSetSystemTime(&utc);
    SYSTEMTIME local {};
    GetLocalTime(&local);
    // TZ is put back only after the local time has been read. A variable that was not set is
    // removed again, since unset and empty are not the same to the C library.
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(Describe(local), "2024-03-02 01:00:00.000 dow 6");
}
#endif

// On Windows the user's locale is the system's: the cases below hold for
// English (United States) only.
bool LocaleIsOurs()
{
    return GetUserDefaultLCID() == 0x0409;
}

TEST(Locale, UserLocaleIsEnglishUnitedStates)
{
    if (!LocaleIsOurs())
        GTEST_SKIP() << "user locale " << GetUserDefaultLCID();
    EXPECT_EQ(GetThreadLocale(), 0x0409u);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
}

TEST(Locale, GetLocaleInfoAFollowsWindowsBufferRules)
{
    if (!LocaleIsOurs())
        GTEST_SKIP() << "user locale " << GetUserDefaultLCID();
    struct Case
    {
        LCTYPE Type;
        std::string Value;
    };
    const Case cases[] = {{LOCALE_SDATE, "/"}, {LOCALE_SSHORTDATE, "M/d/yyyy"}};
    for (const Case& c : cases) {
        // Sizes count the NUL: 2 for "/" and 9 for "M/d/yyyy".
        const int needed = static_cast<int>(c.Value.size()) + 1;
        ArmLastError();
        // A size of 0 asks for the length needed and writes nothing, so a null buffer is allowed.
        EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, c.Type, nullptr, 0), needed) << c.Value;
        EXPECT_EQ(GetLastError(), LastErrorMarker);

        PoisonedBuffer exact(needed);
        ArmLastError();
        // Names the locale by its identifier, where the calls around it use LOCALE_USER_DEFAULT;
        // both must lead to the same values.
        EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), c.Type, exact.Data(), needed), needed);
        EXPECT_EQ(GetLastError(), LastErrorMarker);
        EXPECT_EQ(exact.Text(), c.Value);
        EXPECT_TRUE(exact.UntouchedFrom(needed));

        // Holds the text without its NUL, which must be refused.
        PoisonedBuffer small(needed - 1);
        ArmLastError();
        EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, c.Type, small.Data(), needed - 1), 0) << c.Value;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_TRUE(small.UntouchedFrom(needed - 1));
    }

    char buffer[16];
    ArmLastError();
    // The two refusals differ: an unknown value type is a matter of flags, an unknown locale a bad
    // parameter.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    ArmLastError();
    EXPECT_EQ(GetLocaleInfoA(0x12345, LOCALE_SDATE, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
TEST(Locale, DateSettingsCanBeChangedEmptiedAndRestored)
{
    char buffer[32];
    ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SDATE, "."));
    ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SSHORTDATE, "dd.MM.yyyy"));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, ".");
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "dd.MM.yyyy");

    // Empty is a value of its own, not a reset: the length is 1 for the NUL alone, where 0 would
    // mean failure.
    ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SDATE, ""));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buffer, sizeof buffer), 1) << "an empty text";
    EXPECT_STREQ(buffer, "");

    // Null brings the default back. Both settings need it, because the buffer rules test expects
    // "/" and "M/d/yyyy" whatever order the tests run in.
    ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SDATE, nullptr));
    ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SSHORTDATE, nullptr));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "/");
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "M/d/yyyy");

    ArmLastError();
    EXPECT_FALSE(PlatformSetLocaleInfo(0x7777, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(Locale, CodePageValuesFollowThePairInForce)
{
    char buffer[8];
    // The OEM page comes first and the ANSI page second. Each is read back as decimal text, so 866
    // takes 4 bytes with its NUL and 1251 takes 5.
    ASSERT_TRUE(PlatformSetCodePages(866, 1251));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTCODEPAGE, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "866");
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "1251");
    ASSERT_TRUE(PlatformSetCodePages(437, 1252));
}

TEST(Version, ReportsThePlatformChosen)
{
    struct Case
    {
        DWORD PlatformId;
        DWORD Major, Minor;
    };
    // The test sets only the platform id; the version must follow from it, 4.10 for the Windows 9x
    // line and 5.1 for NT.
    const Case cases[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, 10}, {VER_PLATFORM_WIN32_NT, 5, 1}};
    for (const Case& c : cases) {
        PlatformSetPlatformId(c.PlatformId);
        OSVERSIONINFOA info {};
        // Has to be filled in before the call, which checks it, and must come back unchanged.
        info.dwOSVersionInfoSize = sizeof info;
        ArmLastError();
        ASSERT_TRUE(GetVersionExA(&info));
        EXPECT_EQ(GetLastError(), LastErrorMarker);
        EXPECT_EQ(info.dwPlatformId, c.PlatformId);
        EXPECT_EQ(info.dwMajorVersion, c.Major);
        EXPECT_EQ(info.dwMinorVersion, c.Minor);
        EXPECT_EQ(info.dwOSVersionInfoSize, sizeof info);
    }

}
#endif

TEST(Version, RefusesAWrongRecordSize)
{
    OSVERSIONINFOA info {};
    // One byte short of the full record, so a size that is merely close is refused as well.
    info.dwOSVersionInfoSize = sizeof info - 1;
    ArmLastError();
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

} // namespace
