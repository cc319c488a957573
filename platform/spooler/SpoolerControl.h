// Controls of the Linux spooler and network provider that Windows has no
// call for: what tests set up (printers, jobs, a network, failures), what
// they read back (stored documents, open handles) and the demo state a
// host can start from.
//
// None of this exists on Windows; code that includes it is Linux-only.
// Calls that can fail return FALSE and set the last error.
#pragma once

#include "Win32.h"

#ifndef _WIN32

// --- Any back-end ---------------------------------------------------------

// Printer handles opened (OpenPrinterA, AddPrinterA) and not yet closed.
WINBASEAPI DWORD WINAPI PlatformOpenPrinterHandles(void);

// Makes the Nth next call (1 = the next) of a spooler or network function
// fail with the given error, doing nothing else: the call returns its
// failure value (FALSE, 0 or a null handle; the WNet calls return the
// error) and sets the last error. Function null counts every spooler and
// network call, otherwise only calls of the function of that name, e.g.
// "OpenPrinterA". Nth 0 disarms. One failure is armed at a time.
WINBASEAPI void WINAPI PlatformSpoolerFailCall(LPCSTR function, DWORD nth, DWORD error);

// The id of the job the last successful StartDocPrinterA of this process
// started, whatever became of it since (printed, drained, cancelled); 0
// before any.
WINBASEAPI DWORD WINAPI PlatformSpoolerLastStartedJob(void);

// Makes every WritePrinter take at most maxBytes of what it is given and
// report that count (a short write); 0 turns it off. The bytes taken are
// stored as usual.
WINBASEAPI void WINAPI PlatformSpoolerSetShortWrites(DWORD maxBytes);

// --- The embedded spooler -------------------------------------------------

// Points the spooler at another state directory (null: back to the choice
// of the environment, PLATFORM_SPOOLER_ENV, then $XDG_STATE_HOME, then
// ~/.local/state) and drops everything held in memory. Handles opened
// before stay usable only while their printer exists in the new state.
WINBASEAPI BOOL WINAPI PlatformSpoolerSetDirectory(LPCSTR directory);

// Empties the spooler: no printers, jobs, documents or default printer,
// the built-in driver and print processor lists, the default drain rate,
// no network.
WINBASEAPI BOOL WINAPI PlatformSpoolerReset(void);

// Replaces the state with the demo: an idle default printer, a paused
// printer with jobs waiting, a network printer connection.
WINBASEAPI BOOL WINAPI PlatformSpoolerCreateDemo(void);

// Adds printers with every level-2 field as given (null texts stay null,
// any length). A name that starts with "\\" makes a printer connection.
// The job count is the queue's and is not taken from the records. All or
// nothing: a missing or duplicate name fails with
// ERROR_INVALID_PRINTER_NAME or ERROR_PRINTER_ALREADY_EXISTS.
WINBASEAPI BOOL WINAPI PlatformSpoolerAddPrinters(const PRINTER_INFO_2A* printers, DWORD count);

// Adds jobs to a printer's queue with every level-2 field as given. JobId 0
// takes the next free id, another value is used as it is (an id in use
// fails with ERROR_ALREADY_EXISTS). Position 0 appends, n inserts as the
// nth job. pPrinterName is ignored. A Submitted of all zeros is the
// current time. The ids given go into ids when it is not null.
WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobs(LPCSTR printer, const JOB_INFO_2A* jobs, DWORD count,
                                              LPDWORD ids);

// Adds one job as above with a stored document of the given bytes; a Size
// of 0 in the record becomes the document's size.
WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobWithDocument(LPCSTR printer, const JOB_INFO_2A* job,
                                                         LPCVOID document, DWORD documentSize, LPDWORD id);

// Adds jobs as PlatformSpoolerAddJobs does, in one request, each with a
// stored document (and sidecar) of the same given bytes, as a print leaves
// them: a long queue whose every job has its document.
WINBASEAPI BOOL WINAPI PlatformSpoolerAddJobsWithDocument(LPCSTR printer, const JOB_INFO_2A* jobs, DWORD count,
                                                          LPCVOID document, DWORD documentSize, LPDWORD ids);

