// The exceptions that travel up to an entry point's catch-all handler.
#pragma once

#include <exception>
#include <string>

#include "Win32.h"

// Base of every exception the plug-in raises itself. ClassName is the
// stable name the exception report shows.
class PluginException : public std::exception
{
public:
    explicit PluginException(std::string message) : m_message(std::move(message)) { }
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& Message() const { return m_message; }
    virtual const char* ClassName() const { return "PluginException"; }

private:
    std::string m_message;
};

// A failed operating-system call: the last error code and its report text
// ("Win32 Error.  Code: %d.\n%s", or "A Win32 API function failed" for 0).
class SystemError : public PluginException
{
public:
    explicit SystemError(DWORD code);
    // Captures GetLastError() at once, before anything can change it.
    static SystemError FromLastError();
    DWORD Code() const { return m_code; }
    const char* ClassName() const override { return "SystemError"; }

private:
    DWORD m_code;
};

// The silent way out of OpenPlugin when no panel is to be opened.
class AbortRequest : public PluginException
{
public:
    AbortRequest() : PluginException("Operation aborted") { }
    const char* ClassName() const override { return "AbortRequest"; }
};

// The report text of a Windows error code: "Win32 Error.  Code: %d.\n%s"
// with the system's message (trailing blanks, control characters and
// periods removed), or "A Win32 API function failed" for code 0. The text
// is in the Windows code page.
std::string Win32ErrorText(DWORD code);
