// The terminal host as a person uses it: quillet-tui runs in a private tmux
// server on the demo spooler, keys are typed, the screen is read, and what
// the spooler kept of a print is compared byte for byte with the same print
// made through the scripted host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "PlatformControl.h"
#include "ScriptedHost.h"
#include "spooler/SpoolerControl.h"
#include "StoredDocuments.h"
#include "TestTime.h"
#include "TmuxSession.h"
#include "TuiHostFixture.h"

namespace {

namespace fs = std::filesystem;

const char* const PausedPrinter = "Draft Printer";
const char* const FixtureName = "letter.txt";
// A tab, a line longer than the 20 characters per line the tests set, and
// lines of the console code page.
const char* const FixtureText = "Dear reader,\r\n"
                                "\tthe quick brown fox jumps over the lazy dog.\r\n"
                                "Regards\r\n";
constexpr int Width = 100, Height = 30;
// Colours as tmux writes them into a capture.
const char* const RedBackground = "\x1b[41m";
const char* const CyanOnBlue = "\x1b[36m\x1b[44m";

// The newest job's document of the printer in the spooler of folder.
std::string NewestDocument(const std::string& spoolerFolder, const char* printerName)
{
    std::string bytes;
    PlatformSpoolerSetDirectory(spoolerFolder.c_str());
    HANDLE printer = nullptr;
    if (OpenPrinterA(const_cast<char*>(printerName), &printer, nullptr)) {
        std::vector<QueuedJob> jobs;
        DWORD newest = 0;
        if (ListQueuedJobs(printer, jobs))
            for (const QueuedJob& job : jobs)
                newest = std::max(newest, job.JobId);
        ClosePrinter(printer);
        if (newest != 0)
            ReadStoredDocument(newest, bytes);
    }
    PlatformSpoolerSetDirectory(nullptr);
    return bytes;
}

// Waits until the newest document of the printer holds text: the host
// prints while the test reads the screen.
std::string AwaitDocument(const std::string& spoolerFolder, const char* printerName, const std::string& text)
{
    std::string bytes;
    for (int tries = 0; tries < 300; ++tries) {
        bytes = NewestDocument(spoolerFolder, printerName);
        if (bytes.find(text) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return bytes;
}

// The time the banner shows ("* Date&time: M/d/yyyy hh:mm:ss"), its
// wrapped pieces joined.
bool BannerTime(const std::string& document, SYSTEMTIME& time)
{
    std::string joined;
    for (size_t i = 0; i < document.size(); ++i) {
        if (document.compare(i, 2, "\r\n") == 0)
            ++i;
        else
            joined += document[i];
    }
    const size_t at = joined.find("Date&time: ");
    unsigned month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (at == std::string::npos ||
        std::sscanf(joined.c_str() + at + 11, "%u/%u/%u %u:%u:%u", &month, &day, &year, &hour, &minute, &second) != 6)
        return false;
    time = MakeTime(year, month, day, hour, minute, second);
    return true;
}

class TerminalHostTest : public TuiHostFixture
{
protected:
    TerminalHostTest() : TuiHostFixture("tui") { }

    void SetUp() override
    {
        TuiHostFixture::SetUp();
        WriteFile(FixtureName, FixtureText);
    }

    // At 100 by 30 cells, up once the key bar shows F11.
    TmuxSession& Start()
    {
        TuiStart start;
        start.Width = Width;
        start.Height = Height;
        start.Ready = "11Plugin";
        return StartHost(start);
    }

    void OpenPrinterPanel(TmuxSession& tui) { TuiHostFixture::OpenPrinterPanel(tui, "Office Laser"); }

    // The paused printer is the first one in the list.
    void EnterPausedPrinter(TmuxSession& tui)
    {
        tui.Keys({"Home", "Down", "Enter"});
        ASSERT_TRUE(tui.WaitFor("Inventory.csv")) << tui.Screen();
    }

    std::string Document(const std::string& text)
    {
        return AwaitDocument(m_folder + "/spooler", PausedPrinter, text);
    }

    // The same print through the scripted host, in a spooler of its own on
    // the clock the banner showed.
    template <typename Print>
    std::string Reference(const std::string& actual, Print print)
    {
        const std::string folder = m_folder + "/reference";
        fs::create_directories(folder + "/spooler");
        PlatformSpoolerSetDirectory((folder + "/spooler").c_str());
        PlatformSetRegistryFile((folder + "/registry.txt").c_str());
        SYSTEMTIME time = {};
        if (BannerTime(actual, time)) {
            PlatformSetTimeZoneBias(0);
            PlatformSetSystemTime(&time);
        }
        const fs::path start = fs::current_path();
        fs::current_path(m_folder + "/files");
        {
            EXPECT_TRUE(PlatformSpoolerCreateDemo());
            ScriptedHost host;
            print(host);
            EXPECT_TRUE(host.Violations().empty());
        }
        fs::current_path(start);
        PlatformSetSystemTime(nullptr);
        PlatformSetTimeZoneBias(PLATFORM_REAL_TIME_ZONE);
        PlatformSetRegistryFile(nullptr);
        PlatformSpoolerSetDirectory(nullptr);
        return NewestDocument(folder + "/spooler", PausedPrinter);
    }
};

TEST_F(TerminalHostTest, PrintsAFileFromTheFilePanelThroughTheOptionsDialog)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    EnterPausedPrinter(tui);
    tui.Keys({"Tab", "Down"});
    tui.Keys({"F5"});
    ASSERT_TRUE(tui.WaitFor("chars per line")) << tui.Screen();
    // The focus starts on the characters per line; the banner check box is
    // the eighth item after it.
    tui.Literal("20");
    tui.Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Space"});
    ASSERT_TRUE(tui.WaitFor("[x] Print a banner page")) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("20  chars per line")) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("chars per line", true)) << tui.Screen();

