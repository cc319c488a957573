// The Win32 subset the plug-in uses.
//
// On Windows this is the real API. On Linux it declares our own stand-in,
// implemented by the platform library that the host and the plug-in share,
// with the same names, records, calling convention and error semantics.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winnetwk.h>
#include <winspool.h>

// A job kept in its queue after it finished (Windows Vista on); the cross
// compiler's headers predate it.
#ifndef JOB_STATUS_RETAINED
#define JOB_STATUS_RETAINED 0x00002000
#endif

#else // Linux stand-in

#include <cstddef>
#include <cstdint>

#ifdef PLATFORM_BUILDING
// Default visibility keeps these symbols exported even if the library is compiled with hidden
// visibility; code that merely uses the library gets an empty macro.
#define PLATFORM_EXPORT __attribute__((visibility("default")))
#else
#define PLATFORM_EXPORT
#endif

// With stdcall on 32-bit x86 the callee pops the arguments, so a function pointer to one of these
// functions must carry WINAPI too, or the stack is left unbalanced after the call.
#define WINAPI __attribute__((stdcall))
// C linkage keeps the exported names free of C++ mangling, so both sides of the shared library
// agree on them. It also rules out overloading these functions.
#define WINBASEAPI extern "C" PLATFORM_EXPORT

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
typedef uint16_t WCHAR;
typedef size_t SIZE_T;
typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef void* HANDLE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef void* PSECURITY_DESCRIPTOR;
typedef struct _devicemodeA* LPDEVMODEA;
typedef void* HWND;

#define TRUE 1
#define FALSE 0
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define MAX_PATH 260

// Error codes.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
// CreateFileA also sets this on success when CREATE_ALWAYS or OPEN_ALWAYS finds an existing file,
// so it is not proof of failure there. CREATE_NEW fails with ERROR_FILE_EXISTS instead.
#define ERROR_ALREADY_EXISTS 183L
// The registry and network enumeration calls use this code for a short buffer, where the spooler
// uses ERROR_INSUFFICIENT_BUFFER.
#define ERROR_MORE_DATA 234L
// This marks the normal end of an enumeration, so a loop over WNetEnumResourceA should treat it as
// completion and not as an error.
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_FILE_INVALID 1006L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NO_NETWORK 1222L
#define ERROR_CANCELLED 1223L
#define ERROR_NOT_FOUND 1168L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#define ERROR_INVALID_PRINTER_COMMAND 1803L
#define ERROR_INVALID_DATATYPE 1804L
#define ERROR_UNKNOWN_PRINTER_DRIVER 1797L
#define ERROR_UNKNOWN_PRINT_MONITOR 3000L
#define ERROR_UNKNOWN_PRINTPROCESSOR 1798L
#define ERROR_INVALID_PRINTER_STATE 1906L
#define ERROR_PRINTER_DELETED 1905L
#define ERROR_SPOOL_FILE_NOT_FOUND 3002L
#define ERROR_SPL_NO_STARTDOC 3003L
#define ERROR_SPL_NO_ADDJOB 3004L
#define ERROR_PRINT_CANCELLED 63L
#define ERROR_PRINTQ_FULL 61L
#define ERROR_EXTENDED_ERROR 1208L
#define ERROR_INVALID_PRINTER_STATE 1906L
#define ERROR_INVALID_ACCESS 12L
#define ERROR_BAD_COMMAND 22L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NO_DATA 232L
#define ERROR_PIPE_NOT_CONNECTED 233L
#define ERROR_NO_SUCH_DEVICE 433L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DIRECTORY 267L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L

// Heap.
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
#define HEAP_GENERATE_EXCEPTIONS 0x00000004

// A maximumSize of zero asks for a heap that can grow; a nonzero value fixes an upper limit.
WINBASEAPI HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
// Destroying a heap releases its blocks in one step, so they need no separate HeapFree, but every
// pointer into that heap is dangling afterwards.
WINBASEAPI BOOL WINAPI HeapDestroy(HANDLE heap);
WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// On failure the result is null and the old block stays allocated. Keep the result in a separate
// variable until it is checked, or the only pointer to the old block is lost.
WINBASEAPI LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes);
WINBASEAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
WINBASEAPI SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);

