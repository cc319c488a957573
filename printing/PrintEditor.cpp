// Printing from the editor: the text of the host's current editor, whole or
// its selected block, read line by line through the host without saving.
//
// The editor gives a line only at its cursor, so the cursor travels through
// the text while it is read; after every copy it is put back where the user
// left it, and the editor is redrawn at the end.

#include <string>

#include "FormatText.h"
#include "Host.h"
#include "Messages.h"
#include "PreparePrinter.h"
#include "PrintOptions.h"
#include "PrintSources.h"
#include "PrintStream.h"
#include "PrinterSelection.h"
#include "SettingsStore.h"
#include "SpecialData.h"

namespace {

// The state of one editor print: the print context, the editor's state as
// it was when the print began, and the position the cursor is sent to.
struct EditorPrint
{
    TPrinterData Data;
    EditorState Saved = {};
    EditorPosition Position = {};
};

// SavedPosition - the cursor and screen position of the saved state.
EditorPosition SavedPosition(const EditorState& saved)
{
    EditorPosition position = {};
    position.Line = saved.CurLine;
    position.Column = saved.CurPos;
    position.TabPos = saved.CurTabPos;
    position.TopScreenLine = saved.TopScreenLine;
    position.LeftPos = saved.LeftPos;
    position.Overtype = saved.Overtype;
    return position;
}

// ReadLineAt - moves the cursor to the position's line and reads that line.
//
// False when the host does not give the line, or gives a text it cannot
// have (a negative length, or no text for a positive one): the print then
// fails instead of reading memory the host never offered.
bool ReadLineAt(EditorPosition& position, EditorLine& line)
{
    HostEditorCommand(EditorSetPosition, &position);
    line = EditorLine();
    line.LineNumber = -1;   // the cursor line
    if (HostEditorCommand(EditorGetString, &line) == 0)
        return false;
    return line.Length >= 0 && (line.Length == 0 || line.Text != nullptr);
}

// PrintAllLines - writes every line of the text, each with its own line end
// (the editor's line-end text is never printed).
//
// Returns the result of the last write: false at the first failed write or
// line the host did not give, and false for a text without lines.
bool PrintAllLines(EditorPrint& print)
{
    print.Position = SavedPosition(print.Saved);
    EditorLine line = {};
    bool ok = false;
    for (int32_t number = 0; number < print.Saved.TotalLines; ++number) {
        print.Position.Line = number;
        if (!ReadLineAt(print.Position, line))
            return false;
        ok = WriteText(print.Data, line.Text, static_cast<uint32_t>(line.Length), false);
        if (!ok)
            break;
    }
    return ok;
}

// PrintBlockLines - writes the selected part of every line of the block,
// from its first line on, until a line that is not in the block or whose
// selection is empty, or the end of the text.
//
// A selection end that is not above 0, or not below the line's length,
// runs to the end of the line; a selection that starts beyond the text's
// end (virtual space) prints as an empty line. Returns the result of the
// last write; false when nothing is selected or no line was written.
bool PrintBlockLines(EditorPrint& print)
{
    if (print.Saved.BlockType == 0)
        return false;
    print.Position = SavedPosition(print.Saved);
    print.Position.Line = print.Saved.BlockStartLine;
    EditorLine line = {};
    bool ok = false;
    while (print.Position.Line < print.Saved.TotalLines) {
        if (!ReadLineAt(print.Position, line))
            return false;
        if (line.SelStart < 0 || line.SelStart == line.SelEnd)
            break;
        const int32_t end = line.SelEnd > 0 && line.SelEnd < line.Length ? line.SelEnd : line.Length;
        const int32_t start = line.SelStart < end ? line.SelStart : end;
        ok = WriteText(print.Data, line.Text + start, static_cast<uint32_t>(end - start), false);
        ++print.Position.Line;
        if (!ok)
            break;
    }
    return ok;
}

// Puts the editor's cursor and screen back as the saved state has them, on
// every way out of one copy once armed (the cursor moves only after the
// document started). Declared before the document, so that the document
// ends first.
class CursorRestore
{
public:
    explicit CursorRestore(const EditorState& saved) : m_saved(saved) { }
    ~CursorRestore()
    {
        if (!m_armed)
            return;
        EditorPosition position = SavedPosition(m_saved);
        HostEditorCommand(EditorSetPosition, &position);
    }
    CursorRestore(const CursorRestore&) = delete;
    CursorRestore& operator=(const CursorRestore&) = delete;

