// The terminal host under the input a person gives it on several
// terminals and screen sizes: keys with modifiers in the xterm encoding,
// sequences nobody knows, the mouse, hot keys, small screens, the network
// scan stopped with Esc, leaving and the key help. quillet-tui runs in a
// private tmux server whose pane's TERM is each terminal description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlatformControl.h"
#include "ScratchFolder.h"
#include "TmuxSession.h"
#include "TuiHostFixture.h"
#include "spooler/SpoolerControl.h"

namespace {

namespace fs = std::filesystem;
using MouseEvent = TmuxSession::MouseEvent;

const char* const Terminals[] = {"tmux-256color", "screen-256color", "xterm-256color"};

struct Cell
{
    int X = -1, Y = -1;
    bool Found() const { return Y >= 0; }
};

// The cells of a line's text up to a byte of it (the frames are UTF-8).
int Columns(const std::string& line, size_t bytes)
{
    int columns = 0;
    for (size_t i = 0; i < bytes && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            ++columns;
    return columns;
}

// Where the screen shows text first.
Cell Locate(const std::string& screen, const std::string& text)
{
    const std::vector<std::string> lines = LinesOf(screen);
    for (size_t y = 0; y < lines.size(); ++y) {
        const size_t at = lines[y].find(text);
        if (at != std::string::npos)
            return {Columns(lines[y], at), static_cast<int>(y)};
    }
    return {};
}

// What the command line holds after the prompt (the file panel's folder).
std::string CommandLine(const std::string& screen)
{
    for (const std::string& line : LinesOf(screen)) {
        const size_t prompt = line.find("files>");
        if (prompt == std::string::npos)
            continue;
        std::string typed = line.substr(prompt + 6);
        // The latched group is named at the right end.
        const size_t latched = typed.find('[');
        if (latched != std::string::npos)
            typed = typed.substr(0, latched);
        while (!typed.empty() && typed.back() == ' ')
            typed.pop_back();
        return typed;
    }
    return "(no command line)";
}

std::string LastLine(const std::string& screen)
{
    std::vector<std::string> lines = LinesOf(screen);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos)
        lines.pop_back();
    return lines.empty() ? "" : lines.back();
}

class TerminalInputTest : public TuiHostFixture
{
protected:
    using Start = TuiStart;

    TerminalInputTest() : TuiHostFixture("tui") { }

    void SetUp() override
    {
        TuiHostFixture::SetUp();
        WriteFile("letter.txt", "Dear reader,\r\nRegards\r\n");
    }

    // A prefix: on a narrow panel the default printer's mark takes the last
    // cell its name is given.
    void OpenPrinterPanel(TmuxSession& tui) { TuiHostFixture::OpenPrinterPanel(tui, "Office Las"); }