// Last error.
WINBASEAPI DWORD WINAPI GetLastError(void);
// The last error belongs to the calling thread and later calls may overwrite it, so read it before
// any cleanup and restore it here if the caller still needs it.
WINBASEAPI void WINAPI SetLastError(DWORD code);

// Time.
typedef struct _FILETIME
{
    // The two halves form one 64-bit count of 100-nanosecond units since the start of 1601, so one
    // second is 10,000,000. Combine them by shifting the high half left 32 bits; the struct is
    // only 4-byte aligned, so casting its address to a 64-bit pointer is unsound.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    // Sunday is 0. SystemTimeToFileTime ignores this field, so it need not be filled in for that
    // conversion.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME time);
WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME time);
WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME time);
WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// This conversion applies the bias in force now, not the one in force at the given date, so a
// summer timestamp converted in winter can be an hour off. SystemTimeToTzSpecificLocalTime takes
// the date into account.
WINBASEAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
WINBASEAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
typedef struct _TIME_ZONE_INFORMATION
{
    // Biases are minutes with UTC = local time + bias. A zone one hour ahead of UTC has Bias -60;
    // adding a DaylightBias of -60 gives -120, so 12:00 UTC becomes 14:00 local.
    LONG Bias;
    WCHAR StandardName[32];
    // A wMonth of zero means the zone has no daylight switch. With wYear zero the date is a yearly
    // rule: wDay is then the occurrence of wDayOfWeek in the month, with 5 meaning the last one.
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

// A null timeZone selects the zone currently active on the system.
WINBASEAPI BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                                       const SYSTEMTIME* universal, LPSYSTEMTIME local);

// Locale.
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
// This and the next two values are modifier bits in the top of an LCTYPE, to be ORed with one of
// the item numbers below.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u
// With this bit GetLocaleInfoA stores a binary DWORD in the buffer in place of digits, so the
// buffer must hold at least four bytes and must not be read as text.
#define LOCALE_RETURN_NUMBER 0x20000000u
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_SDATE 0x0000001D
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
// Zero is left free to signal failure. After checking for it, subtract 2 to get the usual
// comparison sign: 1, 2 and 3 become -1, 0 and 1.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

WINBASEAPI LCID WINAPI GetThreadLocale(void);
WINBASEAPI LCID WINAPI GetUserDefaultLCID(void);
// A size of zero returns the length needed, including the terminating NUL, without writing to
// data.
WINBASEAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
WINBASEAPI int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR first, int firstLength, LPCSTR second,
                                     int secondLength);

// Platform identifier.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA
{
    // The caller must store the struct size here before calling GetVersionExA, which uses it to
    // recognise the record. It is 148 bytes: five DWORDs plus 128 characters.
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

WINBASEAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);

// The account the process runs as (advapi32).
WINBASEAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size);

// Code pages.
#define CP_ACP 0
// Like CP_ACP and CP_THREAD_ACP, this is a placeholder that is resolved to an actual code page at
// run time, whereas 65001 is itself a code page number.
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
// Makes MultiByteToWideChar fail with ERROR_NO_UNICODE_TRANSLATION on malformed input, which
// otherwise is converted without an error.
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

WINBASEAPI UINT WINAPI GetACP(void);
WINBASEAPI UINT WINAPI GetOEMCP(void);
WINBASEAPI BOOL WINAPI OemToCharA(LPCSTR source, LPSTR destination);
WINBASEAPI BOOL WINAPI CharToOemA(LPCSTR source, LPSTR destination);
// The Buff variants convert exactly length characters and do not stop at a NUL, so they suit
// blocks of data that are not terminated strings.
WINBASEAPI BOOL WINAPI OemToCharBuffA(LPCSTR source, LPSTR destination, DWORD length);
WINBASEAPI BOOL WINAPI CharToOemBuffA(LPCSTR source, LPSTR destination, DWORD length);
// A multiLength of zero returns the bytes required. With wideLength -1 the input ends at its NUL,
// which is converted and counted; with an explicit length no terminator is added. One unit U+00E9
// becomes two UTF-8 bytes. For CP_UTF8 both defaultChar and usedDefaultChar must be null.
WINBASEAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multi,
                                          int multiLength, LPCSTR defaultChar, LPBOOL usedDefaultChar);
WINBASEAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiLength,
                                          WCHAR* wide, int wideLength);

// System messages.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
// Leaves placeholders such as %1 in the text. Without it, a system message containing inserts
// would be formatted from arguments the caller may not have supplied.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
// The low byte of the flags is a line width and not a set of switches; zero keeps the line breaks
// of the message text.
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
// The primary language takes the low 10 bits and the sublanguage the bits above, so
// MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) is 1 << 10, or 0x0400.
#define MAKELANGID(primary, sub) ((((WORD)(sub)) << 10) | (WORD)(primary))

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really the address of a char pointer cast to
// LPSTR, and size becomes a minimum allocation. Without that flag it is the caller's own buffer of
// size characters.
WINBASEAPI DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                       LPSTR buffer, DWORD size, void* arguments);

// Console input.
#define STD_INPUT_HANDLE ((DWORD)-10)
// The cast wraps the negative number to 32 bits, here 0xFFFFFFF5. These are selectors for
// GetStdHandle and not handles themselves.
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define KEY_EVENT 0x0001
#define MOUSE_EVENT 0x0002
#define VK_ESCAPE 0x1B

typedef struct _KEY_EVENT_RECORD
{
    // A key press and its release arrive as separate events, so code that waits for a key must
    // test this field or it reacts twice.
    BOOL bKeyDown;
    WORD wRepeatCount;
    WORD wVirtualKeyCode;
    WORD wVirtualScanCode;
    // Both members share storage. The A functions fill AsciiChar, so UnicodeChar should not be
    // read after them.
    union
    {
        WCHAR UnicodeChar;
        CHAR AsciiChar;
    } uChar;
    DWORD dwControlKeyState;
} KEY_EVENT_RECORD;

typedef struct _INPUT_RECORD
{
    // Check this before touching the union: KeyEvent is meaningful only when it equals KEY_EVENT.
    WORD EventType;
    union
    {
        KEY_EVENT_RECORD KeyEvent;
        // Sixteen bytes match KEY_EVENT_RECORD (4 + 3 * 2 + 2 + 4), so Raw does not enlarge the
        // union. With two bytes of padding after EventType the whole record is 20 bytes.
        BYTE Raw[16];
    } Event;
} INPUT_RECORD, *PINPUT_RECORD;

WINBASEAPI HANDLE WINAPI GetStdHandle(DWORD which);
WINBASEAPI BOOL WINAPI FlushConsoleInputBuffer(HANDLE console);
// The count covers all kinds of input events, so a nonzero result does not mean that a key was
// pressed.
WINBASEAPI BOOL WINAPI GetNumberOfConsoleInputEvents(HANDLE console, LPDWORD count);
// Peeking leaves the events queued and returns at once, while ReadConsoleInputA removes them and
// waits until there is at least one.
WINBASEAPI BOOL WINAPI PeekConsoleInputA(HANDLE console, PINPUT_RECORD buffer, DWORD length, LPDWORD read);
WINBASEAPI BOOL WINAPI ReadConsoleInputA(HANDLE console, PINPUT_RECORD buffer, DWORD length, LPDWORD read);

// Files.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
// Compare with this before testing attribute bits: every bit is set, so a failed lookup would
// otherwise look like a directory.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
// When the high half of the position is in use, this can also be a valid low half. Clear the last
// error beforehand and treat the value as failure only if GetLastError is then nonzero.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
// The same ambiguity applies to sizes: a file of 0x1FFFFFFFF bytes has exactly this low half, with
// 1 in sizeHigh.
#define INVALID_FILE_SIZE ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

typedef struct _SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE templateFile);
// For a file, success with zero bytes read means end of file, so a read loop has to check the
// count as well as the result.
WINBASEAPI BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
WINBASEAPI BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
WINBASEAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
WINBASEAPI BOOL WINAPI CloseHandle(HANDLE handle);
WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR name);
WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR name);
WINBASEAPI DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);
// Passing zero for unique picks a free name and creates an empty file under it, which the caller
// must delete. The name buffer must hold MAX_PATH characters.
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name);