    const std::string actual = Document("* Filename:");
    ASSERT_NE(actual.find("* Filename:"), std::string::npos) << EscapedBytes(actual, true);
    const std::string expected = Reference(actual, [](ScriptedHost& host) {
        host.OpenFromCommandLine("");
        host.ActivePanel().SetCurrent(1);
        host.PressKey(HostKey::Enter);
        host.AnswerDialog(DialogScript().Set("chars per line", "20").Set("Print a banner page", "1").Close("Print"));
        host.SwitchPanels();
        host.ActivePanel().SetFiles({FixtureName});
        host.ActivePanel().Select(0);
        host.CopyToPluginPanel();
        host.SwitchPanels();
    });
    EXPECT_EQ(EscapedBytes(actual, true), EscapedBytes(expected, true));
    EXPECT_EQ(actual, expected);
}

TEST_F(TerminalHostTest, PrintsFromTheViewerAsHex)
{
    TmuxSession& tui = Start();
    tui.Keys({"Down", "F3"});
    ASSERT_TRUE(tui.WaitFor("Text  UTF-8")) << tui.Screen();
    tui.Keys({"F4"});
    ASSERT_TRUE(tui.WaitFor("Hex  UTF-8")) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("00000000: 44 65 61 72")) << tui.Screen();
    tui.Keys({"F11"});
    ASSERT_TRUE(tui.WaitFor("Plugins")) << tui.Screen();
    tui.Keys({"Enter"});
    // Several printers: the printer menu comes first.
    ASSERT_TRUE(tui.WaitFor("Print to")) << tui.Screen();
    tui.Keys({"Home", "Down", "Enter"});
    ASSERT_TRUE(tui.WaitFor("[x] Print as a hex dump")) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("Print as a hex dump", true)) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("11Plugin")) << tui.Screen();

    const std::string actual = Document("00000000:");
    ASSERT_NE(actual.find("00000000:"), std::string::npos) << EscapedBytes(actual, true);
    const std::string path = m_folder + "/files/" + FixtureName;
    const std::string expected = Reference(actual, [&](ScriptedHost& host) {
        ViewerModel& viewer = host.Viewer();
        viewer.Open = true;
        viewer.FileName = fs::canonical(path).string();
        viewer.Hex = 1;
        host.AnswerMenu(1);
        host.AnswerDialog(DialogScript().Close("Print"));
        host.PickInViewerMenu();
    });
    EXPECT_EQ(actual, expected) << EscapedBytes(actual, true) << "\n---\n" << EscapedBytes(expected, true);
}

