// The date and time texts of the banner, in the order of the locale.
#include "FormatText.h"

namespace {

const char DefaultDateSeparator = '/';
const char* const DefaultShortDateFormat = "m/d/yy";

// Read from the thread locale when the library loads; the defaults stand
// until then and whenever the locale gives no value.
char g_dateSeparator = DefaultDateSeparator;
// Built on first use: the library's load hook reads the locale before the
// other static objects of the library are constructed on Linux.
std::string& ShortDateFormat()
{
    static std::string format = DefaultShortDateFormat;
    return format;
}

// One locale value, or empty text when the locale gives none (or one too
// long for any real locale).
std::string LocaleValue(LCTYPE type)
{
    char buffer[256] = {};
    const int length = GetLocaleInfoA(GetThreadLocale(), type, buffer, sizeof buffer);
    if (length <= 0)
        return std::string();
    return std::string(buffer);
}

// A day, month or year as the date shows it: two digits at least, and all
// digits of a number of 100 or more.
std::string DateNumber(int value)
{
    return FormatText(value >= 100 ? "%4D" : "%2D", {static_cast<int32_t>(value)});
}

} // namespace

// LoadDateLocale - takes the date separator (LOCALE_SDATE, its first
// character) and the short date format (LOCALE_SSHORTDATE) of the thread
// locale, falling back to "/" and "m/d/yy" where the locale gives none.
// May be called again to pick up a changed locale. Never fails.
void LoadDateLocale()
{
    const std::string separator = LocaleValue(LOCALE_SDATE);
    g_dateSeparator = separator.empty() ? DefaultDateSeparator : separator[0];
    const std::string format = LocaleValue(LOCALE_SSHORTDATE);
    ShortDateFormat() = format.empty() ? std::string(DefaultShortDateFormat) : format;
}

// DateText - the date part of a time in the order of the locale's short
// date format.
//
// The format is cut at the separator character; a piece beginning with
// "d"/"D" shows the day, "m"/"M" the month, "y"/"Y"/"e"/"E" the year, each
// with two digits (all digits from 100 on, so years show in full), joined
// by the separator. Other pieces show nothing. A format without the
// separator gives DD.MM.YYYY. Never fails.
std::string DateText(const SYSTEMTIME& time)
{
    const std::string& format = ShortDateFormat();
    if (format.find(g_dateSeparator) == std::string::npos)
        return FormatText("%2D.%2D.%4D", {static_cast<int32_t>(time.wDay), static_cast<int32_t>(time.wMonth),
                                          static_cast<int32_t>(time.wYear)});

    std::string output;
    size_t start = 0;
    for (;;) {
        const size_t end = format.find(g_dateSeparator, start);
        const char first = start < format.size() ? format[start] : '\0';
        int value = -1;
        switch (first) {
        case 'd':
        case 'D':
            value = time.wDay;
            break;
        case 'm':
        case 'M':
            value = time.wMonth;
            break;
        case 'y':
        case 'Y':
        case 'e':
        case 'E':
            value = time.wYear;
            break;
        default:
            break;
        }
        // An empty piece (two separators in a row) has no first character
        // and so shows nothing either.
        if (value >= 0 && start != end) {
            if (!output.empty())
                output += g_dateSeparator;
            output += DateNumber(value);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return output;
}

// TimeText - the time of day as HH:MM:SS; milliseconds are dropped.
// Never fails.
std::string TimeText(const SYSTEMTIME& time)
{
    return FormatText("%2D:%2D:%2D", {static_cast<int32_t>(time.wHour), static_cast<int32_t>(time.wMinute),
                                      static_cast<int32_t>(time.wSecond)});
}
