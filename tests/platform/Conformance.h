// Helpers shared by the platform conformance tests, in the manner of Wine's
// own: the last error is set to a marker before each call, so that a call
// that should leave it alone is caught as surely as one that sets the wrong
// code, and buffers are pre-filled with a poison byte to catch one-byte
// overruns.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Win32.h"

// The same cases also build as a Windows program (to be run under Wine or
// on Windows); what checks our layer's own controls is left out there.
#ifdef _WIN32
#define LINUX_ONLY(...)
#else
#define LINUX_ONLY(...) __VA_ARGS__
#endif

// True when the Windows build runs under Wine. Cases where Wine (8.0) is
// known to differ from Windows' documented behaviour are marked and skipped
// there, as Wine's own tests mark theirs "todo_wine".
inline bool RunningUnderWine()
{
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

constexpr DWORD LastErrorMarker = 0xDEADBEEF;
constexpr char PoisonByte = static_cast<char>(0xA5);

// Sets the last error to the marker; call right before the call checked.
inline void ArmLastError()
{
    SetLastError(LastErrorMarker);
}

// A byte buffer filled with poison, with room beyond the part handed out.
class PoisonedBuffer
{
public:
    explicit PoisonedBuffer(size_t size, size_t slack = 16) : m_bytes(size + slack, PoisonByte) {}
    char* Data() { return m_bytes.data(); }
    // True when no byte from offset on was touched.
    bool UntouchedFrom(size_t offset) const
    {
        for (size_t i = offset; i < m_bytes.size(); ++i)
            if (m_bytes[i] != PoisonByte)
                return false;
        return true;
    }
    std::string Text() const { return std::string(m_bytes.data()); }

private:
    std::vector<char> m_bytes;
};
