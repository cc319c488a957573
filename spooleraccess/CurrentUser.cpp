// The user the plug-in runs as, and whether a job is that user's.
#include "CurrentUser.h"

#include "Win32.h"

namespace {

// Room for the longest Windows account name (256 characters) and its zero.
constexpr DWORD UserNameBufferSize = 257;

} // namespace

// CurrentUserName - a name longer than the buffer, which Windows does not
// make but another system might, is read again at the size the first read
// asks for.
std::string CurrentUserName()
{
    std::string name(UserNameBufferSize, '\0');
    DWORD size = UserNameBufferSize;
    while (!GetUserNameA(&name[0], &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= name.size())
            return std::string();
        name.assign(size, '\0');
    }
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

// IsSameUser - compared by the user's locale, as the system's own name
// comparisons are.
bool IsSameUser(const char* owner, const std::string& user)
{
    if (owner == nullptr || *owner == '\0' || user.empty())
        return false;
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, owner, -1, user.c_str(), -1) == CSTR_EQUAL;
}
