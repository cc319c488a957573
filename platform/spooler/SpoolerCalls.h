// The bodies of the winspool calls (SpoolerCalls.cpp), which the exports
// of Spooler.cpp run inside their Win32 frame. Each answers ERROR_SUCCESS
// or the error the call fails with; the export makes that the result and
// the last error. Shared by the winspool files of this folder. (Linux
// layer only.)
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <atomic>

namespace Winspool {

DWORD EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
DWORD OpenPrinter(LPSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA defaults);
DWORD ClosePrinterCall(HANDLE printer);
DWORD GetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
DWORD SetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command);
DWORD EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
               LPDWORD needed, LPDWORD returned);
DWORD GetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
DWORD SetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command);
DWORD StartDocPrinter(HANDLE printer, DWORD level, LPBYTE docInfo, DWORD& jobId);
DWORD WritePrinterCall(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written);
DWORD PageCall(HANDLE printer, bool start);
DWORD EndDocPrinterCall(HANDLE printer);
DWORD AbortPrinterCall(HANDLE printer);
DWORD EnumNames(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                LPDWORD returned, bool drivers);
DWORD AddPrinter(LPSTR server, DWORD level, LPBYTE printer, HANDLE& handle);
DWORD DeletePrinterCall(HANDLE printer);

// The job the last StartDocPrinterA of this process started.
extern std::atomic<DWORD> g_lastStartedJob;

} // namespace Winspool

#endif // !_WIN32