TEST_F(TerminalHostTest, PrintsTheMarkedBlockFromTheEditor)
{
    TmuxSession& tui = Start();
    tui.Keys({"Down", "F4"});
    ASSERT_TRUE(tui.WaitFor("Line 1/3")) << tui.Screen();
    // Shift+Down marks the first line as a stream block.
    tui.Keys({"S-Down"});
    ASSERT_TRUE(tui.WaitFor("Block  Line 2/3")) << tui.Screen();
    tui.Keys({"F11"});
    ASSERT_TRUE(tui.WaitFor("Plugins")) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("Print to")) << tui.Screen();
    tui.Keys({"Home", "Down", "Enter"});
    // With a block marked the plug-in ticks "block only" itself.
    ASSERT_TRUE(tui.WaitFor("[x] Print the selected block only")) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("Print the selected block only", true)) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("Block  Line 2/3")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("11Plugin")) << tui.Screen();

    const std::string actual = Document("Dear reader");
    const std::string path = m_folder + "/files/" + FixtureName;
    const std::string expected = Reference(actual, [&](ScriptedHost& host) {
        EditorModel& editor = host.Editor();
        editor.Open = true;
        editor.FileName = fs::canonical(path).string();
        editor.Lines = {"Dear reader,", "\tthe quick brown fox jumps over the lazy dog.", "Regards"};
        editor.State.EditorId = 1;
        editor.State.TableNum = -1;
        editor.State.CurLine = 1;
        editor.SetStreamBlock(0, 0, 1, 0);
        host.AnswerMenu(1);
        host.AnswerDialog(DialogScript().Close("Print"));
        host.PickInEditorMenu();
    });
    EXPECT_EQ(actual, expected) << EscapedBytes(actual, true) << "\n---\n" << EscapedBytes(expected, true);
    EXPECT_EQ(actual.find("Regards"), std::string::npos) << EscapedBytes(actual, true);
}

TEST_F(TerminalHostTest, PrintsAFileNamedOnTheCommandLine)
{
    TmuxSession& tui = Start();
    tui.Literal(std::string("prn:") + FixtureName);
    ASSERT_TRUE(tui.WaitFor(std::string(">prn:") + FixtureName)) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("Print to")) << tui.Screen();
    tui.Keys({"Home", "Down", "Enter"});
    ASSERT_TRUE(tui.WaitFor("chars per line")) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("chars per line", true)) << tui.Screen();

    const std::string actual = Document("Dear reader");
    const std::string expected = Reference(actual, [](ScriptedHost& host) {
        host.AnswerMenu(1);
        host.AnswerDialog(DialogScript().Close("Print"));
        host.RunCommandLine(std::string("prn:") + FixtureName);
    });
    EXPECT_EQ(actual, expected) << EscapedBytes(actual, true) << "\n---\n" << EscapedBytes(expected, true);
}

TEST_F(TerminalHostTest, CancelsAJobWithItsConfirmationAndResumesThePrinter)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    EnterPausedPrinter(tui);
    ASSERT_TRUE(tui.WaitFor("8Cancel")) << tui.Screen();
    tui.Keys({"Down", "F8"});
    ASSERT_TRUE(tui.WaitFor("Do you want to cancel the print job")) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("[ Yes ] [ No ]")) << tui.Screen();
    // The question is a warning: white on red, over the blue panels.
    const std::string colours = tui.ScreenWithColours();
    const size_t question = colours.find("Do you want to cancel the print job");
    ASSERT_NE(question, std::string::npos);
    const size_t lineStart = colours.rfind('\n', question);
    EXPECT_NE(colours.substr(lineStart, question - lineStart).find(RedBackground), std::string::npos);
    EXPECT_NE(colours.find(CyanOnBlue), std::string::npos);
    tui.Keys({"Enter"});
    // The demo printers keep printed documents: the cancelled job stays,
    // finished, with when it was cancelled.
    ASSERT_TRUE(tui.WaitFor("Cancelled ")) << tui.Screen();
    EXPECT_NE(tui.Screen().find("Letter to the editor.txt"), std::string::npos);

    // Two jobs marked with Insert: the question counts them; No keeps both.
    tui.Keys({"Home", "Down", "Insert", "Insert"});
    ASSERT_TRUE(tui.WaitFor("2 marked")) << tui.Screen();
    tui.Keys({"F8"});
    ASSERT_TRUE(tui.WaitFor("Do you want to cancel 2 print jobs?")) << tui.Screen();
    tui.Keys({"Right", "Enter"});
    ASSERT_TRUE(tui.WaitFor("Do you want to cancel 2 print jobs?", true)) << tui.Screen();
    EXPECT_NE(tui.Screen().find("Inventory.csv"), std::string::npos);
    EXPECT_NE(tui.Screen().find("Letter to the editor.txt"), std::string::npos);

    // Back to the printers, and F5 resumes the paused one.
    tui.Keys({"Home", "Enter"});
    ASSERT_TRUE(tui.WaitFor("Office Laser")) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("Paused")) << tui.Screen();
    tui.Keys({"Home", "Down", "F5"});
    ASSERT_TRUE(tui.WaitFor("Paused", true)) << tui.Screen();
}

