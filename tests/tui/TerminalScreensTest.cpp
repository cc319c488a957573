// The terminal host's screens as a person meets them on several terminals
// and locales: a big file in the viewer, a large job's size in the queue,
// the default printer's row, names beyond ASCII, and tabs in the editor.
// quillet-tui runs in a private tmux server; TERM and LANG are set for the
// program alone, and the screen is read back with capture-pane.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlatformControl.h"
#include "ScratchFolder.h"
#include "spooler/SpoolerControl.h"
#include "TmuxSession.h"
#include "TuiHostFixture.h"

namespace {

namespace fs = std::filesystem;

// Where the screens are tried: the terminal description, the locale and
// the screen's size.
struct Terminal
{
    const char* Term;
    const char* Lang;
    int Width, Height;

    bool Utf8() const { return std::string(Lang).find("UTF-8") != std::string::npos; }
    std::string Name() const
    {
        return std::string(Term) + " " + Lang + " " + std::to_string(Width) + "x" + std::to_string(Height);
    }
};

const char* const CafeName = "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.txt";
// What a column of 60 columns' panels shows of it at least.
const char* const Utf8Cafe = "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9";
const char* const CjkName = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";
// A name whose bytes are no UTF-8 at all.
const char* const DamagedName = "bad\xFF\xFEname.txt";
const char* const TabsName = "tabs.txt";
const char* const TabsText = "a\tb\tc\n\xE6\x97\xA5\xE6\x9C\xAC\tx\ncaf\xC3\xA9\tz\n";
const char* const LastLine = "the very last line";

// The cells a captured line (UTF-8) takes.
int CellsOf(const std::string& line)
{
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    int cells = 0;
    std::mbstate_t state = {};
    for (size_t at = 0; at < line.size();) {
        wchar_t character = 0;
        const size_t used = std::mbrtowc(&character, line.data() + at, line.size() - at, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
            cells = -1;     // tmux never writes bytes that are not UTF-8
            break;
        }
        cells += std::max(0, wcwidth(character));
        at += used;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return cells;
}

// The resident memory of a process in KiB (0 when it cannot be read).
long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    return 0;
}

class TerminalScreensTest : public TuiHostFixture
{
protected:
    TerminalScreensTest() : TuiHostFixture("tuiscr") { }

    // A sparse file of size bytes whose last line is LastLine.
    void WriteSparseFile(const std::string& name, uint64_t size)
    {
        const std::string path = m_folder + "/files/" + name;
        const std::string tail = std::string("\n") + LastLine + "\n";
        const int descriptor = open64(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(ftruncate64(descriptor, static_cast<off64_t>(size)), 0);
        EXPECT_EQ(pwrite64(descriptor, tail.data(), tail.size(), static_cast<off64_t>(size - tail.size())),
                  static_cast<ssize_t>(tail.size()));
        close(descriptor);
    }

    // Starts the host in the terminal given: TERM and LANG are the
    // program's alone, the pane's terminal stays tmux's own.
    TmuxSession& Start(const Terminal& terminal)
    {
        TuiStart start;
        start.Width = terminal.Width;
        start.Height = terminal.Height;
        start.Lang = terminal.Lang;
        start.Environment = std::string("LC_ALL= TERM=") + terminal.Term;
        start.Ready = "Help";
        return StartHost(start);
    }

    // Cut to "Office Las" in the narrow name column of 60 columns.
    void OpenPrinterPanel(TmuxSession& tui) { TuiHostFixture::OpenPrinterPanel(tui, "Office Las"); }

    // Puts the cursor on the item whose row shows text, counting rows down
    // from ".." on the screen. Up, not Home: tmux sends Home as the
    // sequence of its own terminal description, which another TERM lacks.
    void GoToRow(TmuxSession& tui, const std::string& text)
    {
        const std::vector<std::string> lines = LinesOf(tui.Screen());
        int up = -1, row = -1;
        for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
            if (up < 0 && lines[line].find("..") != std::string::npos)
                up = line;
            if (row < 0 && lines[line].find(text) != std::string::npos)
                row = line;
        }
        ASSERT_TRUE(up >= 0 && row > up) << text << "\n" << tui.Screen();
        tui.Keys(std::vector<std::string>(lines.size(), "Up"));
        tui.Keys(std::vector<std::string>(row - up, "Down"));
    }

