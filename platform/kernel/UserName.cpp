// The account the process runs as: GetUserNameA, and the name a test sets
// in its place.
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "ExceptionErrors.h"
#include "PlatformControl.h"
#include "Win32.h"

namespace {

std::mutex g_userMutex;
std::optional<std::string> g_userName;   // set by a test; none: the account's own

// What getpwuid_r is given for the record's texts at first; it asks for
// more when a record does not fit.
constexpr size_t PasswordRecordStorage = 1024;

// The name of the effective user: the password database's entry, else
// $USER, else "user", so that there is always a name (as Windows always
// has one for the process's token).
std::string AccountName()
{
    {
        std::lock_guard<std::mutex> guard(g_userMutex);
        if (g_userName)
            return *g_userName;
    }
    std::vector<char> storage(PasswordRecordStorage);
    passwd entry;
    passwd* found = nullptr;
    int result;
    while ((result = getpwuid_r(geteuid(), &entry, storage.data(), storage.size(), &found)) == ERANGE)
        storage.resize(storage.size() * 2);
    if (result == 0 && found && found->pw_name && found->pw_name[0])
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user && user[0] ? user : "user";
}

} // namespace

// GetUserNameA: the account's name with its terminating zero into buffer;
// size gives the buffer's size and gets the characters written, zero
// included. A buffer too small (or none) fails with
// ERROR_INSUFFICIENT_BUFFER, nothing written, and size gets the size
// needed, zero included. Success leaves the last error alone. A null size
// fails with ERROR_INVALID_PARAMETER (Windows and Wine fault on it).
BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        const std::string name = AccountName();
        const DWORD needed = static_cast<DWORD>(name.size() + 1);
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        name.copy(buffer, name.size());
        buffer[name.size()] = '\0';
        *size = needed;
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// PlatformSetUserName: the name GetUserNameA answers from now on.
void WINAPI PlatformSetUserName(LPCSTR name)
{
    std::lock_guard<std::mutex> guard(g_userMutex);
    if (name)
        g_userName = name;
    else
        g_userName.reset();
}