    void Arm() { m_armed = true; }

private:
    const EditorState& m_saved;
    bool m_armed = false;
};

// Redraws the editor on every way out once the printer was asked for.
class RedrawEditorOnExit
{
public:
    RedrawEditorOnExit() = default;
    ~RedrawEditorOnExit() { HostEditorCommand(EditorRedraw, nullptr); }
    RedrawEditorOnExit(const RedrawEditorOnExit&) = delete;
    RedrawEditorOnExit& operator=(const RedrawEditorOnExit&) = delete;
};

} // namespace

// PrintEditor - prints the current editor's text, whole or its block.
//
// The printer comes from the printer menu, the options from its stored
// defaults. The editor's code page (its host table, else the Windows or the
// console code page) becomes the source table, and conversion is turned on
// whenever it differs from the printer's table. A selected block makes
// block printing the dialog's default. Each of the Copies documents holds
// the prologue, the lines (each with CR LF) and, when every line was
// written, the epilogue. A document that does not start is reported as
// "StartDocPrinter" and ends the copies; a failed write, a document that
// did not end whole (its end hands over the epilogue and the final form
// feed), or block printing without a block line, is reported as
// "PrintEditor". After each copy the
// cursor goes back where it was; after the printer was asked for, the
// editor is redrawn. Nothing is printed and nothing redrawn when no
// printer was chosen, the editor gives no state or the dialog was
// cancelled. Exceptions pass to the caller after the document, cursor,
// printer and redraw are seen to.
void PrintEditor()
{
    const std::string printerName = ChoosePrinter(LangString(Msg::PrintToMenuTitle));
    if (printerName.empty())
        return;

    EditorPrint print;
    TDefaultOptions& options = print.Data.Options;
    LoadPrinterOptions(printerName.c_str(), options);
    if (HostEditorCommand(EditorGetInfo, &print.Saved) == 0)
        return;

    options.SourceTable = print.Saved.TableNum >= 0 ? print.Saved.TableNum
                          : print.Saved.AnsiMode != 0 ? TableAnsi
                                                      : TableOem;
    // The printer must get the text in its own table, whatever the stored
    // setting says.
    if (options.SourceTable != options.PrinterTable)
        options.ConvertData = -1;
    int32_t blockOnly = print.Saved.BlockType != 0 ? -1 : 0;   // the dialog's mode flag
    const std::string fileName = print.Saved.FileName != nullptr ? print.Saved.FileName : "";
    print.Data.FileName = fileName;

    if (!PrintOptionsForText(printerName.c_str(), fileName.c_str(), TextFromEditor, blockOnly, options))
        return;
    const std::string title = FormatText(LangString(Msg::PrintedFileTitle), {fileName});
    ShowNotice({LangString(Msg::PrintingTitle), title.c_str(), printerName.c_str()});

    RedrawEditorOnExit redraw;
    PrinterHandle printer;
    if (!PreparePrinter(printerName.c_str(), printer.Holder()))
        return;
    print.Data.Printer = printer.Get();

    for (int32_t copy = 0; copy < options.Copies; ++copy) {
        print.Position = SavedPosition(print.Saved);
        CursorRestore cursor(print.Saved);
        PrintDocument document(print.Data, fileName.c_str());
        if (!document.Started()) {
            ReportWin32Error("StartDocPrinter");
            break;
        }
        cursor.Arm();
        PrintSpecialData(print.Data, SpecialDataBefore);
        bool ok = blockOnly != 0 ? PrintBlockLines(print) : PrintAllLines(print);
        ok = ok && FlushOutput(print.Data);
        if (ok) {
            PrintSpecialData(print.Data, SpecialDataAfter);
            ok = document.End();
        }
        if (!ok)
            ReportWin32Error("PrintEditor");
    }
}