    // Every row of the panels takes the screen's width, whatever its names.
    void ExpectFullRows(TmuxSession& tui, const Terminal& terminal)
    {
        const std::vector<std::string> lines = LinesOf(tui.Screen());
        ASSERT_GE(lines.size(), static_cast<size_t>(terminal.Height - 3));
        for (int row = 0; row < terminal.Height - 3; ++row)
            EXPECT_EQ(CellsOf(lines[row]), terminal.Width) << "row " << row << ": " << lines[row];
    }
};

TEST_F(TerminalScreensTest, ViewerPagesThroughFilesOfAnySizeWithFlatMemory)
{
    struct Case
    {
        const char* Name;
        uint64_t Size;
        Terminal Where;
    };
    const Case cases[] = {
        {"one.bin", 1ull << 30, {"tmux-256color", "C.UTF-8", 80, 24}},
        {"five.bin", 5ull << 30, {"screen-256color", "C", 60, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " on " + c.Where.Name());
        WriteSparseFile(c.Name, c.Size);
        TmuxSession& tui = Start(c.Where);
        tui.Keys({"Down", "F3"});
        const std::string size = "/" + std::to_string(c.Size);
        ASSERT_TRUE(tui.WaitFor(size)) << tui.Screen();
        const pid_t program = tui.ProgramPid();
        ASSERT_GT(program, 0);
        const long opened = ResidentKilobytes(program);
        tui.Keys({"End"});
        ASSERT_TRUE(tui.WaitFor(LastLine)) << tui.Screen();
        EXPECT_TRUE(tui.WaitFor("100%")) << tui.Screen();
        tui.Keys({"PageUp", "PageUp", "F4"});
        ASSERT_TRUE(tui.WaitFor("Hex")) << tui.Screen();
        tui.Keys({"End"});
        ASSERT_TRUE(tui.WaitFor(c.Size > (4ull << 30) ? "13FFFFFF0:" : "3FFFFFF0:")) << tui.Screen();
        // What the viewer holds does not grow with the file.
        const long paged = ResidentKilobytes(program);
        EXPECT_GT(opened, 0);
        EXPECT_LT(paged - opened, 8 * 1024) << opened << " KiB at the start, " << paged << " KiB at the end";
        EXPECT_LT(paged, 64 * 1024);
        tui.Keys({"Escape"});
        ASSERT_TRUE(tui.WaitFor("4Edit")) << tui.Screen();

        // The editor holds the whole text, so it refuses a file this large.
        tui.Keys({"F4"});
        ASSERT_TRUE(tui.WaitFor("is larger than 16 MiB: too large to edit.")) << tui.Screen();
        tui.Keys({"Enter"});
        ASSERT_TRUE(tui.WaitFor("too large to edit", true)) << tui.Screen();
        EXPECT_TRUE(TmuxSession::IsRunning(program));
        fs::remove(m_folder + "/files/" + c.Name);
    }
}

TEST_F(TerminalScreensTest, LargeJobSizeShowsWithAUnit)
{
    const Terminal terminals[] = {{"tmux-256color", "C.UTF-8", 80, 24}, {"screen-256color", "C", 60, 20}};
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.Name());
        TmuxSession& tui = Start(terminal);
        // Another program queues a job of 1,090,224,001 bytes.
        PlatformSpoolerSetDirectory((m_folder + "/spooler").c_str());
        std::string document = "Backup.img";
        JOB_INFO_2A job = {};
        job.pDocument = &document[0];
        job.Size = 1090224001;
        EXPECT_TRUE(PlatformSpoolerAddJobs("Draft Printer", &job, 1, nullptr));
        PlatformSpoolerSetDirectory(nullptr);
        OpenPrinterPanel(tui);
        GoToRow(tui, "Draft Print");
        tui.Keys({"Enter"});
        ASSERT_TRUE(tui.WaitFor("Backup.i")) << tui.Screen();
        EXPECT_TRUE(LineShows(tui.Screen(), "Backup.i", "1064672K")) << tui.Screen();
        EXPECT_EQ(tui.Screen().find("10902240"), std::string::npos) << tui.Screen();
    }
}

