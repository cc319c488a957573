// The lines of the calibration page as the rules of its layout state them:
// the ruler to the width, the notes where the page draws another number
// than the stored one, the grid of the upper half, the check boxes, and the
// line numbers that fill what is left of the page, counted as the stream
// wraps the lines before them. (What the stream then makes of the lines is
// PrintCalibrationTest's.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalibrationPage.h"

namespace {

using Lines = std::vector<std::string>;

// The lines before the ruler, the ruler's two and the grid's eight, with
// the empty lines between them: what precedes the line numbers.
constexpr size_t HeadLines = 24;
constexpr size_t RulerLine = 12;   // the numbers; the units follow
constexpr size_t GridLine = 15;    // the first row

CalibrationTexts Texts()
{
    CalibrationTexts texts;
    texts.Title = "Calibration page";
    texts.PrinterLabel = "Printer";
    texts.PrinterName = "Text Printer";
    texts.DateLabel = "Date and time";
    texts.DateTime = "03/14/2024 09:30:12";
    texts.CharsPerLineLabel = "chars per line";
    texts.LinesPerPageLabel = "lines per page";
    texts.SourceTableLabel = "Source table";
    texts.SourceTableName = ".dos/default (OEM)";
    texts.PrinterTableLabel = "Printer table";
    texts.PrinterTableName = ".windows (ANSI)";
    texts.ConvertDataLabel = "Convert the code page";
    texts.FormFeedLabel = "Form feed at the end";
    texts.PrintBeforeLabel = "Send this before each document:";
    texts.PrintAfterLabel = "Send this after each document:";
    texts.NoneSetNote = "(none set: %d used)";
    texts.TooLargeNote = "(too large: %d used)";
    texts.ControlNote = "'.' marks a byte the printer table turns into a control code";
    return texts;
}

TDefaultOptions Options(int32_t charsPerLine, int32_t linesPerPage)
{
    TDefaultOptions options;
    options.CharsPerLine = charsPerLine;
    options.LinesPerPage = linesPerPage;
    return options;
}

// The numbers from first to last, one line each.
Lines Numbers(int first, int last)
{
    Lines numbers;
    for (int number = first; number <= last; ++number)
        numbers.push_back(std::to_string(number));
    return numbers;
}

Lines NumbersOf(const Lines& page)
{
    return page.size() > HeadLines ? Lines(page.begin() + HeadLines, page.end()) : Lines();
}

TEST(CalibrationPage, DrawsTheStoredMeasuresOrSaysWhichItDrawsInstead)
{
    struct Case
    {
        int32_t CharsPerLine;
        int32_t LinesPerPage;
        const char* WidthLine;
        const char* LengthLine;
        size_t RulerWidth;
        Lines Numbers;
    };
    const Case cases[] = {
        {80, 66, "80 chars per line", "66 lines per page", 80, Numbers(25, 66)},
        {132, 72, "132 chars per line", "72 lines per page", 132, Numbers(25, 72)},
        {0, 0, "0 chars per line (none set: 80 used)", "0 lines per page (none set: 66 used)", 80,
         Numbers(25, 66)},
        // The stream takes a negative limit as none, and so does the page.
        {-1, -1, "-1 chars per line (none set: 80 used)", "-1 lines per page (none set: 66 used)", 80,
         Numbers(25, 66)},
        {5000, 1200, "5000 chars per line (too large: 999 used)", "1200 lines per page (too large: 999 used)",
         999, Numbers(25, 999)},
        {999, 999, "999 chars per line", "999 lines per page", 999, Numbers(25, 999)},
        {1, 66, "1 chars per line", "66 lines per page", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.CharsPerLine) + " x " + std::to_string(c.LinesPerPage));
        const Lines page = CalibrationPageLines(Options(c.CharsPerLine, c.LinesPerPage), Texts());
        ASSERT_GE(page.size(), HeadLines);
        EXPECT_EQ(page[3], c.WidthLine);
        EXPECT_EQ(page[4], c.LengthLine);
        EXPECT_EQ(page[RulerLine].size(), c.RulerWidth);
        EXPECT_EQ(page[RulerLine + 1].size(), c.RulerWidth);
        // One column wraps every line: its numbers are the next test's.
        if (c.CharsPerLine != 1) {
            EXPECT_EQ(NumbersOf(page), c.Numbers);
        }
    }
}

