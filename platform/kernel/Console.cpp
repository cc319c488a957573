// The console's standard handles and its input queue.
//
// There is no terminal behind the input handle: the host feeds the queue
// with PlatformQueueConsoleInput (a host on a terminal also through the
// source it sets, which is asked before each look at the queue), and the
// plug-in peeks at, reads and flushes it. A read of an empty queue does not wait (nothing could ever arrive
// while the only thread waits): it succeeds with no events. The host's
// scripts therefore queue, before each call into the plug-in, every event a
// reader in that call needs.
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "ConsoleHandles.h"

#include "PlatformControl.h"

namespace {

// The handles are the addresses of these objects, so they can never collide
// with a file handle or a heap.
struct ConsoleObject
{
    ConsoleStream Stream;
};
ConsoleObject g_input {ConsoleStream::Input};
ConsoleObject g_output {ConsoleStream::Output};
ConsoleObject g_error {ConsoleStream::Error};

std::mutex g_consoleLock;
std::deque<INPUT_RECORD> g_events;
std::atomic<PLATFORM_CONSOLE_INPUT_SOURCE> g_source {nullptr};

// What the source holds joins the queue first; it queues through
// PlatformQueueConsoleInput, so the lock is not held while it runs.
void PullFromSource()
{
    if (PLATFORM_CONSOLE_INPUT_SOURCE source = g_source.load())
        source();
}

// Copies up to length waiting events to buffer, removing them when asked.
// Fails with ERROR_INVALID_HANDLE for anything but the input handle and
// ERROR_INVALID_PARAMETER for a null count or a null buffer with a non-zero
// length.
BOOL TakeEvents(HANDLE console, PINPUT_RECORD buffer, DWORD length, LPDWORD read, bool remove)
{
    if (ConsoleStreamOf(console) != ConsoleStream::Input) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (read == nullptr || (buffer == nullptr && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PullFromSource();
    std::lock_guard<std::mutex> lock(g_consoleLock);
    DWORD count = 0;
    for (; count < length && count < g_events.size(); ++count)
        buffer[count] = g_events[count];
    if (remove)
        g_events.erase(g_events.begin(), g_events.begin() + count);
    *read = count;
    return TRUE;
}

} // namespace

ConsoleStream ConsoleStreamOf(HANDLE handle)
{
    if (handle == &g_input)
        return ConsoleStream::Input;
    if (handle == &g_output)
        return ConsoleStream::Output;
    if (handle == &g_error)
        return ConsoleStream::Error;
    return ConsoleStream::None;
}

// GetStdHandle: the console input, output or error handle (always the same
// value for each). Fails with INVALID_HANDLE_VALUE and ERROR_INVALID_HANDLE
// for any other number.
HANDLE WINAPI GetStdHandle(DWORD which)
{
    switch (which) {
    case STD_INPUT_HANDLE:
        return &g_input;
    case STD_OUTPUT_HANDLE:
        return &g_output;
    case STD_ERROR_HANDLE:
        return &g_error;
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
}

// FlushConsoleInputBuffer: discards every waiting event. Fails with
// ERROR_INVALID_HANDLE for anything but the input handle.
BOOL WINAPI FlushConsoleInputBuffer(HANDLE console)
{
    if (ConsoleStreamOf(console) != ConsoleStream::Input) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PullFromSource();
    std::lock_guard<std::mutex> lock(g_consoleLock);
    g_events.clear();
    return TRUE;
}

// GetNumberOfConsoleInputEvents: how many events wait. Fails with
// ERROR_INVALID_HANDLE for anything but the input handle and
// ERROR_INVALID_PARAMETER for a null count.
BOOL WINAPI GetNumberOfConsoleInputEvents(HANDLE console, LPDWORD count)
{
    if (ConsoleStreamOf(console) != ConsoleStream::Input) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PullFromSource();
    std::lock_guard<std::mutex> lock(g_consoleLock);
    *count = static_cast<DWORD>(g_events.size());
    return TRUE;
}

// PeekConsoleInputA: copies up to length of the oldest waiting events,
// leaving them waiting; read tells how many (0 when none wait).
BOOL WINAPI PeekConsoleInputA(HANDLE console, PINPUT_RECORD buffer, DWORD length, LPDWORD read)
{
    return TakeEvents(console, buffer, length, read, false);
}

// ReadConsoleInputA: as PeekConsoleInputA, but removes the events copied.
// Does not wait: an empty queue gives TRUE with 0 events read.
BOOL WINAPI ReadConsoleInputA(HANDLE console, PINPUT_RECORD buffer, DWORD length, LPDWORD read)
{
    return TakeEvents(console, buffer, length, read, true);
}

// PlatformQueueConsoleInput: appends events behind those waiting.
BOOL WINAPI PlatformQueueConsoleInput(const INPUT_RECORD* events, DWORD count)
{
    if (events == nullptr && count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_consoleLock);
    g_events.insert(g_events.end(), events, events + count);
    return TRUE;
}

// PlatformSetConsoleInputSource: the source asked before each look.
void WINAPI PlatformSetConsoleInputSource(PLATFORM_CONSOLE_INPUT_SOURCE source)
{
    g_source.store(source);
}
