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

// Registry: keys opened or created and not yet closed; the backing file.
WINBASEAPI DWORD WINAPI PlatformOpenRegistryKeys(void);
// Points the registry at another file (null: back to the environment's
// choice) and drops everything held in memory.
WINBASEAPI BOOL WINAPI PlatformSetRegistryFile(LPCSTR path);
// The file in use, into buffer; fails with the size needed when too small.
WINBASEAPI DWORD WINAPI PlatformGetRegistryFile(LPSTR buffer, DWORD size);

// Clock: a fixed UTC time (null: the real clock again), and the local
// zone's offset from UTC in minutes (local = UTC + bias).
WINBASEAPI void WINAPI PlatformSetSystemTime(const SYSTEMTIME* utc);
WINBASEAPI void WINAPI PlatformSetTimeZoneBias(LONG minutes);
// Moves a fixed clock forward.
WINBASEAPI void WINAPI PlatformAdvanceClock(DWORD milliseconds);

// Locale values answered by GetLocaleInfoA (null value: the built-in one,
// empty value: the locale gives none).
WINBASEAPI BOOL WINAPI PlatformSetLocaleInfo(LCTYPE type, LPCSTR value);

// Platform identifier reported by GetVersionExA (VER_PLATFORM_WIN32_NT by
// default).
WINBASEAPI void WINAPI PlatformSetPlatformId(DWORD platformId);

// Code pages: switches the OEM/ANSI pair; tables come from iconv. Fails
// with ERROR_INVALID_PARAMETER for a page iconv does not know.
WINBASEAPI BOOL WINAPI PlatformSetCodePages(UINT oemCodePage, UINT ansiCodePage);
// Maps one byte of a code page to Unicode and back through the same tables
// (0xFFFF when the byte has no character); for hosts building tables.
WINBASEAPI BOOL WINAPI PlatformCodePageToUnicode(UINT codePage, WCHAR table[256]);

// Console input: the host queues events for the plug-in to read.
WINBASEAPI BOOL WINAPI PlatformQueueConsoleInput(const INPUT_RECORD* events, DWORD count);

#endif // !_WIN32
