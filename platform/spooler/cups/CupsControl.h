// Choosing the print system behind the winspool calls, and the controls of
// the CUPS back-end that tests and benchmarks use (Linux layer only).
#pragma once

#include "Win32.h"

#ifndef _WIN32

// The environment variable that chooses the back-end: "embedded" (also
// when unset or empty) or "cups". Read at every call, so a process may
// switch between them. Any other value makes every call fail with
// ERROR_INVALID_ENVIRONMENT rather than pick one silently. A printer
// handle stays with the back-end that opened it. Which CUPS
// server answers is libcups' own choice: CUPS_SERVER (host:port or a
// socket path), then the user's client.conf, as for lp and lpstat.
#define PLATFORM_SPOOLER_BACKEND_ENV "QUILLET_SPOOLER"
#define PLATFORM_SPOOLER_BACKEND_EMBEDDED "embedded"
#define PLATFORM_SPOOLER_BACKEND_CUPS "cups"

// The CUPS back-end is a module of its own, this file in the folder of the
// platform library, loaded the first time the back-end is chosen: a
// process that never chooses it maps neither it nor libcups. When it
// cannot be loaded, every call fails with ERROR_MOD_NOT_FOUND
// (ERROR_PROC_NOT_FOUND for a file that is no such module) and one line
// on stderr names the file and what the loader said.
#define PLATFORM_CUPS_MODULE_FILE "libquillet-cups.so"

// Loads the CUPS back-end from path from now on (null: the file beside the
// platform library) and forgets a load that failed, so the next call tries
// again. A back-end already loaded stays. This one control is the
// platform library's; those below are the module's own, so a program that
// calls them links the module (libquillet-cups.so), which the platform
// library then finds loaded and uses.
WINBASEAPI void WINAPI PlatformCupsSetModulePath(LPCSTR path);

// How long the CUPS back-end waits for a server: to connect, and for each
// answer (or for room to send) once connected. A server that takes longer
// counts as gone (RPC_S_SERVER_UNAVAILABLE). 0 puts back the default.
#define PLATFORM_CUPS_DEFAULT_CONNECT_TIMEOUT_MS 5000
#define PLATFORM_CUPS_DEFAULT_IO_TIMEOUT_MS 30000
WINBASEAPI void WINAPI PlatformCupsSetTimeouts(DWORD connectMs, DWORD ioMs);

// How long one action of a program (a listing, the start of a print, a
// command: the calls it makes one after the other) waits in all for a
// server that does not answer, in seconds (a fraction allowed; 10 when
// unset or not a positive number). Read at the start of each action.
// Every wait of the action is cut to what is left of it, and an answer
// gives the action its whole time again; once the time is out, the
// action's later calls fail at once with RPC_S_SERVER_UNAVAILABLE rather
// than wait again. Calls after a pause of PLATFORM_CUPS_ACTION_PAUSE_MS
// since the server was last waited for begin a new action. The waits of
// a document's body, once started, keep the timeouts above.
#define PLATFORM_CUPS_DEADLINE_ENV "QUILLET_CUPS_DEADLINE"
#define PLATFORM_CUPS_DEFAULT_DEADLINE_MS 10000
#define PLATFORM_CUPS_ACTION_PAUSE_MS 1000

// Server connections the CUPS back-end holds open for documents being
// printed (its one connection for every other request is not counted).
WINBASEAPI DWORD WINAPI PlatformCupsOpenDocuments(void);

#endif // !_WIN32