    // Clicks (or else) on the cell where the screen shows text.
    void MouseOn(TmuxSession& tui, MouseEvent event, const std::string& text)
    {
        const Cell cell = Locate(tui.Screen(), text);
        ASSERT_TRUE(cell.Found()) << text << "\n" << tui.Screen();
        tui.Mouse(event, cell.X, cell.Y);
    }
};

// ---- Esc during the network scan ----

// The demo's slow server is read for two seconds; Esc typed meanwhile
// reaches the console input the scan polls, the scan stops at the next
// server, and the menu offers what was found before it.
TEST_F(TerminalInputTest, EscDuringTheSlowServerStopsTheScanWithWhatWasFound)
{
    TmuxSession& tui = StartHost({});
    OpenPrinterPanel(tui);
    tui.Keys({"M-S-F7"});
    ASSERT_TRUE(tui.WaitFor("\\\\ARCHIVE")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("Network printers")) << tui.Screen();
    const std::string menu = tui.Screen();
    std::cout << "Esc mid-scan:\n" << menu;
    EXPECT_NE(menu.find("\\\\PRINTSERVER\\Plotter"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("\\\\FILESERVER\\Labels"), std::string::npos) << menu;
    // The menu waits for the user; Esc closes it and the panel stays.
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("Network printers", true)) << tui.Screen();
    EXPECT_EQ(CommandLine(tui.Screen()), "");
}

// ---- Keys in the xterm encoding, unknown sequences ----

class TerminalKeysTest : public TerminalInputTest, public testing::WithParamInterface<const char*>
{
};

// Each key as tmux sends it, and what the printer panel did with it; keys
// the panel has nothing for leave the command line empty.
TEST_P(TerminalKeysTest, ModifiedKeysReachThePanelAndUnknownSequencesAreDropped)
{
    Start start;
    start.Terminal = GetParam();
    TmuxSession& tui = StartHost(start);
    OpenPrinterPanel(tui);
    struct Case
    {
        std::vector<std::string> Keys;
        const char* Shows;     // what the panel did (null: nothing to see)
        const char* Beside;    // shown on the same line
    };
    const Case cases[] = {
        {{"Home", "Down", "F3"}, "Printer name:", "Draft Printer"},        // F3: the printer's properties
        {{"End", "F3"}, "Printer name:", "\\\\PRINTSERVER\\Plotter"},    // End: the last printer
        {{"S-F7"}, "Add a printer", ""},                                    // CSI 18;2~
        {{"M-S-F7"}, "Network printers", ""},                               // CSI 18;4~
        {{"F1"}, "This panel", ""},                                         // SS3 P
        {{"M-S-F4", "M-S-F5", "M-S-F6", "C-S-F9", "M-PageUp", "S-Home", "C-Up", "M-Insert"}, nullptr, nullptr},
    };
    for (const Case& test : cases) {
        tui.Keys(test.Keys);
        if (test.Shows != nullptr) {
            bool shown = false;
            for (int tries = 0; tries < 100 && !shown; ++tries) {
                for (const std::string& line : LinesOf(tui.Screen()))
                    shown = shown || (line.find(test.Shows) != std::string::npos && line.find(test.Beside) != std::string::npos);
                if (!shown)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            EXPECT_TRUE(shown) << test.Keys.front() << "\n" << tui.Screen();
            tui.Keys({"Escape"});
            EXPECT_TRUE(tui.WaitFor(test.Shows, true)) << test.Keys.front() << "\n" << tui.Screen();
        }
        // The command line takes text only.
        tui.Literal("x");
        EXPECT_TRUE(tui.WaitFor("files>x")) << test.Keys.front() << "\n" << tui.Screen();
        tui.Keys({"BSpace"});
        EXPECT_TRUE(tui.WaitFor("files>x", true)) << tui.Screen();
        EXPECT_EQ(CommandLine(tui.Screen()), "") << test.Keys.front();
    }

    // Sequences no terminal description names are dropped whole, mouse
    // reports in both encodings too; what follows them is typed.
    const char* const unknown[] = {"\x1b[99;9~", "\x1b[1;9Z", "\x1bO5Z", "\x1b[<0;5;5M\x1b[<0;5;5m",
                                   "\x1b]0;title\x07", "\x1b[?1;2c"};
    for (const char* sequence : unknown) {
        tui.Literal(std::string(sequence) + "ok");
        EXPECT_TRUE(tui.WaitFor("files>ok")) << tui.Screen();
        EXPECT_EQ(CommandLine(tui.Screen()), "ok") << sequence + 1;
        tui.Keys({"Escape"});
        EXPECT_TRUE(tui.WaitFor("files>ok", true)) << tui.Screen();
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest, testing::ValuesIn(Terminals));

// ---- The mouse ----

class TerminalMouseTest : public TerminalInputTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(TerminalMouseTest, ClicksMoveSwitchEnterScrollAndPressKeys)
{
    Start start;
    start.Terminal = GetParam();
    TmuxSession& tui = StartHost(start);
    OpenPrinterPanel(tui);
    // The host asked the terminal for clicks.
    EXPECT_EQ(tui.Format("mouse_standard_flag"), "1");

    // A click on the other panel's file: that panel is active, its cursor
    // on the file (F3 views it).
    MouseOn(tui, MouseEvent::Click, "letter.txt");
    ASSERT_TRUE(tui.WaitFor("5Copy")) << tui.Screen();
    tui.Keys({"F3"});
    ASSERT_TRUE(tui.WaitFor("Dear reader")) << tui.Screen();
    // The viewer's key bar takes clicks too: 10Quit leaves it.
    MouseOn(tui, MouseEvent::Click, "10Quit");
    ASSERT_TRUE(tui.WaitFor("Dear reader", true)) << tui.Screen();

    // The wheel moves the cursor of the panel under it, three items a notch.
    MouseOn(tui, MouseEvent::Click, "Office Laser");
    ASSERT_TRUE(tui.WaitFor("8Purge")) << tui.Screen();
    tui.Keys({"Home"});
    MouseOn(tui, MouseEvent::WheelDown, "Office Laser");
    tui.Keys({"F3"});
    ASSERT_TRUE(tui.WaitFor("Printer name:")) << tui.Screen();
    EXPECT_NE(tui.Screen().find("\\\\PRINTSERVER\\Plotter"), std::string::npos) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("8Purge")) << tui.Screen();

    // A double click is Enter: the printer's queue.
    MouseOn(tui, MouseEvent::DoubleClick, "Draft Printer");
    ASSERT_TRUE(tui.WaitFor("Inventory.csv")) << tui.Screen();

    // The confirmation's buttons: No keeps the job.
    tui.Keys({"Home", "Down", "F8"});
    ASSERT_TRUE(tui.WaitFor("[ Yes ] [ No ]")) << tui.Screen();
    MouseOn(tui, MouseEvent::Click, "[ No ]");
    ASSERT_TRUE(tui.WaitFor("[ Yes ] [ No ]", true)) << tui.Screen();
    EXPECT_NE(tui.Screen().find("Quarterly report"), std::string::npos) << tui.Screen();

    // The key bar: 12 holds Ctrl for the next key, as F12 does.
    MouseOn(tui, MouseEvent::Click, "12Ctrl");
    ASSERT_TRUE(tui.WaitFor("[Ctrl]")) << tui.Screen();
    tui.Keys({"F12", "F12", "F12", "F12"});
    ASSERT_TRUE(tui.WaitFor("[Alt+Shift]", true)) << tui.Screen();

    // A dialog's check box and button.
    tui.Keys({"Tab"});
    ASSERT_TRUE(tui.WaitFor("5Copy")) << tui.Screen();
    tui.Keys({"F5"});
    ASSERT_TRUE(tui.WaitFor("[ ] Print a banner page")) << tui.Screen();
    MouseOn(tui, MouseEvent::Click, "Print a banner page");
    ASSERT_TRUE(tui.WaitFor("[x] Print a banner page")) << tui.Screen();
    MouseOn(tui, MouseEvent::Click, "[ Cancel ]");
    ASSERT_TRUE(tui.WaitFor("Print a banner page", true)) << tui.Screen();
    EXPECT_EQ(CommandLine(tui.Screen()), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMouseTest, testing::ValuesIn(Terminals));

// Off by the option or the setting, the terminal keeps the mouse for
// selecting text, and a report that comes anyway is not typed.
TEST_F(TerminalInputTest, TheMouseCanBeLeftToTheTerminal)
{
    const Start ways[] = {{"tmux-256color", 80, 24, "--no-mouse", ""},
                          {"xterm-256color", 80, 24, "", "QUILLET_TUI_MOUSE=0"}};
    for (const Start& way : ways) {
        TmuxSession& tui = StartHost(way);
        EXPECT_EQ(tui.Format("mouse_standard_flag"), "0") << way.Arguments << way.Environment;
        EXPECT_EQ(tui.Format("mouse_sgr_flag"), "0") << way.Arguments << way.Environment;
        const Cell cell = Locate(tui.Screen(), "letter.txt");
        ASSERT_TRUE(cell.Found()) << tui.Screen();
        tui.Literal("\x1b[M !!\x1b[M#!!\x1b[<0;3;3M\x1b[<0;3;3mok");
        EXPECT_TRUE(tui.WaitFor("files>ok")) << tui.Screen();
        EXPECT_EQ(CommandLine(tui.Screen()), "ok") << way.Arguments << way.Environment;
    }
}

// ---- Hot keys ----

TEST_F(TerminalInputTest, ButtonsAndCheckBoxesAnswerTheirHotKeys)
{
    TmuxSession& tui = StartHost({});
    OpenPrinterPanel(tui);
    tui.Keys({"Home", "Down", "Enter"});
    ASSERT_TRUE(tui.WaitFor("Inventory.csv")) << tui.Screen();

    // The confirmation's Yes and No: N keeps the job, y cancels it (the
    // demo printers keep printed documents: the job stays, cancelled).
    struct Answer
    {
        const char* Key;
        bool Kept;
    };
    for (const Answer answer : {Answer{"n", true}, Answer{"N", true}, Answer{"y", false}}) {
        tui.Keys({"Home", "Down", "F8"});
        ASSERT_TRUE(tui.WaitFor("[ Yes ] [ No ]")) << tui.Screen();
        tui.Keys({answer.Key});
        ASSERT_TRUE(tui.WaitFor("[ Yes ] [ No ]", true)) << answer.Key << "\n" << tui.Screen();
        EXPECT_TRUE(tui.WaitFor("Cancelled", answer.Kept, std::chrono::seconds(5)))
            << answer.Key << "\n" << tui.Screen();
    }

    // The print dialog: its focus starts on a field, where letters are
    // text; Alt with a letter is a hot key there, the letter alone on a
    // check box or a button.
    tui.Keys({"Tab", "Down", "F5"});
    ASSERT_TRUE(tui.WaitFor("[x] Form feed at the end")) << tui.Screen();
    tui.Keys({"M-f"});
    ASSERT_TRUE(tui.WaitFor("[ ] Form feed at the end")) << tui.Screen();
    // The focus is on the check box now: the letter alone.
    tui.Keys({"f"});
    ASSERT_TRUE(tui.WaitFor("[x] Form feed at the end")) << tui.Screen();
    // Two items start with C (Convert, Cancel): the letter moves the focus
    // from one to the other and clicks neither.
    tui.Keys({"c", "c"});
    EXPECT_TRUE(tui.WaitFor("[ ] Convert the code page")) << tui.Screen();
    EXPECT_TRUE(tui.WaitFor("chars per line")) << tui.Screen();
    tui.Keys({"c"});
    EXPECT_TRUE(tui.WaitFor("[ ] Convert the code page")) << tui.Screen();
    // The focus on Convert: Space ticks it, so the C went there.
    tui.Keys({"Space"});
    EXPECT_TRUE(tui.WaitFor("[x] Convert the code page")) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("chars per line", true)) << tui.Screen();
}

// ---- Small screens ----

// Every key bar label keeps a blank before the next number, whatever the
// width and the group held; at 80 columns none is shortened.
TEST_F(TerminalInputTest, KeyBarLabelsStaySeparatedAtEveryWidth)
{
    struct Size
    {
        int Width, Height;
        bool Whole;   // every label in full
    };
    for (const Size size : {Size{80, 24, true}, Size{60, 20, false}, Size{100, 30, true}}) {
        Start start;
        start.Width = size.Width;
        start.Height = size.Height;
        TmuxSession& tui = StartHost(start);
        OpenPrinterPanel(tui);
        for (const char* held : {"", "[Ctrl]", "[Alt]", "[Shift]", "[Alt+Shift]"}) {
            if (*held != '\0') {
                tui.Keys({"F12"});
                ASSERT_TRUE(tui.WaitFor(held)) << tui.Screen();
            }
            const std::string bar = LastLine(tui.Screen());
            if (size.Width == 80 && *held == '\0')
                std::cout << "key bar at 80 columns:\n" << bar << "\n";
            std::istringstream words(bar);
            std::string word;
            int previous = 0;
            while (words >> word) {
                // A number, then letters: never two numbers run together.
                size_t digits = 0;
                while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits])))
                    ++digits;
                ASSERT_GT(digits, 0u) << size.Width << " " << held << ": " << bar;
                const int number = std::atoi(word.substr(0, digits).c_str());
                EXPECT_GT(number, previous) << size.Width << " " << held << ": " << bar;
                EXPECT_EQ(word.find_first_of("0123456789", digits), std::string::npos) << bar;
                previous = number;
            }
            EXPECT_GE(previous, 10) << bar;
        }
        tui.Keys({"F12"});
        for (const char* label : {"1Help ", "5Resume ", "8Purge ", "9Config ", "10Quit ", "11Plugin ", "12Ctrl"}) {
            if (size.Whole) {
                EXPECT_TRUE(tui.WaitFor(label)) << label << "\n" << tui.Screen();
            }
        }
    }
}

