// The calibration page through the panel's key (Alt+Shift+F3 on a printer):
// the whole document against a checked-in fixture for two settings, the
// page a stream of the printer's own options makes of it, the prologue and
// the epilogue around it, where the key does nothing, and the failures of
// the print as the other print sources report them.
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PrintSourceFixture.h"

#include <cctype>
#include <fstream>
#include <sstream>

using namespace printsource;

namespace {

using Lines = std::vector<std::string>;

// The fixtures hold a document as the host's --last-document shows it
// (EscapedBytes with line breaks): plain ASCII that reads line by line.
std::string FixturePath(const std::string& name)
{
    return std::string(CALIBRATION_FIXTURES) + "/" + name;
}

// The bytes a fixture stands for: its escapes decoded, the line breaks
// that follow each "\n" dropped. A fixture that does not read, or holds an
// escape no document shows, fails the test.
std::string FixtureBytes(const std::string& name)
{
    std::ifstream file(FixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(file.good()) << "cannot read " << FixturePath(name);
    const std::string shown = text.str();
    std::string bytes;
    for (size_t at = 0; at < shown.size(); ++at) {
        const char c = shown[at];
        if (c == '\n')
            continue;
        if (c != '\\' || at + 1 >= shown.size()) {
            bytes += c;
            continue;
        }
        const char kind = shown[++at];
        if (kind == 'r')
            bytes += '\r';
        else if (kind == 'n')
            bytes += '\n';
        else if (kind == 'f')
            bytes += '\f';
        else if (kind == '\\')
            bytes += '\\';
        else if (kind == 'x' && at + 2 < shown.size() && std::isxdigit(static_cast<unsigned char>(shown[at + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(shown[at + 2]))) {
            bytes += static_cast<char>(std::stoi(shown.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else
            ADD_FAILURE() << name << ": unknown escape \\" << kind << " at byte " << at;
    }
    return bytes;
}

// The lines of a document between its line ends (wrapped parts apart).
Lines LinesOf(const std::string& bytes)
{
    Lines lines;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class PrintCalibrationTest : public PrintSourceTest
{
protected:
    void SetUp() override
    {
        PrintSourceTest::SetUp();
        ASSERT_TRUE(PlatformSetCodePages(437, 1252));
    }

    // Opens the printer list with the cursor on the item of that name.
    void OpenOn(const std::string& item)
    {
        ASSERT_NE(Host().OpenPlugin(0), INVALID_HANDLE_VALUE);
        PanelModel& panel = Host().ActivePanel();
        const int32_t index = panel.IndexOf(item);
        ASSERT_GE(index, 0) << "no item " << item;
        panel.SetCurrent(index);
        Host().ClearRecords();
    }

    int32_t PressCalibrationKey() { return Host().PressKey(HostKey::F3, HostKey::Alt | HostKey::Shift); }

    // Prints the page of the main printer with these options stored; the
    // document it queued ("" and a failure when there is not one, or it has
    // another name than the page's title).
    std::string PrintPage(const StoredOptions& stored)
    {
        for (const auto& [name, value] : stored)
            WritePrinterOption(name, value);
        OpenOn(MainPrinter);
        EXPECT_EQ(PressCalibrationKey(), 1);
        EXPECT_EQ(ReportTitles(), Lines{});
        const std::vector<Document> documents = Documents();
        if (documents.size() != 1) {
            ADD_FAILURE() << documents.size() << " documents queued";
            return std::string();
        }
        EXPECT_EQ(documents[0].Name, TextOf(Host(), Msg::CalibrationTitle));
        return documents[0].Bytes;
    }

    // Compares a document with a fixture byte for byte; on a difference the
    // document is written beside the scratch files in the fixture's form,
    // to be looked at (and, once checked by eye, taken as the fixture).
    void ExpectFixture(const std::string& actual, const std::string& fixture)
    {
        const std::string expected = FixtureBytes(fixture);
        ExpectSameBytes(actual, expected, fixture);
        if (actual != expected) {
            const std::string path = TestScratchDirectory() + "/" + fixture;
            std::ofstream(path, std::ios::binary) << EscapedBytes(actual, true);
            ADD_FAILURE() << "the document printed is in " << path;
        }
    }
};

// (a) 80 columns, 66 lines, the console page 437 converted to the Windows
// page 1252: the grid's bytes arrive as 1252 shows the 437 characters
// (0x80, C cedilla, as 0xC7; 0xE1, sharp s, as 0xDF), and the page ends
// with its 66th line and the form feed the stream ejects there.
TEST_F(PrintCalibrationTest, EightyColumnsConvertedFrom437To1252MatchTheirFixture)
{
    const std::string document = PrintPage({{"Chars per line", "80"},
                                            {"Lines per page", "66"},
                                            {"Convert data", "1"},
                                            {"Source table", ".dos/default (OEM)"},
                                            {"Printer table", ".windows (ANSI)"}});
    ExpectFixture(document, "calibration-80-437-to-1252.txt");
    const Lines lines = LinesOf(document);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[15].substr(0, 4), "80 \xC7");
    EXPECT_EQ(lines[21].substr(5, 4), "E1 \xDF");
}

// (a') The Windows page 1252 converted to the console page 437: four bytes
// of the grid become control codes there (the bullet 0x95 the bell 0x07,
// the currency sign 0xA4 the shift-in 0x0F, the section sign 0xA7 0x15,
// the pilcrow 0xB6 0x14), which the printer would obey instead of
// printing; their cells show '.' and the note under the grid says why. No
// byte of the document is a control code but the line ends and the form
// feed.
TEST_F(PrintCalibrationTest, EightyColumnsConvertedFrom1252To437ShowNoControlCodes)
{
    const std::string document = PrintPage({{"Chars per line", "80"},
                                            {"Lines per page", "66"},
                                            {"Convert data", "1"},
                                            {"Source table", ".windows (ANSI)"},
                                            {"Printer table", ".dos/default (OEM)"}});
    ExpectFixture(document, "calibration-80-1252-to-437.txt");
    const Lines lines = LinesOf(document);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[16].substr(25, 5), "95 . ");
    EXPECT_EQ(lines[17].substr(20, 5), "A4 . ");
    EXPECT_EQ(lines[17].substr(35, 5), "A7 . ");
    EXPECT_EQ(lines[18].substr(30, 5), "B6 . ");
    EXPECT_EQ(lines[24], TextOf(Host(), Msg::CalibrationControlNote));
    EXPECT_EQ(lines[25], "26");
    for (const std::string& line : lines)
        for (const char c : line)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << "control code in: " << line;
}

// (b) 132 columns, 72 lines, the tables differing but the conversion off:
// the grid's bytes arrive as they are.
TEST_F(PrintCalibrationTest, AHundredAndThirtyTwoColumnsUnconvertedMatchTheirFixture)
{
    const std::string document = PrintPage({{"Chars per line", "132"},
                                            {"Lines per page", "72"},
                                            {"Convert data", "0"},
                                            {"Source table", ".windows (ANSI)"},
                                            {"Printer table", ".dos/default (OEM)"}});
    ExpectFixture(document, "calibration-132-unconverted.txt");
    const Lines lines = LinesOf(document);
    ASSERT_EQ(lines.size(), 72u);
    EXPECT_EQ(lines[12].size(), 132u);
    EXPECT_EQ(lines[15].substr(0, 4), "80 \x80");
}

// No width stored: the ruler is 80 wide and the page says so; the stream
// wraps nothing, and with no page length either the 66 lines end with the
// final form feed.
TEST_F(PrintCalibrationTest, NoWidthSetRulesEightyColumnsAndSaysSo)
{
    const std::string document = PrintPage({{"Chars per line", "0"}});
    const Lines lines = LinesOf(document);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], "0 chars per line (none set: 80 used)");
    EXPECT_EQ(lines[4], "0 lines per page (none set: 66 used)");
    EXPECT_EQ(lines[12], "--------10--------20--------30--------40--------50--------60--------70--------80");
    EXPECT_EQ(lines[13].size(), 80u);
    EXPECT_EQ(lines[15].size(), 79u);
    EXPECT_EQ(lines[65], "66");
    EXPECT_EQ(document.substr(document.size() - 5), "66\r\n\f");
}

// Whatever the width and length, the page the stream makes ends with the
// line number of the page length on the page's last line: every page of
// the document (between its form feeds) holds as many line ends as the
// page is long, the wrapped parts of long lines counted.
TEST_F(PrintCalibrationTest, TheStreamMakesWholePagesWhoseLastLineIsNumberedWithTheLength)
{
    struct Case
    {
        const char* CharsPerLine;
        const char* LinesPerPage;
        size_t Length;   // of a page
    };
    const Case cases[] = {
        {"80", "66", 66}, {"40", "66", 66}, {"20", "99", 99}, {"132", "72", 72},
        {"80", "10", 10}, {"0", "0", 66},   {"7", "12", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.CharsPerLine) + " x " + c.LinesPerPage);
        StartCase();
        const std::string document = PrintPage({{"Chars per line", c.CharsPerLine}, {"Lines per page", c.LinesPerPage}});
        ASSERT_FALSE(document.empty());
        ASSERT_EQ(document.back(), '\f');
        Lines pages;
        std::istringstream split(document);
        for (std::string page; std::getline(split, page, '\f');)
            pages.push_back(page);
        ASSERT_FALSE(pages.empty());
        for (const std::string& page : pages)
            EXPECT_EQ(LinesOf(page).size(), c.Length);
        EXPECT_EQ(LinesOf(pages.back()).back(), std::to_string(c.Length));
    }
}

// The prologue comes before the page and the epilogue after it, as for
// any document: here after the form feed of the page's last line.
TEST_F(PrintCalibrationTest, PrologueAndEpilogueWrapThePage)
{
    const std::string document = PrintPage({{"Lines per page", "66"},
                                            {"Print before", "1"},
                                            {"Print before data", "%1BE"},
                                            {"Print after", "1"},
                                            {"Print after data", "%1B@"}});
    EXPECT_EQ(document.substr(0, 20), "\x1B" "ECalibration page\r\n");
    EXPECT_EQ(document.substr(document.size() - 7), "66\r\n\f\x1B@");
    const Lines lines = LinesOf(document);
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[9], "[x] Send this before each document: %1BE");
    EXPECT_EQ(lines[10], "[x] Send this after each document: %1B@");
}

// The key is the printer level's, needs the host gate and a printer under
// the cursor: on "..", at the job level and below host 1.70 it prints
// nothing (on ".." the key is still taken, as for the level's other keys).
TEST_F(PrintCalibrationTest, TheKeyNeedsAPrinterThePrinterLevelAndTheHostGate)
{
    OpenOn("..");
    EXPECT_EQ(PressCalibrationKey(), 1);
    ExpectNothingPrinted();

    OpenOn(MainPrinter);
    ASSERT_EQ(Host().PressKey(HostKey::Enter), 1);
    EXPECT_EQ(PressCalibrationKey(), 0);
    ExpectNothingPrinted();

    HostOptions options;
    options.Version = HostVersionWord(1, 69, 1069);
    Restart(options);
    OpenOn(MainPrinter);
    EXPECT_EQ(PressCalibrationKey(), 0);
    ExpectNothingPrinted();
    EXPECT_TRUE(Host().MessageBoxes().empty());
}

// Failures are reported as the file print reports them; a document that
// started is ended whatever failed, and nothing stays open (the leak
// checks after the test).
TEST_F(PrintCalibrationTest, FailuresAreReportedAndLeaveNothingOpen)
{
    struct Case
    {
        const char* What;
        std::function<void()> Arm;
        size_t Documents;   // left in the queue, every one ended
        Lines Reports;
        std::vector<DWORD> Codes;
    };
    const Case cases[] = {
        {"the printer does not open", [] { PlatformSpoolerSetPrinterAccess(MainPrinter, 0); }, 0,
         {"PreparePrinter failed"}, {ERROR_ACCESS_DENIED}},
        {"the spooler refuses the document", [] { PlatformSpoolerFailCall("StartDocPrinterA", 1, ERROR_ACCESS_DENIED); },
         0, {"StartDocPrinter failed"}, {ERROR_ACCESS_DENIED}},
        // The page reaches the spooler in one write, the epilogue and the
        // end in the next.
        {"the page's write fails", [] { PlatformSpoolerFailCall("WritePrinter", 1, ERROR_DISK_FULL); }, 1,
         {"WritePrinter failed"}, {ERROR_DISK_FULL}},
        {"a short write", [] { PlatformSpoolerSetShortWrites(5); }, 1, {"WritePrinter failed"}, {ERROR_WRITE_FAULT}},
        {"the end's write fails", [] { PlatformSpoolerFailCall("WritePrinter", 2, ERROR_DISK_FULL); }, 1,
         {"WritePrinter failed"}, {ERROR_DISK_FULL}},
        {"the document does not end", [] { PlatformSpoolerFailCall("EndDocPrinter", 1, ERROR_DISK_FULL); }, 0,
         {"WritePrinter failed"}, {ERROR_DISK_FULL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        WritePrinterOption("Print after", "1");
        WritePrinterOption("Print after data", "<end>");
        OpenOn(MainPrinter);
        c.Arm();
        EXPECT_EQ(PressCalibrationKey(), 1);
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSpoolerSetShortWrites(0);
        PlatformSpoolerSetPrinterAccess(MainPrinter, PRINTER_ALL_ACCESS);
        EXPECT_EQ(ReportTitles(), c.Reports);
        EXPECT_EQ(ReportedCodes(), c.Codes);
        EXPECT_EQ(Documents().size(), c.Documents);
        EXPECT_EQ(PlatformOpenPrinterHandles(), 0u);
    }
}

} // namespace