// The stored bytes of a job's document, waiting or printed: needed gets
// the size; a too-small buffer fails with ERROR_INSUFFICIENT_BUFFER, a job
// without a stored document with ERROR_FILE_NOT_FOUND. Bytes still in the
// spooler's write buffer of an open document are not stored yet.
WINBASEAPI BOOL WINAPI PlatformSpoolerReadDocument(DWORD jobId, LPBYTE buffer, DWORD size, LPDWORD needed);

// Makes the named printer the default one (null: none).
WINBASEAPI BOOL WINAPI PlatformSpoolerSetDefaultPrinter(LPCSTR name);

// The rights the spooler grants on a printer (PRINTER_ALL_ACCESS unless
// set); OpenPrinterA asking for more fails with ERROR_ACCESS_DENIED.
WINBASEAPI BOOL WINAPI PlatformSpoolerSetPrinterAccess(LPCSTR name, ACCESS_MASK granted);

// The speed of every printer's device in bytes per second (0: the default,
// PLATFORM_SPOOLER_DEFAULT_DRAIN_RATE). A job takes size / rate seconds.
#define PLATFORM_SPOOLER_DEFAULT_DRAIN_RATE 4096
WINBASEAPI BOOL WINAPI PlatformSpoolerSetDrainRate(DWORD bytesPerSecond);

// Holds every printer's device (TRUE): nothing starts or goes on printing,
// statuses and queues stay as they are whatever the clock says, as for
// tests that set up queues to look at. FALSE lets the devices work again
// from the current time. Kept in the state (so every process agrees);
// PlatformSpoolerReset lets them work.
WINBASEAPI BOOL WINAPI PlatformSpoolerHoldDevices(BOOL hold);

// The installed drivers and print processors (null: the built-in lists).
WINBASEAPI BOOL WINAPI PlatformSpoolerSetDrivers(const LPCSTR* names, DWORD count);
WINBASEAPI BOOL WINAPI PlatformSpoolerSetPrintProcessors(const LPCSTR* names, DWORD count);
// The installed ports, which AddPrinterA accepts besides the print shares
// of the network (null: the built-in COM1: to COM4:, FILE:, LPT1: to LPT3:).
WINBASEAPI BOOL WINAPI PlatformSpoolerSetPorts(const LPCSTR* names, DWORD count);

// Makes the process end (exit code PLATFORM_SPOOLER_CRASH_EXIT_CODE) at
// the next request's commit, its changes made but not yet committed, as a
// crash would; for tests run in a child process.
#define PLATFORM_SPOOLER_CRASH_EXIT_CODE 86
WINBASEAPI void WINAPI PlatformSpoolerCrashDuringNextSave(void);

// The spooler's state as text, for people and tests: "[Spooler]",
// "[Printer]" and "[Job]" sections of "Key=value" lines (bytes below 32,
// 127 and "%" written as "%" and two hex digits), each job under its
// printer, ending with "[End]". needed gets its size with the terminating
// zero; a buffer too small for it fails with ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI BOOL WINAPI PlatformSpoolerFormatState(LPSTR buffer, DWORD size, LPDWORD needed);

// --- The network provider -------------------------------------------------

// One resource of the network tree: its record as WNetEnumResourceA gives
// it and the index of its container in the same array (-1 for the top of
// the network; a container must come before what it holds).
typedef struct _PLATFORM_NETWORK_RESOURCE
{
    LONG Parent;
    NETRESOURCEA Resource;
    DWORD DelayMs;   // a container: how long the first read of it waits
} PLATFORM_NETWORK_RESOURCE;

// Sets up the network (copied); null: no network at all, the default, so
// that WNetOpenEnumA fails with ERROR_NO_NETWORK. A parent that is not an
// earlier container fails with ERROR_INVALID_PARAMETER. The network is kept
// in the embedded spooler's store, so every process using the same state
// directory sees it, and PlatformSpoolerReset takes it away.
WINBASEAPI BOOL WINAPI PlatformSetNetwork(const PLATFORM_NETWORK_RESOURCE* resources, DWORD count);

// Sets up the demo network (DemoNetwork in SpoolerNetwork.h): a domain
// with three servers and their print and disk shares, one of them the share
// of the demo printer connection, one server slow to answer. The demo state
// of PlatformSpoolerCreateDemo holds it too.
WINBASEAPI void WINAPI PlatformSetDemoNetwork(void);

// Network enumerations opened and not yet closed.
WINBASEAPI DWORD WINAPI PlatformOpenNetworkEnumerations(void);

#endif // !_WIN32
