// The user's locale (one: English, United States, with settable date
// formats) and the Windows version the layer reports.
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "PlatformControl.h"
#include "kernel/ExceptionErrors.h"

namespace {

constexpr LCID EnglishUnitedStates = 0x0409;

std::mutex g_localeLock;
std::optional<std::string> g_dateSeparator;   // empty optional: built-in
std::optional<std::string> g_shortDate;
DWORD g_platformId = VER_PLATFORM_WIN32_NT;

// True for the locale identifiers that name our one locale.
bool IsKnownLocale(LCID locale)
{
    switch (locale) {
    case LOCALE_NEUTRAL:
    case LOCALE_INVARIANT:
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
    case EnglishUnitedStates:
        return true;
    default:
        return false;
    }
}

// The text of one locale value; false for a type we do not answer.
bool LocaleValue(LCTYPE type, std::string& value)
{
    std::lock_guard<std::mutex> lock(g_localeLock);
    switch (type) {
    case LOCALE_SDATE:
        value = g_dateSeparator.value_or("/");
        return true;
    case LOCALE_SSHORTDATE:
        value = g_shortDate.value_or("M/d/yyyy");
        return true;
    case LOCALE_IDEFAULTCODEPAGE:
        value = std::to_string(GetOEMCP());
        return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
        value = std::to_string(GetACP());
        return true;
    default:
        return false;
    }
}

} // namespace

// GetThreadLocale: always English (United States).
LCID WINAPI GetThreadLocale(void)
{
    return EnglishUnitedStates;
}

// GetUserDefaultLCID: always English (United States).
LCID WINAPI GetUserDefaultLCID(void)
{
    return EnglishUnitedStates;
}

// GetLocaleInfoA: one locale value as text. Answers LOCALE_SDATE,
// LOCALE_SSHORTDATE (both settable by PlatformSetLocaleInfo),
// LOCALE_IDEFAULTCODEPAGE and LOCALE_IDEFAULTANSICODEPAGE (the OEM and ANSI
// pages in force); LOCALE_NOUSEROVERRIDE and LOCALE_USE_CP_ACP are accepted
// and change nothing. Returns the characters written including the NUL;
// size 0 returns the size needed and writes nothing. Fails (0) with
// ERROR_INSUFFICIENT_BUFFER when size is too small (nothing written),
// ERROR_INVALID_FLAGS for another type or LOCALE_RETURN_NUMBER,
// ERROR_INVALID_PARAMETER for an unknown locale, a negative size or a null
// buffer with a non-zero size.
int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size)
{
    try {
        if (!IsKnownLocale(locale) || size < 0 || (data == nullptr && size != 0)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::string value;
        if (!LocaleValue(type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP), value)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        const int needed = static_cast<int>(value.size()) + 1;
        if (size == 0)
            return needed;
        if (size < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(data, value.c_str(), needed);
        return needed;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

// PlatformSetLocaleInfo: sets LOCALE_SDATE or LOCALE_SSHORTDATE; null
// restores the built-in value, an empty text makes the locale give none.
// Fails with ERROR_INVALID_FLAGS for another type.
BOOL WINAPI PlatformSetLocaleInfo(LCTYPE type, LPCSTR value)
{
    try {
        std::lock_guard<std::mutex> lock(g_localeLock);
        std::optional<std::string>* slot = nullptr;
        if (type == LOCALE_SDATE)
            slot = &g_dateSeparator;
        else if (type == LOCALE_SSHORTDATE)
            slot = &g_shortDate;
        if (slot == nullptr) {
            SetLastError(ERROR_INVALID_FLAGS);
            return FALSE;
        }
        if (value == nullptr)
            slot->reset();
        else
            *slot = value;
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// GetVersionExA: the version of the platform chosen by
// PlatformSetPlatformId: NT 5.1 build 2600 (the default), Windows 4.10
// build 2222 or Win32s 3.10. The record size must be that of
// OSVERSIONINFOA (148) or of the extended record (156, whose extra fields
// are zeroed); otherwise fails with ERROR_INSUFFICIENT_BUFFER, as Windows.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info)
{
    constexpr DWORD ExtendedSize = sizeof(OSVERSIONINFOA) + 8;
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != ExtendedSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));

    DWORD platformId;
    {
        std::lock_guard<std::mutex> lock(g_localeLock);
        platformId = g_platformId;
    }
    info->dwPlatformId = platformId;
    switch (platformId) {
    case VER_PLATFORM_WIN32_NT:
        info->dwMajorVersion = 5;
        info->dwMinorVersion = 1;
        info->dwBuildNumber = 2600;
        std::strcpy(info->szCSDVersion, "Service Pack 3");
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        // The 9x family repeats major and minor version in the build's high word.
        info->dwMajorVersion = 4;
        info->dwMinorVersion = 10;
        info->dwBuildNumber = 0x040A08AE;
        std::strcpy(info->szCSDVersion, " A");
        break;
    default:
        info->dwMajorVersion = 3;
        info->dwMinorVersion = 10;
        info->dwBuildNumber = 0;
        break;
    }
    return TRUE;
}

// PlatformSetPlatformId: the platform GetVersionExA reports from now on.
void WINAPI PlatformSetPlatformId(DWORD platformId)
{
    std::lock_guard<std::mutex> lock(g_localeLock);
    g_platformId = platformId;
}