// Registry.
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
// The root keys are reserved values and not pointers to anything. They can be passed as a parent
// straight away, with no prior open.
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
// The data is a run of NUL-terminated strings closed by one more NUL, so it cannot hold an empty
// string in the middle.
#define REG_MULTI_SZ 7
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define READ_CONTROL 0x00020000
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_REQUIRED 0x000F0000
#define SYNCHRONIZE 0x00100000
// This works out to 0x20019. The SYNCHRONIZE mask removes nothing from the rights listed here, and
// KEY_WRITE likewise comes to 0x20006.
#define KEY_READ ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                                      \
    ((STANDARD_RIGHTS_REQUIRED | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |                     \
      KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &                                              \
     ~SYNCHRONIZE)

// Opens the key if it already exists; disposition tells the two cases apart. Registry functions
// return their error code directly, so check the result and not GetLastError.
WINBASEAPI LSTATUS WINAPI RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR className,
                                          DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                          PHKEY result, LPDWORD disposition);
WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
WINBASEAPI LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                         const BYTE* data, DWORD size);
// On entry size is the capacity of data in bytes, on return the bytes stored or required. String
// data may have been saved without its terminator, so leave room and add one before using it as
// text.
WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                           LPBYTE data, LPDWORD size);
WINBASEAPI LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName);
// A key that still has subkeys is not deleted; remove those first.
WINBASEAPI LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY key);

// Profile (WIN.INI), answered from the spooler's default printer.
WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                          DWORD size);

// Print spooler.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040

#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)

#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100

#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_STATUS_RETAINED 0x00002000

#define JOB_POSITION_UNSPECIFIED 0

// The standard right a handle needs to delete its printer.
#define DELETE 0x00010000

// Errors of the spooler and the network provider beyond the common ones.
#define ERROR_NOT_CONTAINER 1207L
#define RPC_S_SERVER_UNAVAILABLE 1722L
#define RPC_X_NULL_REF_POINTER 1780L
#define ERROR_INVALID_USER_BUFFER 1784L
#define ERROR_UNKNOWN_PORT 1796L
#define ERROR_INVALID_ENVIRONMENT 1805L

typedef struct _PRINTER_INFO_2A
{
    // The strings returned by GetPrinterA and EnumPrintersA lie in the same caller buffer as the
    // records. Copying a record copies only pointers, which become invalid when that buffer is
    // freed or reused.
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    // Minutes after midnight UTC, so 90 means 01:30. StartTime equal to UntilTime means the
    // printer is available all day.
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;

typedef struct _JOB_INFO_1A
{
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pDatatype;
    LPSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
} JOB_INFO_1A, *PJOB_INFO_1A, *LPJOB_INFO_1A;

typedef struct _JOB_INFO_2A
{
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pNotifyName;
    LPSTR pDatatype;
    LPSTR pPrintProcessor;
    LPSTR pParameters;
    LPSTR pDriverName;
    LPDEVMODEA pDevMode;
    // When this text is present it takes precedence over the Status bits; when null, the bits
    // describe the job.
    LPSTR pStatus;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    // The submission time is in UTC and needs converting before it is shown as local time.
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
} JOB_INFO_2A, *PJOB_INFO_2A, *LPJOB_INFO_2A;

typedef struct _PRINTER_DEFAULTSA
{
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    // The rights requested here decide what the opened handle can do; administrative changes fail
    // later on a handle opened just for use.
    ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

typedef struct _DOC_INFO_1A
{
    LPSTR pDocName;
    LPSTR pOutputFile;
    LPSTR pDatatype;
} DOC_INFO_1A, *PDOC_INFO_1A, *LPDOC_INFO_1A;

typedef struct _DRIVER_INFO_1A
{
    LPSTR pName;
} DRIVER_INFO_1A, *PDRIVER_INFO_1A;

typedef struct _PRINTPROCESSOR_INFO_1A
{
    LPSTR pName;
} PRINTPROCESSOR_INFO_1A, *PPRINTPROCESSOR_INFO_1A;

typedef PRINTER_INFO_2A PRINTER_INFO_2;
typedef JOB_INFO_1A JOB_INFO_1;
typedef JOB_INFO_2A JOB_INFO_2;
typedef PRINTER_DEFAULTSA PRINTER_DEFAULTS;
typedef DOC_INFO_1A DOC_INFO_1;

// Call first with size zero to learn needed, then with a buffer of that size. Printers may be
// added in between, so the second call can fail for lack of space again. The buffer must hold more
// than the records, since their strings follow in it.
WINBASEAPI BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size,
                                     LPDWORD needed, LPDWORD returned);
// A handle obtained here is closed with ClosePrinter, not CloseHandle.
WINBASEAPI BOOL WINAPI OpenPrinterA(LPSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA defaults);
WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
WINBASEAPI BOOL WINAPI SetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command);
// firstJob is a zero-based position in the queue and not a job identifier.
WINBASEAPI BOOL WINAPI EnumJobsA(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer,
                                 DWORD size, LPDWORD needed, LPDWORD returned);