TEST_F(TerminalScreensTest, DefaultPrinterIsMarkedInItsRowAndItsProperties)
{
    struct Case
    {
        Terminal Where;
        const char* Mark;
    };
    const Case cases[] = {
        {{"tmux-256color", "C.UTF-8", 80, 24}, "\xE2\x9C\x93"},
        {{"xterm-256color", "C", 80, 24}, "*"},
        {{"screen-256color", "C.UTF-8", 60, 20}, "\xE2\x9C\x93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where.Name());
        TmuxSession& tui = Start(c.Where);
        OpenPrinterPanel(tui);
        const std::string screen = tui.Screen();
        EXPECT_TRUE(LineShows(screen, "Office La", std::string(c.Mark) + (c.Where.Utf8() ? "\xE2\x94\x82" : "|")))
            << screen;
        EXPECT_FALSE(LineShows(screen, "Draft Printer", c.Mark)) << screen;
        ExpectFullRows(tui, c.Where);

        // The properties view says it too, for the default and another.
        const char* const printers[][2] = {{"Office Laser", "yes"}, {"Draft Printer", "no"}};
        for (const auto& printer : printers) {
            GoToRow(tui, std::string(printer[0]).substr(0, 10));
            tui.Keys({"F3"});
            ASSERT_TRUE(tui.WaitFor("Printer name:")) << tui.Screen();
            EXPECT_TRUE(tui.WaitFor(std::string("Default printer:   ") + printer[1])) << tui.Screen();
            EXPECT_TRUE(LineShows(tui.Screen(), "Printer name:", printer[0])) << tui.Screen();
            tui.Keys({"Escape"});
            ASSERT_TRUE(tui.WaitFor("Printer name:", true)) << tui.Screen();
        }
    }
}

TEST_F(TerminalScreensTest, NamesBeyondAsciiKeepEveryRowsWidthOnEachTerminal)
{
    struct Case
    {
        Terminal Where;
        // What the panel shows of the two names, and the lines it draws.
        const char* Cafe;
        const char* Cjk;
        const char* Frame;
    };
    const Case cases[] = {
        {{"tmux-256color", "C.UTF-8", 80, 24}, Utf8Cafe, CjkName, "\xE2\x95\x91"},
        {{"screen-256color", "C.UTF-8", 60, 20}, Utf8Cafe, CjkName, "\xE2\x95\x91"},
        {{"xterm-256color", "C.UTF-8", 80, 24}, Utf8Cafe, CjkName, "\xE2\x95\x91"},
        // Under C a byte beyond ASCII is one placeholder, a line ASCII.
        {{"xterm-256color", "C", 80, 24}, "caf?? r??sum??", "?????????.txt", "|"},
        {{"tmux-256color", "C", 60, 20}, "caf?? r??sum??", "?????????.txt", "|"},
    };
    WriteFile(CafeName, "x");
    WriteFile(CjkName, "y");
    WriteFile(DamagedName, "z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where.Name());
        TmuxSession& tui = Start(c.Where);
        ASSERT_TRUE(tui.WaitFor(c.Cafe)) << tui.Screen();
        const std::string screen = tui.Screen();
        EXPECT_TRUE(LineShows(screen, c.Cjk, c.Frame)) << screen;
        EXPECT_TRUE(LineShows(screen, "bad??name.txt", c.Frame)) << screen;
        // No letters of the alternate character set, no code page 437.
        EXPECT_EQ(screen.find("qqqq"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("\xE2\x94\x9C\xE2\x8C\x90"), std::string::npos) << screen;
        if (!c.Where.Utf8()) {
            for (unsigned char byte : screen)
                ASSERT_LT(byte, 0x80) << screen;
        }
        ExpectFullRows(tui, c.Where);

        // The viewer shows the name in its title and keeps the row's width.
        GoToRow(tui, c.Cjk);
        tui.Keys({"F3"});
        ASSERT_TRUE(tui.WaitFor("Text")) << tui.Screen();
        EXPECT_NE(LinesOf(tui.Screen())[0].find(c.Cjk), std::string::npos) << tui.Screen();
        EXPECT_EQ(CellsOf(LinesOf(tui.Screen())[0]), c.Where.Width) << tui.Screen();
        tui.Keys({"Escape"});
        ASSERT_TRUE(tui.WaitFor("4Edit")) << tui.Screen();
    }
}

TEST_F(TerminalScreensTest, EditorExpandsTabsAsTheViewerDoes)
{
    struct Case
    {
        Terminal Where;
        const char* Cjk;
        const char* Cafe;
    };
    const Case cases[] = {
        {{"tmux-256color", "C.UTF-8", 80, 24}, "\xE6\x97\xA5\xE6\x9C\xAC    x", "caf\xC3\xA9    z"},
        {{"screen-256color", "C", 60, 20}, "??????  x", "caf??   z"},
    };
    WriteFile(TabsName, TabsText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where.Name());
        TmuxSession& tui = Start(c.Where);
        tui.Keys({"Down", "F3"});
        ASSERT_TRUE(tui.WaitFor("a       b       c")) << tui.Screen();
        const std::vector<std::string> viewer = LinesOf(tui.Screen());
        tui.Keys({"Escape"});
        ASSERT_TRUE(tui.WaitFor("4Edit")) << tui.Screen();
        tui.Keys({"F4"});
        ASSERT_TRUE(tui.WaitFor("Line 1/3")) << tui.Screen();
        const std::vector<std::string> editor = LinesOf(tui.Screen());
        // The text rows are the viewer's, cell for cell.
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(editor[row], viewer[row]) << tui.Screen();
        EXPECT_EQ(editor[2], c.Cjk);
        EXPECT_EQ(editor[3], c.Cafe);
        // The cursor's column counts the tab's cells: End of "a<tab>b<tab>c"
        // is past the seventeenth cell; "b" is in the ninth, and Down keeps
        // that cell, on the character after each line's tab.
        tui.Keys({"End"});
        EXPECT_TRUE(tui.WaitFor("Col 18")) << tui.Screen();
        tui.Keys({"Home", "Right", "Right"});
        EXPECT_TRUE(tui.WaitFor("Line 1/3  Col 9")) << tui.Screen();
        tui.Keys({"Down", "Down"});
        EXPECT_TRUE(tui.WaitFor("Line 3/3  Col 9")) << tui.Screen();
        tui.Keys({"Escape"});
        ASSERT_TRUE(tui.WaitFor("4Edit")) << tui.Screen();
    }
}

} // namespace
