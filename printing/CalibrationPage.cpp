// The lines of the calibration page.

#include "CalibrationPage.h"

#include "FormatText.h"

namespace {

// The marks of a check box on the page, as the options dialog draws it.
const char* const CheckedMark = "[x] ";
const char* const UncheckedMark = "[ ] ";
// The fill of the ruler's number line between its numbers.
constexpr char RulerFill = '-';
// Columns between two numbers of the ruler.
constexpr uint32_t RulerStep = 10;
// What stands on the page for a control byte of a data text: one column,
// so that the page counts its lines as the stream prints them.
constexpr char ControlStandIn = '.';
constexpr unsigned char FirstPrintable = 32;

// A width or page length as the page draws it, and the note that says why
// when it is not the stored one ("" otherwise).
struct Measure
{
    uint32_t Drawn;
    std::string Note;
};

// DrawnMeasure - a stored number of 0 or below is no limit to the stream,
// so the page draws the fallback; one above the largest draws the largest.
Measure DrawnMeasure(int32_t stored, uint32_t fallback, const CalibrationTexts& texts)
{
    if (stored <= 0)
        return {fallback, FormatText(texts.NoneSetNote.c_str(), {fallback})};
    if (static_cast<uint32_t>(stored) > CalibrationLargestMeasure)
        return {CalibrationLargestMeasure, FormatText(texts.TooLargeNote.c_str(), {CalibrationLargestMeasure})};
    return {static_cast<uint32_t>(stored), std::string()};
}

// MeasureLine - "80 chars per line", with the note after it.
std::string MeasureLine(int32_t stored, const Measure& measure, const std::string& label)
{
    std::string line = std::to_string(stored) + " " + label;
    if (!measure.Note.empty())
        line += " " + measure.Note;
    return line;
}

std::string CheckLine(int32_t flag, const std::string& label)
{
    return (flag != 0 ? CheckedMark : UncheckedMark) + label;
}

// Printable - a data text as the page shows it: typed text, control bytes
// (tabs, which the stream would widen, among them) as one stand-in each.
std::string Printable(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < FirstPrintable)
            c = ControlStandIn;
    return shown;
}

// DataLine - a data check box, and the data text when it is sent.
std::string DataLine(int32_t flag, const std::string& label, const std::string& data)
{
    std::string line = CheckLine(flag, label);
    if (flag != 0 && !data.empty())
        line += " " + Printable(data);
    return line;
}

// RulerNumbers - each multiple of ten ends in its own column.
std::string RulerNumbers(uint32_t width)
{
    std::string line(width, RulerFill);
    for (uint32_t column = RulerStep; column <= width; column += RulerStep) {
        const std::string number = std::to_string(column);
        line.replace(column - number.size(), number.size(), number);
    }
    return line;
}

// RulerUnits - the last digit of every column's number.
std::string RulerUnits(uint32_t width)
{
    std::string line;
    line.reserve(width);
    for (uint32_t column = 1; column <= width; ++column)
        line += static_cast<char>('0' + column % RulerStep);
    return line;
}

// GridRow - "80 x 81 x ... 8F x": sixteen bytes after their codes, the
// stand-in for those that would reach the printer as control codes.
std::string GridRow(uint32_t row, const CalibrationControlCells& controlCells)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    std::string line;
    for (uint32_t column = 0; column < CalibrationGridColumns; ++column) {
        const uint32_t cell = row * CalibrationGridColumns + column;
        const uint32_t code = CalibrationGridFirst + cell;
        if (column > 0)
            line += ' ';
        line += HexDigits[code / 16];
        line += HexDigits[code % 16];
        line += ' ';
        line += controlCells.test(cell) ? CalibrationControlStandIn : static_cast<char>(code);
    }
    return line;
}

// PrintedLines - the page lines the stream makes of one line of text:
// it wraps at every full width (0 is no limit), and a line that exactly
// fills the width gets one line end, an empty line one too.
uint32_t PrintedLines(size_t length, uint32_t wrapWidth)
{
    if (length == 0 || wrapWidth == 0)
        return 1;
    return static_cast<uint32_t>(length / wrapWidth + (length % wrapWidth != 0 ? 1 : 0));
}

} // namespace

// CalibrationPageLines - see the header.
std::vector<std::string> CalibrationPageLines(const TDefaultOptions& options, const CalibrationTexts& texts,
                                              const CalibrationControlCells& controlCells)
{
    const Measure width = DrawnMeasure(options.CharsPerLine, CalibrationDefaultWidth, texts);
    const Measure length = DrawnMeasure(options.LinesPerPage, CalibrationDefaultLength, texts);

    std::vector<std::string> lines = {
        texts.Title,
        texts.PrinterLabel + ": " + texts.PrinterName,
        texts.DateLabel + ": " + texts.DateTime,
        MeasureLine(options.CharsPerLine, width, texts.CharsPerLineLabel),
        MeasureLine(options.LinesPerPage, length, texts.LinesPerPageLabel),
        texts.SourceTableLabel + ": " + texts.SourceTableName,
        texts.PrinterTableLabel + ": " + texts.PrinterTableName,
        CheckLine(options.ConvertData, texts.ConvertDataLabel),
        CheckLine(options.FormFeed, texts.FormFeedLabel),
        DataLine(options.PrintBefore, texts.PrintBeforeLabel, options.PrintBeforeData),
        DataLine(options.PrintAfter, texts.PrintAfterLabel, options.PrintAfterData),
        std::string(),
        RulerNumbers(width.Drawn),
        RulerUnits(width.Drawn),
        std::string(),
    };
    for (uint32_t row = 0; row < CalibrationGridRows; ++row)
        lines.push_back(GridRow(row, controlCells));
    lines.push_back(std::string());
    if (controlCells.any())
        lines.push_back(texts.ControlNote);

    // The stream wraps at the stored width, whatever the ruler draws.
    const uint32_t wrapWidth = static_cast<uint32_t>(options.CharsPerLine);
    uint32_t used = 0;   // page lines the lines so far take, modulo the page length
    for (const std::string& line : lines)
        used = (used + PrintedLines(line.size(), wrapWidth)) % length.Drawn;

    // The numbers go on while the page has lines left. On a width narrower
    // than its digits a number wraps and takes its lines too; where the
    // last one would run over the page's end, empty lines end the page.
    for (uint32_t position = used; position > 0 && position < length.Drawn;) {
        const std::string number = std::to_string(position + 1);
        const uint32_t taken = PrintedLines(number.size(), wrapWidth);
        const bool fits = position + taken <= length.Drawn;
        lines.push_back(fits ? number : std::string());
        position += fits ? taken : 1;
    }
    return lines;
}
