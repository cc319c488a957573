// quillet-tui on the demo spooler as the tmux tests meet it: each test gets
// a scratch folder of its own (files/ for the file panel, tmp/, and the
// spooler and settings beside them), the host started in a TmuxSession with
// a shell that says how it ended, and the way into the printer panel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "PlatformControl.h"
#include "ScratchFolder.h"
#include "TmuxSession.h"

// The lines of a capture.
inline std::vector<std::string> LinesOf(const std::string& screen)
{
    std::vector<std::string> lines;
    std::istringstream stream(screen);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

// Whether one line of the screen shows both texts.
inline bool LineShows(const std::string& screen, const std::string& first, const std::string& second)
{
    for (const std::string& line : LinesOf(screen))
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos)
            return true;
    return false;
}

// How the host is started: the pane's terminal and size, more of
// quillet-tui's arguments and of the environment, the locale, and what the
// screen shows once the host is up.
struct TuiStart
{
    std::string Terminal = "tmux-256color";
    int Width = 80, Height = 24;
    std::string Arguments;     // more of quillet-tui's
    std::string Environment;   // more VARIABLE=value words
    std::string Lang = "C.UTF-8";
    std::string Ready = "10Quit";
};

class TuiHostFixture : public testing::Test
{
protected:
    // socketName names the short folder of the tmux socket.
    explicit TuiHostFixture(const std::string& socketName) : m_socket(ScratchFolder::Unique(socketName)) { }

    void SetUp() override
    {
        m_folder = TestScratchDirectory() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder + "/files");
        std::filesystem::create_directories(m_folder + "/tmp");
    }

    void TearDown() override
    {
        m_session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A file of the file panel's folder.
    void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_folder + "/files/" + name, std::ios::binary) << bytes;
    }

    // The interface setting "Monitor" on in the test's settings, as the
    // configuration stores it, so that the panels refresh while idle.
    void TurnMonitorOn()
    {
        ASSERT_TRUE(PlatformSetRegistryFile((m_folder + "/registry.txt").c_str()));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Orvel\\Plugins\\Quillet\\INTERFACE", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, "Monitor", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
        RegCloseKey(key);
        PlatformSetRegistryFile(nullptr);
    }

    // Starts the host on the demo spooler in a session of its own (the one
    // before it is stopped first); the shell says how the host ended.
    TmuxSession& StartHost(const TuiStart& start)
    {
        const std::string command = "cd " + ShellWord(m_folder) + " && env QUILLET_SPOOLER_DIR=spooler" +
                                    " QUILLET_REGISTRY=registry.txt QUILLET_TEMP=tmp LANG=" + start.Lang + " " +
                                    start.Environment + " " + ShellWord(QUILLET_TUI_PROGRAM) +
                                    " --demo --dir files --idle 300 " + start.Arguments +
                                    "; echo \"host ended: $?\"; exec sleep 600";
        m_session.reset();
        m_session = std::make_unique<TmuxSession>(m_socket.Path(), command, start.Width, start.Height, start.Terminal);
        EXPECT_TRUE(m_session->Started());
        EXPECT_TRUE(m_session->WaitFor(start.Ready)) << m_session->Screen();
        return *m_session;
    }

    // F11, the plug-in's entry, then its own menu's first entry: the panel,
    // which is open once the screen shows printerShown (the first printer's
    // name as wide as the panel's name column lets it be).
    void OpenPrinterPanel(TmuxSession& tui, const std::string& printerShown)
    {
        tui.Keys({"F11"});
        ASSERT_TRUE(tui.WaitFor("Plugins")) << tui.Screen();
        tui.Keys({"Enter"});
        ASSERT_TRUE(tui.WaitFor("Open the printer panel")) << tui.Screen();
        tui.Keys({"Enter"});
        ASSERT_TRUE(tui.WaitFor(printerShown)) << tui.Screen();
    }

    std::string m_folder;
    // A short folder of its own for the tmux socket, whose path has a limit.
    ScratchFolder m_socket;
    std::unique_ptr<TmuxSession> m_session;
};
