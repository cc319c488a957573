// The winspool calls of the Linux layer: the exports and the controls
// of the layer (SpoolerControl.h).
//
// Each export forgets the detail of an earlier failure, fails as a test
// armed it to (SpoolerFaults.h), then runs its call's body
// (SpoolerCalls.h) inside the one lock and a catch-all, and hands the
// answer back the Win32 way: the result as TRUE/FALSE (or a job id, or a
// handle) and the error in the last error. Handles (SpoolerHandles.h),
// armed failures and short writes live in this layer, so they work the
// same whatever back-end serves the calls.

#include "kernel/ErrorDetail.h"
#include "SpoolerBackend.h"
#include "SpoolerCalls.h"
#include "SpoolerControl.h"
#include "SpoolerFaults.h"
#include "SpoolerHandles.h"

#include <atomic>
#include <mutex>

using namespace Winspool;

// --- winspool ------------------------------------------------------------------

// Every call: a detail of an earlier failure forgotten, the armed failure
// first, then the work under the one lock.
#define SPOOLER_CALL(name)                                 \
    ClearErrorDetail();                                    \
    if (DWORD injected = InjectedFailure(name)) {          \
        SetLastError(injected);                            \
        return 0;                                          \
    }                                                      \
    std::lock_guard<std::mutex> guard(g_mutex)

WINBASEAPI BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size,
                                     LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumPrintersA");
    return GuardedCall([&] { return EnumPrinters(flags, name, level, buffer, size, needed, returned); });
}

WINBASEAPI BOOL WINAPI OpenPrinterA(LPSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA defaults)
{
    SPOOLER_CALL("OpenPrinterA");
    return GuardedCall([&] { return OpenPrinter(name, printer, defaults); });
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE printer)
{
    SPOOLER_CALL("ClosePrinter");
    return GuardedCall([&] { return ClosePrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    SPOOLER_CALL("GetPrinterA");
    return GuardedCall([&] { return GetPrinter(printer, level, buffer, size, needed); });
}

WINBASEAPI BOOL WINAPI SetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command)
{
    SPOOLER_CALL("SetPrinterA");
    return GuardedCall([&] { return SetPrinter(printer, level, buffer, command); });
}

WINBASEAPI BOOL WINAPI EnumJobsA(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer,
                                 DWORD size, LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumJobsA");
    return GuardedCall([&] { return EnumJobs(printer, firstJob, count, level, buffer, size, needed, returned); });
}

WINBASEAPI BOOL WINAPI GetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size,
                               LPDWORD needed)
{
    SPOOLER_CALL("GetJobA");
    return GuardedCall([&] { return GetJob(printer, jobId, level, buffer, size, needed); });
}

WINBASEAPI BOOL WINAPI SetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command)
{
    SPOOLER_CALL("SetJobA");
    return GuardedCall([&] { return SetJob(printer, jobId, level, buffer, command); });
}

WINBASEAPI DWORD WINAPI StartDocPrinterA(HANDLE printer, DWORD level, LPBYTE docInfo)
{
    SPOOLER_CALL("StartDocPrinterA");
    DWORD jobId = 0;
    return GuardedCall([&] { return StartDocPrinter(printer, level, docInfo, jobId); }) ? jobId : 0;
}

WINBASEAPI DWORD WINAPI PlatformSpoolerLastStartedJob(void)
{
    return g_lastStartedJob.load(std::memory_order_relaxed);
}

WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE printer)
{
    SPOOLER_CALL("StartPagePrinter");
    return GuardedCall([&] { return PageCall(printer, true); });
}

WINBASEAPI BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written)
{
    // No global lock: see WritePrinterCall.
    if (DWORD injected = InjectedFailure("WritePrinter")) {
        SetLastError(injected);
        return FALSE;
    }
    return GuardedCall([&] { return WritePrinterCall(printer, buffer, count, written); });
}

WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE printer)
{
    SPOOLER_CALL("EndPagePrinter");
    return GuardedCall([&] { return PageCall(printer, false); });
}

WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE printer)
{
    SPOOLER_CALL("EndDocPrinter");
    return GuardedCall([&] { return EndDocPrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE printer)
{
    SPOOLER_CALL("AbortPrinter");
    return GuardedCall([&] { return AbortPrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI EnumPrintProcessorsA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                            DWORD size, LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumPrintProcessorsA");
    return GuardedCall([&] { return EnumNames(server, environment, level, buffer, size, needed, returned, false); });
}

WINBASEAPI BOOL WINAPI EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                           DWORD size, LPDWORD needed, LPDWORD returned)
{
    SPOOLER_CALL("EnumPrinterDriversA");
    return GuardedCall([&] { return EnumNames(server, environment, level, buffer, size, needed, returned, true); });
}

WINBASEAPI HANDLE WINAPI AddPrinterA(LPSTR server, DWORD level, LPBYTE printer)
{
    SPOOLER_CALL("AddPrinterA");
    HANDLE handle = nullptr;
    return GuardedCall([&] { return AddPrinter(server, level, printer, handle); }) ? handle : nullptr;
}

// PrinterProperties: no driver here has a property sheet, so there is
// nothing to show. Windows answers a driver without one as a sheet that
// could not be shown: FALSE, and here ERROR_NOT_SUPPORTED (see Spooler.md).
WINBASEAPI BOOL WINAPI PrinterProperties(HWND window, HANDLE printer)
{
    SPOOLER_CALL("PrinterProperties");
    return GuardedCall([&] { return HandleUse(printer) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE; });
}

WINBASEAPI BOOL WINAPI AddPrinterConnectionA(LPSTR name)
{
    SPOOLER_CALL("AddPrinterConnectionA");
    return GuardedCall([&] { return name ? ActiveSpooler().AddConnection(name) : ERROR_INVALID_PRINTER_NAME; });
}

WINBASEAPI BOOL WINAPI SetDefaultPrinterA(LPCSTR name)
{
    SPOOLER_CALL("SetDefaultPrinterA");
    return FinishCall(name && name[0] ? ActiveSpooler().SetDefaultPrinter(name) : ERROR_INVALID_PRINTER_NAME);
}

WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE printer)
{
    SPOOLER_CALL("DeletePrinter");
    return GuardedCall([&] { return DeletePrinterCall(printer); });
}

WINBASEAPI BOOL WINAPI DeletePrinterConnectionA(LPSTR name)
{
    SPOOLER_CALL("DeletePrinterConnectionA");
    return GuardedCall([&] { return name ? ActiveSpooler().DeleteConnection(name) : ERROR_INVALID_PRINTER_NAME; });
}

// --- Controls --------------------------------------------------------------------

WINBASEAPI DWORD WINAPI PlatformOpenPrinterHandles(void)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_openHandles;
}

WINBASEAPI void WINAPI PlatformSpoolerFailCall(LPCSTR function, DWORD nth, DWORD error)
{
    std::lock_guard<std::mutex> guard(g_faultMutex);
    g_failFunction = function ? function : "";
    g_failCountdown = nth;
    g_failError = error;
    g_failArmed.store(nth != 0, std::memory_order_relaxed);
}

WINBASEAPI void WINAPI PlatformSpoolerSetShortWrites(DWORD maxBytes)
{
    g_shortWriteLimit.store(maxBytes);
}