// The numbers fill the page the lines before them leave, counted in the
// lines the stream prints: a line longer than the width takes one more
// line per width begun; a line as long as the width, one.
TEST(CalibrationPage, NumbersFillTheRestOfThePageTheWrappedLinesLeave)
{
    struct Case
    {
        const char* Name;
        int32_t CharsPerLine;
        int32_t LinesPerPage;
        Lines Numbers;
    };
    const Case cases[] = {
        {"no line wraps", 80, 40, Numbers(25, 40)},
        // The grid's rows are 79 columns: two lines each at 40 and at 78.
        {"the grid wraps", 40, 66, Numbers(33, 66)},
        {"the grid wraps by one column", 78, 66, Numbers(33, 66)},
        {"the grid fits exactly", 79, 66, Numbers(25, 66)},
        // At 20 the title and the two measures take one line each, the
        // other eight lines of the head two; then the empty line, the
        // ruler's two, the empty line, the grid rows four each and the
        // empty line: 3 + 16 + 1 + 2 + 1 + 32 + 1 = 56 lines.
        {"most lines wrap", 20, 99, Numbers(57, 99)},
        {"the head fills the page exactly", 80, 24, {}},
        {"the head takes a page and a line", 80, 23, Numbers(2, 23)},
        {"the head takes more than two pages", 80, 10, Numbers(5, 10)},
        // One column: every byte a line, an empty line one. The head's 921
        // bytes and empty lines leave the page's lines 22 to 30; a number
        // takes two of them, and the last line, too short for "30", is
        // left empty.
        {"numbers wrap too", 1, 30, {"22", "24", "26", "28", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NumbersOf(CalibrationPageLines(Options(c.CharsPerLine, c.LinesPerPage), Texts())), c.Numbers);
    }
}

TEST(CalibrationPage, RulesEachColumnUpToTheWidth)
{
    struct Case
    {
        int32_t CharsPerLine;
        const char* Numbers;
        const char* Units;
    };
    const Case cases[] = {
        {1, "-", "1"},
        {9, "---------", "123456789"},
        {10, "--------10", "1234567890"},
        {25, "--------10--------20-----", "1234567890123456789012345"},
        {100, "--------10--------20--------30--------40--------50--------60--------70--------80--------90-------100",
         "1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CharsPerLine);
        const Lines page = CalibrationPageLines(Options(c.CharsPerLine, 0), Texts());
        EXPECT_EQ(page[RulerLine], c.Numbers);
        EXPECT_EQ(page[RulerLine + 1], c.Units);
    }
    const Lines wide = CalibrationPageLines(Options(132, 0), Texts());
    EXPECT_EQ(wide[RulerLine].substr(100), "-------110-------120-------130--");
    EXPECT_EQ(wide[RulerLine + 1].substr(100), "12345678901234567890123456789012");
}

TEST(CalibrationPage, ShowsTheUpperHalfOfTheTableAfterTheCodes)
{
    const Lines page = CalibrationPageLines(Options(80, 66), Texts());
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        std::string expected;
        for (int column = 0; column < 16; ++column) {
            const int code = 0x80 + row * 16 + column;
            static const char hex[] = "0123456789ABCDEF";
            expected += (column ? " " : "") + std::string{hex[code >> 4], hex[code & 15], ' ', static_cast<char>(code)};
        }
        EXPECT_EQ(page[GridLine + row], expected);
        EXPECT_EQ(page[GridLine + row].size(), 79u);
    }
    EXPECT_EQ(page[GridLine].substr(0, 10), "80 \x80 81 \x81 ");
    EXPECT_EQ(page[GridLine + 7].substr(70), "FE \xFE FF \xFF");
    EXPECT_EQ(page[GridLine - 1], "");
    EXPECT_EQ(page[GridLine + 8], "");
}

// A cell whose byte would reach the printer as a control code shows the
// stand-in, in the byte's column; the note takes the first number's line,
// so the grid and everything above stay where they are and the numbers
// still end with the page length.
TEST(CalibrationPage, CellsOfControlCodesShowAStandInAndThePageSaysSo)
{
    const Lines plain = CalibrationPageLines(Options(80, 66), Texts());
    CalibrationControlCells cells;
    cells.set(0x95 - 0x80).set(0xA4 - 0x80).set(0xFF - 0x80);
    const Lines marked = CalibrationPageLines(Options(80, 66), Texts(), cells);

    ASSERT_EQ(marked.size(), plain.size());
    for (size_t line = 0; line < HeadLines; ++line) {
        SCOPED_TRACE(line);
        std::string expected = plain[line];
        if (line == GridLine + 1)
            expected[5 * 5 + 3] = '.';   // 95, the sixth cell of the second row
        if (line == GridLine + 2)
            expected[4 * 5 + 3] = '.';   // A4
        if (line == GridLine + 7)
            expected[15 * 5 + 3] = '.';   // FF, the row's last byte
        EXPECT_EQ(marked[line], expected);
    }
    EXPECT_EQ(marked[GridLine + 1].substr(25, 5), "95 . ");
    EXPECT_EQ(marked[HeadLines], Texts().ControlNote);
    EXPECT_EQ(Lines(marked.begin() + HeadLines + 1, marked.end()), Numbers(26, 66));
}

TEST(CalibrationPage, HeadsThePageWithThePrinterTheTimeAndTheOptions)
{
    TDefaultOptions options = Options(80, 66);
    options.ConvertData = -1;   // as the editor sets it: on
    options.FormFeed = 0;
    options.PrintBefore = 1;
    options.PrintBeforeData = "%1BE\tx\r";
    options.PrintAfter = 0;
    options.PrintAfterData = "%0C";   // not sent, not shown
    const Lines page = CalibrationPageLines(options, Texts());
    const Lines head(page.begin(), page.begin() + 12);
    EXPECT_EQ(head, (Lines{
                        "Calibration page",
                        "Printer: Text Printer",
                        "Date and time: 03/14/2024 09:30:12",
                        "80 chars per line",
                        "66 lines per page",
                        "Source table: .dos/default (OEM)",
                        "Printer table: .windows (ANSI)",
                        "[x] Convert the code page",
                        "[ ] Form feed at the end",
                        // Control bytes take one column each, as typed.
                        "[x] Send this before each document: %1BE.x.",
                        "[ ] Send this after each document:",
                        "",
                    }));
    for (const std::string& line : page)
        for (char c : line)
            EXPECT_GE(static_cast<unsigned char>(c), 32u) << "a control byte in \"" << line << '"';
}

} // namespace