// At 60x20 the print dialog (74 columns) is marked where it runs past the
// edge, and the focus scrolls it into view; the add-printer dialog's far
// right button as well.
TEST_F(TerminalInputTest, ADialogLargerThanTheScreenIsFittedAndScrolled)
{
    Start start;
    start.Width = 60;
    start.Height = 20;
    TmuxSession& tui = StartHost(start);
    OpenPrinterPanel(tui);
    tui.Keys({"Tab", "Down", "F5"});
    ASSERT_TRUE(tui.WaitFor("Print to")) << tui.Screen();
    tui.Keys({"Enter"});
    ASSERT_TRUE(tui.WaitFor("chars per line")) << tui.Screen();
    const std::string fitted = tui.Screen();
    std::cout << "fitted dialog at 60x20:\n" << fitted;
    int marked = 0;
    for (const std::string& line : LinesOf(fitted))
        if (line.find("chars per line") != std::string::npos || line.find("banner") != std::string::npos)
            marked += !line.empty() && line.back() == '>' ? 1 : 0;
    EXPECT_EQ(marked, 2) << fitted;
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("chars per line", true)) << tui.Screen();

    tui.Keys({"Tab", "S-F7"});
    ASSERT_TRUE(tui.WaitFor("Add a printer")) << tui.Screen();
    // The port's "(?)" button lies past the right edge at first; Tab on
    // until the focus is on it: it is in view, the left edge marked.
    EXPECT_EQ(tui.Screen().find("(?)"), std::string::npos) << tui.Screen();
    bool shown = false;
    for (int tabs = 0; tabs < 12 && !shown; ++tabs) {
        tui.Keys({"Tab"});
        shown = tui.WaitFor("(?)", false, std::chrono::seconds(1));
    }
    EXPECT_TRUE(shown) << tui.Screen();
    EXPECT_NE(tui.Screen().find("\n<"), std::string::npos) << tui.Screen();
    tui.Keys({"Escape"});
    ASSERT_TRUE(tui.WaitFor("Add a printer", true)) << tui.Screen();
}

