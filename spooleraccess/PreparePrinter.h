// Opening a printer by the name the panel shows, and owning its handle.
#pragma once

#include <utility>

#include "Win32.h"

// Opens the printer named in the console code page: first with the raw data
// type and full access, then, when the spooler refuses that, with no
// defaults at all. printer holds the handle on success and null otherwise;
// the caller closes it with ClosePrinter. Names of any length are converted
// whole. Returns false after showing the Win32 error report
// "PreparePrinter"; raises std::bad_alloc only when no memory is left for the
// converted name.
bool PreparePrinter(const char* name, HANDLE& printer);
// The same, reporting a failure only when report is true.
bool PreparePrinter(const char* name, HANDLE& printer, bool report);

// Owns one open printer handle and closes it on every way out.
class PrinterHandle
{
public:
    PrinterHandle() = default;
    ~PrinterHandle()
    {
        if (m_printer)
            ClosePrinter(m_printer);
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    // The holder an opening call fills; it must be empty then.
    HANDLE& Holder() { return m_printer; }
    HANDLE Get() const { return m_printer; }
    explicit operator bool() const { return m_printer != nullptr; }

private:
    HANDLE m_printer = nullptr;
};