TEST_F(TerminalHostTest, ShowsPropertiesAndTheKeyBarOfEachModifier)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    tui.Keys({"Home", "Down", "F3"});
    ASSERT_TRUE(tui.WaitFor("Printer name:")) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("Draft Printer")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("8Purge")) << tui.Screen();

    // F12 holds Ctrl, Alt, Shift, then Alt+Shift for the next key.
    struct Group
    {
        const char* Held;
        const char* Label;
    };
    const Group groups[] = {{"[Ctrl]", "12Alt"}, {"[Alt]", "12Shift"}, {"[Shift]", "7Add"}, {"[Alt+Shift]", "7Net"}};
    for (const Group& group : groups) {
        tui.Keys({"F12"});
        EXPECT_TRUE(tui.WaitFor(group.Held)) << group.Held << "\n" << tui.Screen();
        EXPECT_TRUE(tui.WaitFor(group.Label)) << group.Held << "\n" << tui.Screen();
    }
    tui.Keys({"F12"});
    EXPECT_TRUE(tui.WaitFor("8Purge")) << tui.Screen();

    // F1 lists the keys, the modifier key among them.
    tui.Keys({"F1"});
    ASSERT_TRUE(tui.WaitFor("hold Ctrl, Alt, Shift or Alt+Shift")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("hold Ctrl, Alt, Shift or Alt+Shift", true)) << tui.Screen();

    // The configuration menu lists the plug-in's entry.
    tui.Keys({"F9"});
    ASSERT_TRUE(tui.WaitFor("Plugins configuration")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("Plugins configuration", true)) << tui.Screen();

    // ".." on the printer list leaves the plug-in's panel: both panels are
    // file panels again.
    tui.Keys({"Home", "Enter"});
    ASSERT_TRUE(tui.WaitFor("Office Laser", true)) << tui.Screen();
    EXPECT_TRUE(tui.WaitFor("5Copy")) << tui.Screen();
}

