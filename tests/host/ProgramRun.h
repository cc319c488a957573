// Runs a program as a process of its own, its standard output and error
// caught in files, for tests of command-line programs. The process is
// waited for up to a limit and killed by its pid past it, so a program that
// hangs fails its test instead of stopping the suite.
#pragma once

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

struct ProgramRun
{
    int Status = -1;          // the exit status; -1 when it did not exit by itself
    bool TimedOut = false;
    std::string Out, Err;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Runs "/bin/sh -c 'exec COMMAND'" in folder (the shell only quotes and
// redirects: exec makes the pid the program's), stdin from /dev/null.
inline ProgramRun RunProgram(const std::string& folder, const std::string& command,
                             std::chrono::seconds limit = std::chrono::seconds(60))
{
    const std::string out = folder + "/.stdout", err = folder + "/.stderr";
    const std::string script = "cd '" + folder + "' && exec " + command + " < /dev/null > '" + out + "' 2> '" + err + "'";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    ProgramRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.TimedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!run.TimedOut && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    run.Out = ReadWhole(out);
    run.Err = ReadWhole(err);
    return run;
}
