// The calibration page of a raw text printer: one page, printed through the
// printer's own options, that shows which width, page length and code-page
// tables fit the device.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "SettingsStore.h"

// The ruler's width when the options set no chars per line (0, or a
// negative number, which the stream takes as no limit either).
constexpr uint32_t CalibrationDefaultWidth = 80;
// The page length the line numbers run to when the options set no lines
// per page.
constexpr uint32_t CalibrationDefaultLength = 66;
// The largest width and page length the page draws: a stored number beyond
// it would only make a ruler or a column of numbers no device has.
constexpr uint32_t CalibrationLargestMeasure = 999;

// The first byte of the grid of the source table's upper half, and its shape.
constexpr uint32_t CalibrationGridFirst = 0x80;
constexpr uint32_t CalibrationGridColumns = 16;
constexpr uint32_t CalibrationGridRows = 8;
constexpr uint32_t CalibrationGridCells = CalibrationGridColumns * CalibrationGridRows;
// What a cell of the grid shows instead of its byte when the byte would
// reach the printer as a control code (below 0x20, or 0x7F): plain ASCII,
// which every table keeps.
constexpr char CalibrationControlStandIn = '.';

// Which cells of the grid (0 for 0x80 up to 0x7F for 0xFF) would reach the
// printer as a control code once converted.
using CalibrationControlCells = std::bitset<CalibrationGridCells>;

// What the page says besides the numbers it draws: its language texts and
// the facts of this print, each as the print stream is to get it (the
// console code page, like every text the host shows).
struct CalibrationTexts
{
    std::string Title;               // the first line; the document's name too
    std::string PrinterLabel;
    std::string PrinterName;
    std::string DateLabel;
    std::string DateTime;            // the local date and time of the print
    std::string CharsPerLineLabel;   // after the number, as the options dialog shows it
    std::string LinesPerPageLabel;
    std::string SourceTableLabel;
    std::string SourceTableName;
    std::string PrinterTableLabel;
    std::string PrinterTableName;
    std::string ConvertDataLabel;    // the check boxes of the printer's defaults
    std::string FormFeedLabel;
    std::string PrintBeforeLabel;
    std::string PrintAfterLabel;
    std::string NoneSetNote;         // "%d": the measure drawn when the options set none
    std::string TooLargeNote;        // "%d": the measure drawn when theirs is too large
    std::string ControlNote;         // under the grid, when cells show the stand-in
};

// The lines of the calibration page for these options, each to be written
// through WriteText as one line (no line holds a tab or a control byte):
//
// - the title, the printer, the date and time;
// - the options the page prints with: chars per line and lines per page
//   (with a note where the page draws another number than the stored one:
//   none set, or above CalibrationLargestMeasure), source and printer table
//   by name, and the check boxes of conversion, the final form feed and the
//   data before and after each document (the data texts as typed);
// - a column ruler exactly as wide as the chars per line (or the number
//   the note names): a line of column numbers, each ending in its column,
//   and a line of unit digits;
// - the bytes 0x80 to 0xFF in 8 rows of 16, each byte after its code in
//   hexadecimal: the stream converts them like any text, so the printer
//   shows what the source table's upper half becomes in its own table.
//   A cell of controlCells shows CalibrationControlStandIn instead of its
//   byte, which would reach the printer as a control code (a bell, a
//   shift-in) that moves or changes its print rather than showing a
//   glyph; then the line after the grid's blank one is the control note,
//   in the place of the first line number. A row is 79 columns; on a
//   narrower width the stream wraps it;
// - then, filling what is left of the page, one line per remaining line of
//   the page holding that line's number on the page, the last one the page
//   length: a device whose sheet is shorter shows the rest on the next
//   sheet, one whose sheet is longer leaves it blank below. (A number wider
//   than the width wraps; one that would then run over the page's end
//   gives way to empty lines.)
//
// The lines before the numbers count as many page lines as the stream makes
// of them: one each, or more where they wrap at the stored chars per line.
// When they fill the page exactly, no number follows; when they take more
// than a page, the numbers fill the last page they reach.
std::vector<std::string> CalibrationPageLines(const TDefaultOptions& options, const CalibrationTexts& texts,
                                              const CalibrationControlCells& controlCells = {});