TEST_F(TerminalHostTest, RefreshesThePanelWhileIdleWhenTheMonitorIsOn)
{
    ASSERT_NO_FATAL_FAILURE(TurnMonitorOn());

    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    ASSERT_TRUE(LineShows(tui.Screen(), "Office Laser", "Ready")) << tui.Screen();

    // Another program pauses the printer; no key is pressed.
    PlatformSpoolerSetDirectory((m_folder + "/spooler").c_str());
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA administer = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Office Laser"), &printer, &administer));
    EXPECT_TRUE(SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    ClosePrinter(printer);
    PlatformSpoolerSetDirectory(nullptr);

    bool shown = false;
    for (int tries = 0; tries < 300 && !shown; ++tries) {
        shown = LineShows(tui.Screen(), "Office Laser", "Paused");
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shown) << tui.Screen();
}

TEST_F(TerminalHostTest, AddsAPrinterThroughItsDialogAndKeepsThePortInTheHistory)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    // The terminal reports Shift+F7 itself.
    tui.Keys({"S-F7"});
    ASSERT_TRUE(tui.WaitFor("Add a printer")) << tui.Screen();
    // The combo boxes open on the entries their lists mark.
    ASSERT_TRUE(tui.WaitFor("Generic / Text Only")) << tui.Screen();
    tui.Literal("Lab");
    tui.Keys({"Tab", "Tab"});
    tui.Literal("LPT2:");
    // Past the port's "(?)" button to the driver, whose list Space opens.
    tui.Keys({"Tab", "Tab", "Space"});
    ASSERT_TRUE(tui.WaitFor("Generic PCL Laser")) << tui.Screen();
    tui.Keys({"Down", "Enter"});
    ASSERT_TRUE(tui.WaitFor("Generic PostScript Printer", true)) << tui.Screen();
    EXPECT_TRUE(LineShows(tui.Screen(), "Driver:", "Generic PCL Laser")) << tui.Screen();
    // Enter takes the default button; the dialog's handler closes it.
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("The printer has been added.")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("The printer has been added.", true)) << tui.Screen();
    ASSERT_TRUE(tui.WaitFor("Lab")) << tui.Screen();

    PlatformSpoolerSetDirectory((m_folder + "/spooler").c_str());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Lab"), &printer, nullptr));
    std::vector<BYTE> record(8192);
    DWORD needed = 0;
    EXPECT_TRUE(GetPrinterA(printer, 2, record.data(), static_cast<DWORD>(record.size()), &needed));
    const PRINTER_INFO_2A& info = *reinterpret_cast<const PRINTER_INFO_2A*>(record.data());
    EXPECT_STREQ(info.pPortName, "LPT2:");
    EXPECT_STREQ(info.pDriverName, "Generic PCL Laser");
    ClosePrinter(printer);
    PlatformSpoolerSetDirectory(nullptr);

    // The next dialog opens on the port the history kept last.
    tui.Keys({"S-F7"});
    ASSERT_TRUE(tui.WaitFor("Add a printer")) << tui.Screen();
    EXPECT_TRUE(LineShows(tui.Screen(), "Port:", "LPT2:")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("Add a printer", true)) << tui.Screen();
}

TEST_F(TerminalHostTest, FollowsAResizeAndQuitsRestoringTheTerminal)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    tui.Resize(120, 40);
    // The key bar spreads over the wider screen: ten columns a key.
    ASSERT_TRUE(tui.WaitFor("11Plugin  12Ctrl")) << tui.Screen();
    EXPECT_NE(tui.Screen().find("Office Laser"), std::string::npos);
    tui.Keys({"F10"});
    ASSERT_TRUE(tui.WaitFor("Do you want to quit")) << tui.Screen();
    tui.Keys({"y"});
    ASSERT_TRUE(tui.WaitFor("host ended: 0")) << tui.Screen();
    EXPECT_EQ(tui.Screen().find("Office Laser"), std::string::npos) << tui.Screen();
}

TEST_F(TerminalHostTest, CtrlCEndsTheHostCleanly)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    tui.Keys({"C-c"});
    ASSERT_TRUE(tui.WaitFor("host ended: 0")) << tui.Screen();
    EXPECT_EQ(tui.Screen().find("11Plugin"), std::string::npos) << tui.Screen();
}

TEST_F(TerminalHostTest, GivesTheTerminalBackWhenItCrashes)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    const pid_t program = tui.ProgramPid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, SIGSEGV), 0);
    // The shell sees the signal's status; the panels are gone from the screen.
    ASSERT_TRUE(tui.WaitFor("host ended: 139")) << tui.Screen();
    EXPECT_EQ(tui.Screen().find("11Plugin"), std::string::npos) << tui.Screen();
}

TEST_F(TerminalHostTest, EndsWhenItsTerminalCloses)
{
    TmuxSession& tui = Start();
    OpenPrinterPanel(tui);
    const pid_t program = tui.ProgramPid();
    ASSERT_GT(program, 0);
    tui.CloseTerminal();
    bool running = true;
    for (int tries = 0; tries < 100 && running; ++tries) {
        running = TmuxSession::IsRunning(program);
        if (running)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(running);
    if (running)
        kill(program, SIGKILL);
}

} // namespace
