// The exceptions that travel up to an entry point's catch-all handler.
#include "Exceptions.h"

#include "FormatText.h"

namespace {

// FormatMessageA writes at most this many characters of a system message.
constexpr DWORD SystemMessageLimit = 256;

// Trailing characters that the report does not show: the system ends its
// messages with a period and a line break, which would leave an empty line
// and a doubled period in the report.
bool IsTrailingNoise(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 127 || c == '.';
}

} // namespace

// Win32ErrorText - the report text of a Windows error code.
//
// Code 0 gives "A Win32 API function failed". Any other code gives
// "Win32 Error.  Code: %d.\n%s" with the code as a signed number and the
// system's message for it (at most 256 characters, trailing blanks, control
// characters and periods removed); when the system has no message for the
// code the second line is empty. Never fails.
std::string Win32ErrorText(DWORD code)
{
    if (code == 0)
        return "A Win32 API function failed";

    // Language 0 is the neutral choice: the system tries the thread's, the
    // user's and the system's language in turn, so some message is found
    // wherever the system has one.
    char buffer[SystemMessageLimit + 1] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_NEUTRAL, 0), buffer, SystemMessageLimit, nullptr);
    if (length > SystemMessageLimit)
        length = 0;
    while (length > 0 && IsTrailingNoise(buffer[length - 1]))
        --length;
    const std::string message(buffer, length);
    return FormatText("Win32 Error.  Code: %d.\n%s", {static_cast<int32_t>(code), message});
}

// SystemError - an operating-system failure with the given error code; the
// message is Win32ErrorText of the code.
SystemError::SystemError(DWORD code) : PluginException(Win32ErrorText(code)), m_code(code) { }

// SystemError::FromLastError - the failure of the call that just returned:
// reads the thread's last error before anything else can change it.
SystemError SystemError::FromLastError()
{
    const DWORD code = GetLastError();
    return SystemError(code);
}