WINBASEAPI BOOL WINAPI GetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size,
                               LPDWORD needed);
WINBASEAPI BOOL WINAPI SetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command);
// Returns the new job's identifier, or zero on failure. A document runs in the order
// StartDocPrinterA, StartPagePrinter, WritePrinter, EndPagePrinter, EndDocPrinter.
WINBASEAPI DWORD WINAPI StartDocPrinterA(HANDLE printer, DWORD level, LPBYTE docInfo);
WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written);
WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI EnumPrintProcessorsA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                            DWORD size, LPDWORD needed, LPDWORD returned);
WINBASEAPI BOOL WINAPI EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                           DWORD size, LPDWORD needed, LPDWORD returned);
WINBASEAPI HANDLE WINAPI AddPrinterA(LPSTR server, DWORD level, LPBYTE printer);
WINBASEAPI BOOL WINAPI PrinterProperties(HWND window, HANDLE printer);
WINBASEAPI BOOL WINAPI AddPrinterConnectionA(LPSTR name);
// The handle still has to be closed with ClosePrinter afterwards. If jobs remain, the printer is
// marked for deletion and goes once they are finished.
WINBASEAPI BOOL WINAPI DeletePrinter(HANDLE printer);
WINBASEAPI BOOL WINAPI DeletePrinterConnectionA(LPSTR name);
WINBASEAPI BOOL WINAPI SetDefaultPrinterA(LPCSTR name);

// Network provider.
#define RESOURCE_CONNECTED 0x00000001
#define RESOURCE_GLOBALNET 0x00000002
// Scopes are plain numbers, not bits: 3 does not mean 1 and 2 combined. The RESOURCEUSAGE values
// below are bits and may be combined.
#define RESOURCE_REMEMBERED 0x00000003
#define RESOURCE_CONTEXT 0x00000005
#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCETYPE_PRINT 0x00000002
#define RESOURCEUSAGE_CONNECTABLE 0x00000001
#define RESOURCEUSAGE_CONTAINER 0x00000002
#define RESOURCEDISPLAYTYPE_GENERIC 0x00000000
#define RESOURCEDISPLAYTYPE_DOMAIN 0x00000001
#define RESOURCEDISPLAYTYPE_SERVER 0x00000002
#define RESOURCEDISPLAYTYPE_SHARE 0x00000003
#define RESOURCEDISPLAYTYPE_NETWORK 0x00000006

typedef struct _NETRESOURCEA
{
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    LPSTR lpLocalName;
    LPSTR lpRemoteName;
    LPSTR lpComment;
    LPSTR lpProvider;
} NETRESOURCEA, *LPNETRESOURCEA;

// A null resource starts at the root of the network; passing an entry marked
// RESOURCEUSAGE_CONTAINER lists its contents. The network functions return their error code
// directly.
WINBASEAPI DWORD WINAPI WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource,
                                      HANDLE* enumeration);
// On entry count is the number of entries wanted, with 0xFFFFFFFF for as many as fit; on return it
// is the number delivered. The strings of each entry live in the buffer, so copy what is needed
// before the next call reuses it.
WINBASEAPI DWORD WINAPI WNetEnumResourceA(HANDLE enumeration, LPDWORD count, LPVOID buffer, LPDWORD size);
WINBASEAPI DWORD WINAPI WNetCloseEnum(HANDLE enumeration);

#endif // _WIN32
