#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto PollStep = std::chrono::milliseconds(10);

// lpadmin, cupsenable and lpinfo live in /usr/sbin, which the PATH of a
// user other than root often lacks.
std::string WithAdminFolders(const std::string& path)
{
    const std::string folders = path.substr(path.find('=') + 1);
    return (":" + folders + ":").find(":/usr/sbin:") == std::string::npos ? path + ":/usr/sbin" : path;
}

// The program's path in the first folder of the list that has it; the name
// as it is when none has.
std::string FindProgram(const std::string& name, const std::string& folders)
{
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

// What a child needs, made before the fork: after it, in a process with
// other threads, the child may only make calls that take no lock.
class ExecPlan
{
public:
    ExecPlan(const std::vector<std::string>& arguments, const Environment& environment)
        : m_arguments(arguments)
    {
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const std::string& extra : environment)
                replaced = replaced || extra.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                m_environment.push_back(name == "PATH" ? WithAdminFolders(text) : text);
        }
        m_environment.insert(m_environment.end(), environment.begin(), environment.end());
        // The program is looked up in the child's PATH, here: execve
        // takes a path, and the lookup allocates, which the child may not.
        if (!m_arguments.empty() && m_arguments[0].find('/') == std::string::npos)
            for (const std::string& entry : m_environment)
                if (entry.compare(0, 5, "PATH=") == 0)
                    m_arguments[0] = FindProgram(m_arguments[0], entry.substr(5));
        for (std::string& argument : m_arguments)
            m_argv.push_back(&argument[0]);
        m_argv.push_back(nullptr);
        for (std::string& entry : m_environment)
            m_envp.push_back(&entry[0]);
        m_envp.push_back(nullptr);
    }

    // In the child: its own group, the output, then the program.
    [[noreturn]] void Become(int outputFd) const
    {
        setpgid(0, 0);
        // Should the test die without stopping it, it goes too.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int input = open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        dup2(outputFd, STDOUT_FILENO);
        dup2(outputFd, STDERR_FILENO);
        execve(m_argv[0], m_argv.data(), m_envp.data());
        _exit(127);
    }

private:
    std::vector<std::string> m_arguments, m_environment;
    std::vector<char*> m_argv, m_envp;
};

// Waits up to the grace time for pid to end; true when it has (collected).
bool AwaitExit(pid_t pid, std::chrono::milliseconds grace, int* status = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int local = 0;
    while (true) {
        pid_t done = waitpid(pid, status ? status : &local, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(PollStep);
    }
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Environment& environment,
                           const std::string& outputPath)
{
    ExecPlan plan(arguments, environment);
    int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (output < 0)
        return;
    pid_t pid = fork();
    if (pid == 0)
        plan.Become(output);
    close(output);
    if (pid > 0) {
        setpgid(pid, pid);   // also here, so that no signal can come before the child set it
        m_pid = pid;
    }
}

bool ChildProcess::Running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == 0)
        return true;
    kill(-m_pid, SIGKILL);
    m_pid = -1;
    return false;
}

void ChildProcess::Stop(std::chrono::milliseconds grace)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGCONT);
    kill(m_pid, SIGTERM);
    if (!AwaitExit(m_pid, grace)) {
        kill(m_pid, SIGKILL);
        AwaitExit(m_pid, std::chrono::seconds(10));
    }
    // What it started in its group (a back-end of a server) goes with it.
    kill(-m_pid, SIGKILL);
    m_pid = -1;
}

void ChildProcess::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    AwaitExit(m_pid, std::chrono::seconds(10));
    kill(-m_pid, SIGKILL);
    m_pid = -1;
}

void ChildProcess::Freeze(bool frozen)
{
    if (m_pid > 0)
        kill(m_pid, frozen ? SIGSTOP : SIGCONT);
}

ProgramResult RunProgram(const std::vector<std::string>& arguments, const Environment& environment,
                         std::chrono::milliseconds timeout)
{
    ProgramResult result;
    ExecPlan plan(arguments, environment);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0)
        plan.Become(pipeFds[1]);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return result;
    }
    setpgid(pid, pid);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    char buffer[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd entry = {pipeFds[0], POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.Output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    if (timedOut)
        kill(-pid, SIGKILL);
    int status = 0;
    if (!AwaitExit(pid, timedOut ? std::chrono::seconds(10) : timeout, &status)) {
        kill(-pid, SIGKILL);
        AwaitExit(pid, std::chrono::seconds(10), &status);
        return result;
    }
    if (!timedOut && WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}
