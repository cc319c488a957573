// A terminal program run the way a person uses it: in a private tmux
// server (its own socket), keys typed with send-keys, the screen read with
// capture-pane. The server and the program are stopped by their process
// ids when the session ends, also when a test fails.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A text as one shell word.
inline std::string ShellWord(const std::string& text)
{
    std::string word = "'";
    for (char character : text)
        word += character == '\'' ? std::string("'\\''") : std::string(1, character);
    return word + "'";
}

class TmuxSession
{
public:
    // Starts command (a shell command line) in a detached session of width
    // by height cells; folder holds the socket and the configuration. The
    // pane's TERM is terminal.
    TmuxSession(const std::string& folder, const std::string& command, int width, int height,
                const std::string& terminal = "tmux-256color")
        : m_socket(folder + "/tmux.socket")
    {
        const std::string configuration = folder + "/tmux.conf";
        std::ofstream(configuration) << "set -g default-terminal " << terminal << "\n"
                                        "set -s escape-time 0\n"
                                        "set -g status off\n";
        m_started = Run("-f " + ShellWord(configuration) + " new-session -d -x " + std::to_string(width) + " -y " +
                        std::to_string(height) + " " + ShellWord(command));
        if (!m_started)
            return;
        m_serverPid = std::atoi(Output("display-message -p '#{pid}'").c_str());
        m_panePid = std::atoi(Output("display-message -p '#{pane_pid}'").c_str());
    }

    // The program first, asked to end (the pane's shell runs it), then
    // what the shell runs after it and the shell, then the server.
    ~TmuxSession()
    {
        if (m_panePid > 0) {
            for (pid_t child : ChildrenOf(m_panePid))
                Stop(child);
            for (pid_t child : ChildrenOf(m_panePid))
                kill(child, SIGKILL);
            kill(m_panePid, SIGKILL);
        }
        Stop(m_serverPid);
    }

    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool Started() const { return m_started && m_serverPid > 0; }

    // The program the pane's shell runs now (0: none).
    pid_t ProgramPid() const
    {
        const std::vector<pid_t> children = m_panePid > 0 ? ChildrenOf(m_panePid) : std::vector<pid_t>();
        return children.empty() ? 0 : children.front();
    }

    // Types keys, as tmux names them ("F5", "Enter", "Down", "C-c") or as
    // literal text with Literal.
    void Keys(const std::vector<std::string>& keys)
    {
        std::string arguments;
        for (const std::string& key : keys)
            arguments += " " + ShellWord(key);
        Run("send-keys -t 0" + arguments);
    }
    void Literal(const std::string& text) { Run("send-keys -t 0 -l " + ShellWord(text)); }

    std::string Screen() { return Output("capture-pane -p -t 0"); }
    // The screen with its colours as terminal escape sequences.
    std::string ScreenWithColours() { return Output("capture-pane -p -e -t 0"); }

    // Waits until the screen shows text (or, with absent, no longer shows
    // it): polled, so a loaded machine only makes it slower.
    bool WaitFor(const std::string& text, bool absent = false, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const bool shown = Screen().find(text) != std::string::npos;
            if (shown != absent)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Closes the terminal under the program, as closing its window does.
    void CloseTerminal() { Run("kill-server"); }

    // Whether the process still runs (not ended, not a zombie).
    static bool IsRunning(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number, name, state;
        if (!(stat >> number >> name >> state))
            return false;
        return state != "Z" && state != "X";
    }

    // A value of the pane as tmux formats it ("mouse_sgr_flag").
    std::string Format(const std::string& name)
    {
        std::string value = Output("display-message -p -t 0 '#{" + name + "}'");
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        return value;
    }

    // Mouse reports typed into the pane as the terminal sends them, in the
    // encoding the program asked for (SGR, else the X10 one); x and y are
    // cells from 0.
    enum class MouseEvent
    {
        Click,
        DoubleClick,
        WheelUp,
        WheelDown,
    };
    void Mouse(MouseEvent event, int x, int y)
    {
        const bool sgr = Format("mouse_sgr_flag") == "1";
        auto report = [&](int button, bool release) {
            if (sgr)
                return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
                       (release ? "m" : "M");
            return std::string("\x1b[M") + static_cast<char>(32 + (release ? 3 : button)) + static_cast<char>(33 + x) +
                   static_cast<char>(33 + y);
        };
        std::string bytes;
        switch (event) {
        case MouseEvent::DoubleClick:
            bytes = report(0, false) + report(0, true);
            [[fallthrough]];
        case MouseEvent::Click:
            bytes += report(0, false) + report(0, true);
            break;
        case MouseEvent::WheelUp:
            bytes = report(64, false);
            break;
        case MouseEvent::WheelDown:
            bytes = report(65, false);
            break;
        }
        Literal(bytes);
    }

    void Resize(int width, int height)
    {
        Run("resize-window -t 0 -x " + std::to_string(width) + " -y " + std::to_string(height));
    }

private:
    bool Run(const std::string& arguments)
    {
        return std::system(("tmux -S " + ShellWord(m_socket) + " " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::string Output(const std::string& arguments)
    {
        std::string output;
        FILE* pipe = popen(("tmux -S " + ShellWord(m_socket) + " " + arguments + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            return output;
        char buffer[4096];
        size_t length = 0;
        while ((length = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, length);
        pclose(pipe);
        return output;
    }

    static std::vector<pid_t> ChildrenOf(pid_t pid)
    {
        std::vector<pid_t> children;
        std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        while (list >> child)
            children.push_back(child);
        return children;
    }

    // Asks the process to end, then makes it.
    static void Stop(pid_t pid)
    {
        if (pid <= 0 || kill(pid, SIGTERM) != 0)
            return;
        for (int tries = 0; tries < 50 && kill(pid, 0) == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, SIGKILL);
    }

    std::string m_socket;
    bool m_started = false;
    pid_t m_serverPid = 0;
    pid_t m_panePid = 0;
};
