// Controls of the Linux platform layer that Windows has no call for: what
// the host feeds in (console input), what tests set (clock, locale, code
// pages, platform identifier, storage locations) and what tests read back
// (outstanding heap blocks, file handles, registry keys, printer handles).
//
// None of this exists on Windows; code that includes it is Linux-only.
#pragma once

#include "Win32.h"

#ifndef _WIN32

// Environment variables that choose where state lives. Each overrides the
// XDG default named beside it.
#define PLATFORM_REGISTRY_ENV "QUILLET_REGISTRY"     // $XDG_CONFIG_HOME/quillet/registry.txt
#define PLATFORM_SPOOLER_ENV "QUILLET_SPOOLER_DIR"   // $XDG_STATE_HOME/quillet/spooler
#define PLATFORM_CODEPAGES_ENV "QUILLET_CODEPAGES"   // "437/1252": OEM page, slash, ANSI page
#define PLATFORM_TEMP_ENV "QUILLET_TEMP"             // else $TMPDIR, else /tmp

// Heap: blocks still allocated in one heap, or in every heap of the process.
WINBASEAPI DWORD WINAPI PlatformHeapLiveBlocks(HANDLE heap);
WINBASEAPI DWORD WINAPI PlatformAllHeapsLiveBlocks(void);
WINBASEAPI DWORD WINAPI PlatformLiveHeaps(void);
// Makes the Nth next HeapAlloc/HeapReAlloc (1 = the next) fail; 0 disarms.
WINBASEAPI void WINAPI PlatformFailHeapAllocation(DWORD nth);

// Files: handles opened by CreateFileA and not yet closed.
WINBASEAPI DWORD WINAPI PlatformOpenFileHandles(void);
// Makes the Nth next ReadFile (or WriteFile) on any file handle fail with
// the given error, without reading or writing anything; 0 disarms. For
// tests of failures midway through a file.
WINBASEAPI void WINAPI PlatformFailNextRead(DWORD nth, DWORD error);
WINBASEAPI void WINAPI PlatformFailNextWrite(DWORD nth, DWORD error);

// Registry: keys opened or created and not yet closed; the backing file.
WINBASEAPI DWORD WINAPI PlatformOpenRegistryKeys(void);
// Points the registry at another file (null: back to the environment's
// choice) and drops everything held in memory.
WINBASEAPI BOOL WINAPI PlatformSetRegistryFile(LPCSTR path);
// The file in use, into buffer; fails with the size needed when too small.
WINBASEAPI DWORD WINAPI PlatformGetRegistryFile(LPSTR buffer, DWORD size);

// Clock: a fixed UTC time (null: the real clock again), and the local
// zone's offset from UTC in minutes (local = UTC + bias; note that this is
// the opposite sign of the Bias in a Windows TIME_ZONE_INFORMATION).
// PLATFORM_REAL_TIME_ZONE goes back to the process's own zone (the default),
// whose offset, summer time included, localtime_r gives.
#define PLATFORM_REAL_TIME_ZONE ((LONG)0x80000000)
WINBASEAPI void WINAPI PlatformSetSystemTime(const SYSTEMTIME* utc);
WINBASEAPI void WINAPI PlatformSetTimeZoneBias(LONG minutes);
// Moves a fixed clock forward; the real clock is not affected.
WINBASEAPI void WINAPI PlatformAdvanceClock(DWORD milliseconds);

// Locale values answered by GetLocaleInfoA for LOCALE_SDATE and
// LOCALE_SSHORTDATE (null value: the built-in one, "/" and "M/d/yyyy";
// empty value: the locale gives none, GetLocaleInfoA answers an empty
// text). Other types fail with ERROR_INVALID_FLAGS.
WINBASEAPI BOOL WINAPI PlatformSetLocaleInfo(LCTYPE type, LPCSTR value);

// Platform identifier reported by GetVersionExA (VER_PLATFORM_WIN32_NT by
// default).
WINBASEAPI void WINAPI PlatformSetPlatformId(DWORD platformId);

// The account name GetUserNameA answers, which the spooler also records
// new jobs for and checks job ownership against (null: the account the
// process runs as).
WINBASEAPI void WINAPI PlatformSetUserName(LPCSTR name);

// Code pages: switches the OEM/ANSI pair (at start the pair comes from
// QUILLET_CODEPAGES, else 437/1252) to one of the pairs of Windows' locales
// whose tables the layer holds (text/CodePageTables.h: 437/1252, 737/1253,
// 775/1257, 850/1252, 852/1250, 857/1254, 862/1255, 866/1251). Fails with
// ERROR_INVALID_PARAMETER for any other pair; the pair in force is then
// kept.
WINBASEAPI BOOL WINAPI PlatformSetCodePages(UINT oemCodePage, UINT ansiCodePage);
// Fills table with the Unicode character of each byte of a single-byte code
// page (CP_ACP and CP_OEMCP allowed), as MultiByteToWideChar maps it: a page
// of the pairs as Windows maps it; in another page a byte the page leaves
// undefined maps to the control character of the same value (0x80-0x9F, as
// Windows does for the holes of 1252), or to U+F000 + byte above that, so no
// byte lacks a character. For hosts building their own
// tables.
// Fails with ERROR_INVALID_PARAMETER for an unknown page or a null table.
WINBASEAPI BOOL WINAPI PlatformCodePageToUnicode(UINT codePage, WCHAR table[256]);

// Console input: the host queues events for the plug-in to read, behind
// those already waiting. Fails with ERROR_INVALID_PARAMETER for null events
// with a non-zero count.
WINBASEAPI BOOL WINAPI PlatformQueueConsoleInput(const INPUT_RECORD* events, DWORD count);
// A source of console input, for a host on a terminal: called in the
// caller's thread whenever the input is looked at (counted, peeked at,
// read or flushed), before the look, so that it can queue the keys the
// terminal holds by then, as a real console holds what was typed. Null (the
// default): none.
typedef void(WINAPI* PLATFORM_CONSOLE_INPUT_SOURCE)(void);
WINBASEAPI void WINAPI PlatformSetConsoleInputSource(PLATFORM_CONSOLE_INPUT_SOURCE source);

// Fault sites, for sweeps that fail each call of an operation in turn:
// every HeapAlloc and HeapReAlloc, every file call but CloseHandle, every
// registry call but RegCloseKey, every spooler and network call but
// ClosePrinter and WNetCloseEnum is a site of its kind.
#define PLATFORM_SITE_HEAP 0x1
#define PLATFORM_SITE_FILE 0x2
#define PLATFORM_SITE_REGISTRY 0x4
#define PLATFORM_SITE_SPOOLER 0x8
#define PLATFORM_SITE_ALL 0xF
// Counts the sites of the kinds reached from now on, from zero (0 stops
// counting); the count so far.
WINBASEAPI void WINAPI PlatformCountSites(DWORD kinds);
WINBASEAPI DWORD WINAPI PlatformSitesCounted(void);
// Makes the nth next site of the kinds (1 = the next) fail with the error,
// doing nothing else: the call returns its failure value and sets the last
// error (registry calls return it). A heap site fails as when memory runs
// out. Nth 0 or kinds 0 disarms. One failure is armed at a time.
WINBASEAPI void WINAPI PlatformFailSite(DWORD kinds, DWORD nth, DWORD error);
// The function whose call failed since the last PlatformFailSite, or null.
WINBASEAPI LPCSTR WINAPI PlatformFailedSite(void);

#endif // !_WIN32
