// Programs a test starts: a holder that stops its process by pid when it
// goes (also when the test fails), and a runner for short commands that
// waits for them with a deadline and keeps what they print.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Extra environment entries ("NAME=value") for a child, on top of ours.
using Environment = std::vector<std::string>;

// A started process in a process group of its own. The holder stops it:
// SIGTERM, then SIGKILL when it has not ended within the grace time, and
// collects its exit; then SIGKILL to whatever of its group is left.
class ChildProcess
{
public:
    ChildProcess() = default;
    // Starts arguments[0] (searched in PATH) with the extra environment;
    // stdout and stderr go to outputPath (appended), stdin is /dev/null.
    // Valid() is false when it could not start.
    ChildProcess(const std::vector<std::string>& arguments, const Environment& environment,
                 const std::string& outputPath);
    ~ChildProcess() { Stop(); }
    ChildProcess(ChildProcess&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept
    {
        if (this != &other) {
            Stop();
            m_pid = std::exchange(other.m_pid, -1);
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Valid() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Whether it is still running (it is collected when it has ended).
    bool Running();
    // Stops it as described above; nothing when none is held.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // Ends it at once with SIGKILL, as a crash would.
    void Kill();
    // Freezes it (SIGSTOP) or lets it go on (SIGCONT).
    void Freeze(bool frozen);

private:
    pid_t m_pid = -1;
};

struct ProgramResult
{
    int ExitCode = -1;      // -1 when it did not start, ended by a signal or ran out of time
    std::string Output;     // stdout and stderr
};

// Runs a short program to its end; one that runs longer than the time
// given is stopped and reported as failed.
ProgramResult RunProgram(const std::vector<std::string>& arguments, const Environment& environment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
