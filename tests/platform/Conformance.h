// Helpers shared by the platform conformance tests, in the manner of Wine's
// own: the last error is set to a marker before each call, so that a call
// that should leave it alone is caught as surely as one that sets the wrong
// code, and buffers are pre-filled with a poison byte to catch one-byte
// overruns.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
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
// known to differ from Windows' documented behaviour are marked there (see
// WineGap), as Wine's own tests mark theirs "todo_wine".
inline bool RunningUnderWine()
{
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Marks a case, or part of one, that the implementation under test does
// not do as Windows documents: the line "[ KNOWN GAP ] who: what" in the
// output and a "known_gap" property in the result file, so that no gap is
// passed over in silence. The caller then checks what it does instead, or
// leaves that part out.
inline void ReportKnownGap(const std::string& who, const std::string& what)
{
    std::printf("[ KNOWN GAP ] %s: %s\n", who.c_str(), what.c_str());
    std::fflush(stdout);
    testing::Test::RecordProperty("known_gap", who + ": " + what);
}

// A known gap of Wine 8, when the Windows build runs under it: true then
// (and the gap is reported), for a case to skip that part.
inline bool WineGap(const std::string& what)
{
    if (!RunningUnderWine())
        return false;
    ReportKnownGap("Wine 8", what);
    return true;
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