// A resize shows the file panel from its first rows again.
TEST_F(TerminalInputTest, AfterAResizeTheFilePanelShowsItsFirstRows)
{
    for (int i = 0; i < 30; ++i)
        std::ofstream(m_folder + "/files/file" + std::to_string(10 + i) + ".txt") << i;
    TmuxSession& tui = StartHost({});
    auto firstRow = [&]() {
        const std::vector<std::string> lines = LinesOf(tui.Screen());
        return lines.size() > 2 ? lines[2].substr(0, 40) : std::string();
    };
    for (int i = 0; i < 12; ++i)
        tui.Keys({"Down"});
    ASSERT_TRUE(tui.WaitFor("file21.txt")) << tui.Screen();
    // The cursor keeps its item in view on the small screen.
    tui.Resize(60, 12);
    ASSERT_TRUE(tui.WaitFor("file15.txt", true)) << tui.Screen();
    EXPECT_EQ(firstRow().find("\u2551.."), std::string::npos) << tui.Screen();
    tui.Resize(80, 24);
    ASSERT_TRUE(tui.WaitFor("file25.txt")) << tui.Screen();
    EXPECT_EQ(firstRow().find("\u2551.. "), 0u) << tui.Screen();
}

// ---- The idle refresh ----

TEST_F(TerminalInputTest, TheIdleRefreshReachesThePassivePanel)
{
    ASSERT_NO_FATAL_FAILURE(TurnMonitorOn());

    TmuxSession& tui = StartHost({});
    OpenPrinterPanel(tui);
    // The printers on the passive side; the user is on the file panel.
    tui.Keys({"Tab"});
    ASSERT_TRUE(tui.WaitFor("5Copy")) << tui.Screen();

    PlatformSpoolerSetDirectory((m_folder + "/spooler").c_str());
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA administer = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Office Laser"), &printer, &administer));
    EXPECT_TRUE(SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    ClosePrinter(printer);
    PlatformSpoolerSetDirectory(nullptr);

    bool shown = false;
    for (int tries = 0; tries < 300 && !shown; ++tries) {
        for (const std::string& line : LinesOf(tui.Screen()))
            shown = shown || (line.find("Office Laser") != std::string::npos && line.find("Paused") != std::string::npos);
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shown) << tui.Screen();
}

// ---- Leaving, and the keys of where the user is ----

TEST_F(TerminalInputTest, F10AsksFirstUnlessToldNotTo)
{
    struct Way
    {
        Start How;
        std::vector<std::string> Keys;   // after F10
        bool Ends;
    };
    const Way ways[] = {
        {{}, {"n"}, false},
        {{}, {"Escape"}, false},
        {{}, {"y"}, true},
        {{}, {"Enter"}, true},
        {{"tmux-256color", 80, 24, "--no-confirm-quit", ""}, {}, true},
        {{"tmux-256color", 80, 24, "", "QUILLET_TUI_CONFIRM_QUIT=0"}, {}, true},
    };
    for (const Way& way : ways) {
        TmuxSession& tui = StartHost(way.How);
        tui.Keys({"F10"});
        if (!way.Keys.empty()) {
            ASSERT_TRUE(tui.WaitFor("Do you want to quit")) << tui.Screen();
            tui.Keys(way.Keys);
        }
        if (way.Ends) {
            EXPECT_TRUE(tui.WaitFor("host ended: 0")) << way.Keys.size() << "\n" << tui.Screen();
        } else {
            EXPECT_TRUE(tui.WaitFor("Do you want to quit", true)) << tui.Screen();
            EXPECT_TRUE(tui.WaitFor("10Quit")) << tui.Screen();
        }
    }
}

// Ctrl+C in a window closes that window only; on the panels it leaves.
TEST_F(TerminalInputTest, CtrlCInAWindowClosesOnlyTheWindow)
{
    TmuxSession& tui = StartHost({});
    OpenPrinterPanel(tui);
    struct Window
    {
        std::vector<std::string> Opens;
        const char* Shows;
    };
    const Window windows[] = {
        {{"S-F7"}, "Add a printer"},          // a dialog
        {{"F11"}, "Plugins"},                 // a menu
        {{"F1"}, "This panel"},               // the key list
        {{"F10"}, "Do you want to quit"},     // a question
    };
    for (const Window& window : windows) {
        tui.Keys(window.Opens);
        ASSERT_TRUE(tui.WaitFor(window.Shows)) << tui.Screen();
        tui.Keys({"C-c"});
        ASSERT_TRUE(tui.WaitFor(window.Shows, true)) << window.Shows << "\n" << tui.Screen();
        EXPECT_TRUE(tui.WaitFor("8Purge")) << tui.Screen();
    }
    tui.Keys({"C-c"});
    EXPECT_TRUE(tui.WaitFor("host ended: 0")) << tui.Screen();
}

// F1 lists the plug-in's keys of the level shown (as its key bar names
// them in each group) and the host's, each column aligned; in a dialog it
// lists the dialog's keys and hot keys.
TEST_F(TerminalInputTest, F1ListsTheKeysOfWhereTheUserIs)
{
    Start start;
    start.Width = 60;
    start.Height = 20;
    TmuxSession& tui = StartHost(start);
    OpenPrinterPanel(tui);
    struct Place
    {
        std::vector<std::string> Keys;   // to get there
        const char* Title;
        std::vector<std::pair<std::string, std::string>> Lines;   // key, what
        std::vector<std::string> Leave;
    };
    const Place places[] = {
        {{}, "Keys", {{"F8", "Purge"}, {"Shift+F7", "Add"}, {"Alt+Shift+F7", "Net"}}, {}},
        {{"Home", "Down", "Enter"}, "Keys", {{"F7", "Restrt"}, {"F8", "Cancel"}}, {}},
        // On the queue F5 opens the print dialog at once.
        {{"Tab", "Down", "F5"}, "Dialog keys", {{"Alt+F", "Form feed at the end"}, {"Esc, F10, Ctrl+C", "cancel the dialog"}},
         {"Escape"}},
    };
    for (const Place& place : places) {
        tui.Keys(place.Keys);
        tui.Keys({"F1"});
        ASSERT_TRUE(tui.WaitFor(std::string(" ") + place.Title + " ")) << tui.Screen();
        const std::string screen = tui.Screen();
        if (place.Leave.empty() && place.Keys.empty())
            std::cout << "F1 on the printer panel:\n" << screen;
        int column = -1;
        for (const auto& [keys, what] : place.Lines) {
            bool found = false;
            for (const std::string& line : LinesOf(screen)) {
                const size_t at = line.find(" " + keys + " ");
                const size_t text = at == std::string::npos ? at : line.find(what, at + keys.size() + 1);
                if (text == std::string::npos)
                    continue;
                found = true;
                // The texts start in one column.
                const int shown = Columns(line, text);
                if (column < 0)
                    column = shown;
                EXPECT_EQ(shown, column) << keys << "\n" << screen;
            }
            EXPECT_TRUE(found) << keys << " " << what << "\n" << screen;
        }
        tui.Keys({"Escape"});
        ASSERT_TRUE(tui.WaitFor(std::string(" ") + place.Title + " ", true)) << tui.Screen();
        tui.Keys(place.Leave);
    }
}

} // namespace
