// DateText and TimeText under the locale's date separator and format.
#include <gtest/gtest.h>

#include <string>

#include "FormatText.h"
#include "PlatformControl.h"
#include "TestTime.h"

namespace {

// Each test sets the locale values it needs and reloads; afterwards the
// platform's own values come back.
class DateTextInLocale : public testing::Test
{
protected:
    void TearDown() override
    {
        // A null value brings back the platform's own setting. The reload has to come after both
        // calls, because DateText keeps using the values last loaded.
        PlatformSetLocaleInfo(LOCALE_SDATE, nullptr);
        PlatformSetLocaleInfo(LOCALE_SSHORTDATE, nullptr);
        LoadDateLocale();
    }

    // Sets both values before the one reload, so DateText never works with a new separator and an
    // old format. A failed ASSERT leaves only this helper.
    static void UseLocale(const char* separator, const char* format)
    {
        ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SDATE, separator));
        ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SSHORTDATE, format));
        LoadDateLocale();
    }
};

struct DateCase
{
    const char* Name;
    const char* Separator;   // "" when the locale gives none
    const char* Format;      // "" when the locale gives none
    SYSTEMTIME Date;
    const char* Expected;
};

TEST_F(DateTextInLocale, FollowsTheLocaleOrder)
{
    // The format is cut at the separator and only the kind of each piece counts: M/d/yy gives 03,
    // 05 and 2003. Years below 100 get two digits, later ones four, so 7 is 07 and 100 is 0100. A
    // format that lacks the separator gives day.month.year with dots, which also happens when the
    // default m/d/yy meets the separator ".".
    const DateCase cases[] = {
        {"day first with dots", ".", "dd.MM.yyyy", MakeTime(2003, 3, 5), "05.03.2003"},
        {"month first, two-digit year shows all digits", "/", "M/d/yy", MakeTime(2003, 3, 5), "03/05/2003"},
        {"year first", "-", "yyyy-MM-dd", MakeTime(2003, 3, 5), "2003-03-05"},
        {"era-year letter counts as the year", "/", "d/M/e", MakeTime(2003, 11, 25), "25/11/2003"},
        {"upper-case letters", ".", "DD.MM.YYYY", MakeTime(1999, 12, 31), "31.12.1999"},
        {"small year keeps two digits", "/", "d/M/y", MakeTime(7, 3, 5), "05/03/07"},
        {"year of 100 shows all digits", "/", "d/M/y", MakeTime(100, 3, 5), "05/03/0100"},
        {"format without the separator", "/", "yyyyMMdd", MakeTime(2003, 3, 5), "05.03.2003"},
        {"unknown piece adds nothing", "/", "dd/xx/yyyy", MakeTime(2003, 3, 5), "05/2003"},
        {"unknown first piece adds no separator", "/", "g/dd/MM", MakeTime(2003, 3, 5), "05/03"},
        {"empty piece adds nothing", "/", "dd//MM", MakeTime(2003, 3, 5), "05/03"},
        {"no separator from the locale means /", "", "d/M/yyyy", MakeTime(2003, 3, 5), "05/03/2003"},
        {"no format from the locale means m/d/yy", "/", "", MakeTime(2003, 3, 5), "03/05/2003"},
        {"default format without the locale separator", ".", "", MakeTime(2003, 3, 5), "05.03.2003"},
    };

    for (const DateCase& c : cases) {
        UseLocale(c.Separator, c.Format);
        EXPECT_EQ(DateText(c.Date), c.Expected) << "case: " << c.Name;
    }
}

// The same date is printed twice, so the change can come only from the reload.
TEST_F(DateTextInLocale, ReloadPicksUpAChangedLocale)
{
    const SYSTEMTIME date = MakeTime(2003, 3, 5);
    UseLocale(".", "dd.MM.yyyy");
    EXPECT_EQ(DateText(date), "05.03.2003");
    UseLocale("/", "M/d/yy");
    EXPECT_EQ(DateText(date), "03/05/2003");
}

TEST(TimeText, ShowsHoursMinutesSecondsWithTwoDigits)
{
    struct TimeCase
    {
        SYSTEMTIME Time;
        const char* Expected;
    };
    // Single digits are padded with a zero, and milliseconds are cut off, not rounded: 999 still
    // leaves second 07.
    const TimeCase cases[] = {
        {MakeTime(2003, 3, 5, 9, 5, 7), "09:05:07"},
        {MakeTime(2003, 3, 5, 9, 5, 7, 999), "09:05:07"},
        {MakeTime(2003, 3, 5, 0, 0, 0), "00:00:00"},
        {MakeTime(2003, 3, 5, 23, 59, 59), "23:59:59"},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(TimeText(c.Time), c.Expected) << "expected " << c.Expected;
}

} // namespace
