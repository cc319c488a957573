// GoogleTest's own port customisation for the Windows programs of the Wine
// run, found before Debian's empty one on the include path. The mingw
// win32 thread model (which keeps winpthread, and with it Vista-only
// imports, out of the build) has no std::mutex or
// std::condition_variable, on which GoogleTest builds the one class it
// takes from the standard library's threads: Notification, which lets a
// thread GoogleTest starts wait for its controller. Here it is a manual-reset
// Win32 event; GoogleTest's mutexes are its own Win32 ones already.
#pragma once

#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification
{
public:
    Notification() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(m_event); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    // Lets every thread waiting on it go on; from the controller thread.
    void Notify() { SetEvent(m_event); }
    // Blocks until the controller notifies.
    void WaitForNotification() { WaitForSingleObject(m_event, INFINITE); }

private:
    HANDLE m_event;
};

} // namespace internal
} // namespace testing
