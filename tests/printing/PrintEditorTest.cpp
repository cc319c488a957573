// Printing from the editor: the host's editor text, whole or its block, read
// line by line through the editor commands, each document read back from
// the spooler byte for byte, and the editor left as the user had it.
#include "DialogItemNames.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PackedValue.h"
#include "PrintSourceFixture.h"

#include <functional>

using namespace printsource;

// The print options dialog's items, as its template names them.
namespace Item = PrintOptionsItem;

namespace {

// "Privet" (hello) in the Windows page 1251 and the console page 866.
const std::string HelloAnsi = "\xCF\xF0\xE8\xE2\xE5\xF2";
// The same six letters as HelloAnsi in the same order, so a conversion either way must turn one
// constant into exactly the other: 0xCF pairs with 0x8F, the last 0xF2 with 0xE2.
const std::string HelloOem = "\x8F\xE0\xA8\xA2\xA5\xE2";

// Comes back as the name of each queued document, and inside "File '...'" in the notice and in the
// dialog's subject line.
const char* const EditedFile = "C:\\Texts\\notes.txt";

// The tests share one pattern: OpenEditor sets up the host's editor, CursorOf takes a snapshot, a
// pick in the editor menu prints, and a second snapshot must equal the first. Both the spooled
// bytes and the editor model are checked, because printing moves the cursor to read lines.
class PrintEditorTest : public PrintSourceTest
{
protected:
    // Opens the editor on lines, the cursor somewhere in the middle and the
    // screen scrolled, in the console code page without a host table.
    EditorModel& OpenEditor(const std::vector<std::string>& lines)
    {
        EditorModel& editor = Host().Editor();
        editor.Open = true;
        editor.FileName = EditedFile;
        editor.Lines = lines;
        // Drops a block set earlier, so a test that wants one has to select it after this call.
        editor.ClearBlock();
        // The cursor values are nonzero wherever the text allows, so a cursor or screen put back
        // to zero shows up in the comparison. With three lines CurLine is 1; with a single line it
        // can only be 0.
        editor.State.CurLine = static_cast<int32_t>(lines.size() / 2);
        editor.State.CurPos = 2;
        editor.State.CurTabPos = 9;
        editor.State.TopScreenLine = 1;
        editor.State.LeftPos = 1;
        editor.State.Overtype = 1;
        // These two fields together choose the editor's code page. Tests that need another page
        // overwrite them through the returned reference, before printing.
        editor.State.AnsiMode = 0;
        editor.State.TableNum = -1;
        return editor;
    }

    // The editor's cursor and screen as one comparable value.
    static std::vector<int32_t> CursorOf(const EditorState& state)
    {
        // The field order matters: the copies test builds the same list from a move command's
        // EditorPosition and compares the two element by element.
        return {state.CurLine, state.CurPos, state.CurTabPos, state.TopScreenLine, state.LeftPos, state.Overtype};
    }

    // Reduces the recorded commands to their codes, in the order the host received them, so a
    // whole conversation with the editor can be compared as one list.
    std::vector<int32_t> EditorCommandCodes()
    {
        std::vector<int32_t> codes;
        for (const EditorCommandRecord& record : Host().EditorCommands())
            codes.push_back(record.Command);
        return codes;
    }
};

std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST_F(PrintEditorTest, PrintsTheWholeTextOrTheSelectedBlockLineByLine)
{
    struct Case
    {
        const char* What;
        std::vector<std::string> Lines;
        // Runs after OpenEditor, which clears the block; an empty function therefore leaves the
        // editor without one and the whole text prints.
        std::function<void(EditorModel&)> Select;   // none: no block
        std::string Expected;
    };
    const Case cases[] = {
        {"the whole text, every line with CR LF, tabs as eight spaces",
         {"one", "", "\tthree", "fo\tur"},
         {},
         "one\r\n\r\n        three\r\nfo        ur\r\n\f"},
        {"a stream block from the middle of line 10 to the middle of line 12",
         Numbered(14),
         [](EditorModel& editor) { editor.SetStreamBlock(10, 3, 12, 4); },
         "e 10\r\nline 11\r\nline\r\n\f"},
        {"a block ending where its last line begins leaves that line out",
         Numbered(5),
         [](EditorModel& editor) { editor.SetStreamBlock(1, 2, 3, 0); },
         "ne 1\r\nline 2\r\n\f"},
        {"an empty line in the block prints as an empty line",
         {"abc", "", "def"},
         [](EditorModel& editor) { editor.SetStreamBlock(0, 1, 2, 2); },
         "bc\r\n\r\nde\r\n\f"},
        {"a block to the end of the text",
         {"abc", "def"},
         [](EditorModel& editor) { editor.SetStreamBlock(0, 1, 1, 3); },
         "bc\r\ndef\r\n\f"},
        {"a block starting beyond the end of its first line prints that line empty",
         {"ab", "cd", "ef"},
         [](EditorModel& editor) {
             // This block is set field by field, with one start and end column per line. Column 5
             // lies past the end of "ab", so that line prints empty; -1 as an end runs to the
             // line's end; {0, 1} takes "c" from "cd"; the last line, with -1 twice, is outside
             // the block.
             editor.State.BlockType = 1;
             editor.State.BlockStartLine = 0;
             editor.Selection = {{5, -1}, {0, 1}, {-1, -1}};
         },
         "\r\nc\r\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        EditorModel& editor = OpenEditor(c.Lines);
        if (c.Select)
            c.Select(editor);
        // Taken after the selection is made, so that only what printing does to the cursor can
        // make a difference.
        const std::vector<int32_t> before = CursorOf(editor.State);

        // The pick prints and opens no panel, which the host sees as an invalid handle.
        EXPECT_EQ(Host().PickInEditorMenu(), INVALID_HANDLE_VALUE);

        ExpectDocuments({{EditedFile, c.Expected}});
        EXPECT_TRUE(ReportTitles().empty());
        EXPECT_EQ(CursorOf(editor.State), before);
        EXPECT_EQ(editor.Redraws, 1);
        const std::string title = std::string("File '") + EditedFile + "'";
        const std::string printing = TextOf(Host(), Msg::PrintingTitle);
        EXPECT_EQ(Notices(), (std::vector<std::vector<std::string>>{{printing, title, MainPrinter}}));
    }
}

TEST_F(PrintEditorTest, EveryCopyReadsTheEditorAgainAndPutsTheCursorBack)
{
    WritePrinterOption("Copies", "2");
    EditorModel& editor = OpenEditor({"first", "second", "third"});
    const std::vector<int32_t> before = CursorOf(editor.State);

    Host().PickInEditorMenu();

    ExpectDocuments({{EditedFile, "first\r\nsecond\r\nthird\r\n\f"}, {EditedFile, "first\r\nsecond\r\nthird\r\n\f"}});
    // The state once, then per copy a move and a read per line and the
    // move back, then one redraw: the host restores nothing by itself.
    const std::vector<int32_t> copy = {7, 0, 7, 0, 7, 0, 7};
    // Code 6 is the state query, 7 a move, 0 a line read and 9 the redraw. Three lines give three
    // move and read pairs and one move back, seven commands per copy, so two copies make 16
    // commands in all.
    std::vector<int32_t> expected = {6};
    expected.insert(expected.end(), copy.begin(), copy.end());
    expected.insert(expected.end(), copy.begin(), copy.end());
    expected.push_back(9);
    EXPECT_EQ(EditorCommandCodes(), expected);

    const std::vector<EditorCommandRecord>& commands = Host().EditorCommands();
    // Index 0 is the state query, the first copy takes 1 to 7 and the second 8 to 14, so 7 and 14
    // are the moves that put the cursor back. Each must carry the full original position, not just
    // the line.
    for (size_t index : {size_t(7), size_t(14)}) {
        const EditorPosition& back = commands[index].Position;
        EXPECT_EQ((std::vector<int32_t>{back.Line, back.Column, back.TabPos, back.TopScreenLine, back.LeftPos,
                                        back.Overtype}),
                  before)
            << "command " << index;
    }
    // Moves sit at indices 1, 3 and 5 of the first copy, one for each line from 0 to 2.
    EXPECT_EQ(Value(commands[1].Position.Line), 0);
    EXPECT_EQ(Value(commands[5].Position.Line), 2);
    EXPECT_EQ(CursorOf(editor.State), before);
}

TEST_F(PrintEditorTest, TheEditorCodePageBecomesTheSourceTable)
{
    struct Case
    {
        const char* What;
        int32_t AnsiMode;
        int32_t TableNum;
        std::string PrinterTable;   // stored name; empty: not stored (console page)
        std::string Text;           // what the editor holds
        std::string Expected;       // the document
    };
    const Case cases[] = {
        {"Windows code page to the console page, converted although conversion is stored off", 1, -1, "",
         HelloAnsi, HelloOem + "\r\n\f"},
        {"host table 2 (Windows-1251) to the console page", 0, 2, "", HelloAnsi, HelloOem + "\r\n\f"},
        {"host table 2 to the same table: the stored setting holds, nothing is converted", 0, 2, "Windows-1251",
         HelloAnsi, HelloAnsi + "\r\n\f"},
        {"the console page to the Windows code page", 0, -1, ".windows (ANSI)", HelloOem, HelloAnsi + "\r\n\f"},
        {"the console page to itself", 0, -1, "", HelloOem, HelloOem + "\r\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        // With conversion stored as off, a converted document can only come from the editor's page
        // differing from the printer's table. Where the two are the same, this stored setting
        // decides and the bytes pass unchanged.
        WritePrinterOption("Convert data", "0");
        if (!c.PrinterTable.empty())
            WritePrinterOption("Printer table", c.PrinterTable);
        EditorModel& editor = OpenEditor({c.Text});
        // Replaces the console page that OpenEditor set; it has to happen before the pick, when
        // the print asks the editor for its state.
        editor.State.AnsiMode = c.AnsiMode;
        editor.State.TableNum = c.TableNum;

        Host().PickInEditorMenu();

        ExpectDocuments({{EditedFile, c.Expected}});
        EXPECT_TRUE(ReportTitles().empty());
    }
}

TEST_F(PrintEditorTest, FailuresAreReportedAndTheEditorIsLeftAsItWas)
{
    struct Case
    {
        const char* What;
        // Called after OpenEditor, because the first case closes the editor that OpenEditor has
        // just opened.
        std::function<void(ScriptedHost&)> Arm;
        std::vector<std::string> Expected;   // the documents
        std::vector<std::string> Reports;
        int32_t Redraws;
    };
    // What the two lines alone produce. A complete document adds the epilogue and then the form
    // feed, text + "<end>\f", so the expected bytes show how far a copy got before it failed.
    const std::string text = "first\r\nsecond\r\n";
    // Two copies are asked for, which separates two kinds of failure. When the printer, the
    // document or the page does not start, the remaining copies are dropped and there is one
    // report. When a write or an end fails, only that copy suffers and the second still prints in
    // full.
    const Case cases[] = {
        {"the editor gives no state: nothing happens",
         [](ScriptedHost& host) { host.Editor().Open = false; },
         {},
         {},
         0},
        {"the printer does not open",
         [](ScriptedHost&) { PlatformSpoolerSetPrinterAccess(MainPrinter, 0); },
         {},
         {"PreparePrinter failed"},
         1},
        {"the spooler refuses the document: no more copies",
         [](ScriptedHost&) { PlatformSpoolerFailCall("StartDocPrinterA", 1, ERROR_ACCESS_DENIED); },
         {},
         {"StartDocPrinter failed"},
         1},
        // A copy's lines reach the spooler in one WritePrinter, the end of
        // its document (epilogue, form feed) in one more.
        {"a write fails: the document ends with nothing, no epilogue, the next copy prints",
         [](ScriptedHost&) { PlatformSpoolerFailCall("WritePrinter", 1, ERROR_DISK_FULL); },
         {"", text + "<end>\f"},
         {"PrintEditor failed"},
         1},
        {"the end's hand-over (epilogue, form feed) fails: reported, the next copy prints",
         [](ScriptedHost&) { PlatformSpoolerFailCall("WritePrinter", 2, ERROR_DISK_FULL); },
         {text, text + "<end>\f"},
         {"PrintEditor failed"},
         1},
        {"the page does not end: the document is still ended and reported",
         [](ScriptedHost&) { PlatformSpoolerFailCall("EndPagePrinter", 1, ERROR_DISK_FULL); },
         {text + "<end>\f", text + "<end>\f"},
         {"PrintEditor failed"},
         1},
        {"the document does not end: it is aborted and reported, the next copy prints",
         [](ScriptedHost&) { PlatformSpoolerFailCall("EndDocPrinter", 1, ERROR_DISK_FULL); },
         {text + "<end>\f"},
         {"PrintEditor failed"},
         1},
        {"the page does not start: no empty job stays, no more copies",
         [](ScriptedHost&) { PlatformSpoolerFailCall("StartPagePrinter", 1, ERROR_ACCESS_DENIED); },
         {},
         {"StartDocPrinter failed"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        WritePrinterOption("Copies", "2");
        WritePrinterOption("Print after", "1");
        WritePrinterOption("Print after data", "<end>");
        EditorModel& editor = OpenEditor({"first", "second"});
        const std::vector<int32_t> before = CursorOf(editor.State);
        c.Arm(Host());

        Host().PickInEditorMenu();
        // Disarms the failures before the results are read, so that they cannot reach the checks
        // below or the next case.
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSpoolerSetPrinterAccess(MainPrinter, PRINTER_ALL_ACCESS);

        std::vector<Document> expected;
        for (const std::string& bytes : c.Expected)
            expected.push_back({EditedFile, bytes});
        ExpectDocuments(expected);
        EXPECT_EQ(ReportTitles(), c.Reports);
        // Every report names the error of the call that failed.
        for (DWORD code : ReportedCodes())
            EXPECT_TRUE(code == ERROR_DISK_FULL || code == ERROR_ACCESS_DENIED) << code;
        EXPECT_EQ(editor.Redraws, c.Redraws);
        EXPECT_EQ(CursorOf(editor.State), before);
    }
}

TEST_F(PrintEditorTest, AnExceptionAtAnyPointLeavesTheEditorAndTheSpoolerClean)
{
    // Fails the first heap allocation, then the second, and so on, each in a fresh case, until a
    // run reports nothing. That run got through without meeting the failure, so it must have
    // printed both copies, and the loop ends there.
    for (DWORD nth = 1;; ++nth) {
        SCOPED_TRACE("block " + std::to_string(nth));
        StartCase();
        WritePrinterOption("Copies", "2");
        EditorModel& editor = OpenEditor({"first", "second"});
        const std::vector<int32_t> before = CursorOf(editor.State);

        // Armed only around the pick, so the count starts with the print itself and not with the
        // setup above.
        PlatformFailHeapAllocation(nth);
        Host().PickInEditorMenu();
        PlatformFailHeapAllocation(0);

        EXPECT_EQ(PlatformOpenPrinterHandles(), 0u);
        EXPECT_EQ(CursorOf(editor.State), before);
        const std::vector<Document> documents = Documents();   // each one ended
        if (ReportTitles().empty()) {
            EXPECT_EQ(documents.size(), 2u);
            EXPECT_EQ(editor.Redraws, 1);
            break;
        }
        EXPECT_EQ(ReportTitles(), (std::vector<std::string>{ExceptionIn("OpenPlugin")}));
        // Once the printer was asked for, the editor is redrawn whatever
        // happened after.
        const std::vector<std::vector<std::string>> notices = Notices();
        // No notice means the allocation failed before the printer was asked for, when no redraw
        // is due yet.
        EXPECT_EQ(editor.Redraws, notices.empty() ? 0 : 1);
        // Bounds the loop: if every run kept reporting an exception, it would otherwise not end.
        ASSERT_LT(nth, 50u) << "the failure never stops";
    }
}

using PrintEditorMenuTest = WithTwoPrinters<PrintEditorTest>;

// With two printers the pick first asks which one to use. Answering -1 chooses none, and the empty
// command list shows that not even the editor's state was asked for by then.
TEST_F(PrintEditorMenuTest, NoPrinterChosenLeavesTheEditorAlone)
{
    OpenEditor({"text"});
    Host().AnswerMenu(-1);

    EXPECT_EQ(Host().PickInEditorMenu(), INVALID_HANDLE_VALUE);

    ASSERT_EQ(Host().Menus().size(), 1u);
    EXPECT_EQ(Host().Menus()[0].Title, TextOf(Host(), Msg::PrintToMenuTitle));
    EXPECT_TRUE(Host().EditorCommands().empty());
    ExpectNothingPrinted();
}

using PrintEditorDialogTest = WithDialog<PrintEditorTest>;

TEST_F(PrintEditorDialogTest, TheDialogOffersTheBlockAndShowsTheEditorCodePage)
{
    struct Case
    {
        const char* What;
        bool Block;                 // the editor has a block
        DialogScript Script;
        std::vector<std::string> Expected;   // "{banner}" stands for the banner
        std::vector<std::string> Reports;
        int32_t Redraws;
    };
    // The block runs from (1, 2) to (2, 3), so "second" gives "cond" and "third" gives "thi".
    // Without a block the failure comes only when the lines are read: the prologue and banner are
    // already in the document, which still ends with its form feed, once for each of the two
    // copies.
    const Case cases[] = {
        {"a block: block printing is ticked", true, DialogScript().Close(Item::Print), {"<P>cond\r\nthi\r\n\f"}, {}, 1},
        {"the block unticked: the whole text", true, DialogScript().Check(Item::ModeFlag, 0).Close(Item::Print),
         {"<P>first\r\nsecond\r\nthird\r\n\f"}, {}, 1},
        {"block printing ticked without a block: each copy fails after the banner", false,
         DialogScript().Check(Item::ModeFlag, 1).Check(Item::PrintHeader, 1).Type(Item::Copies, "2").Close(Item::Print),
         {"<P>{banner}\f", "<P>{banner}\f"},
         {"PrintEditor failed", "PrintEditor failed"}, 1},
        {"cancelled: nothing printed, no redraw", true, DialogScript().Close(Item::Cancel), {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        WritePrinterOption("Print before", "1");
        WritePrinterOption("Print before data", "<P>");
        EditorModel& editor = OpenEditor({"first", "second", "third"});
        // Puts the editor on the Windows page while the printer table stays on the console page,
        // which is why the dialog is expected to show conversion as on.
        editor.State.AnsiMode = 1;
        if (c.Block)
            editor.SetStreamBlock(1, 2, 2, 3);
        Host().AnswerDialog(c.Script);

        Host().PickInEditorMenu();

        ASSERT_EQ(Host().Dialogs().size(), 1u);
        const std::vector<DialogItemRecord>& shown = Host().Dialogs()[0].Shown;
        // Stops the test here if the count differs, since the checks below index into this list.
        ASSERT_EQ(shown.size(), 22u);
        EXPECT_EQ(shown[Item::Subject].Text, std::string("File '") + EditedFile + "'");
        EXPECT_EQ(shown[Item::Printer].Text, MainPrinter);
        EXPECT_EQ(shown[Item::ConvertData].State != 0, true)
            << "conversion is on: the editor's page is not the printer's";
        EXPECT_EQ(shown[Item::SourceTableName].Text, ".windows (ANSI)");
        EXPECT_EQ(shown[Item::PrinterTableName].Text, ".dos/default (OEM)");
        EXPECT_EQ(shown[Item::ModeFlag].Text, TextOf(Host(), Msg::SelectedBlockOnlyLabel));
        // Shown holds the items as the dialog opened, before the script changed them: the case
        // that unticks the block still expects it ticked here, and the one that ticks the header
        // expects it off below.
        EXPECT_EQ(shown[Item::ModeFlag].State != 0, c.Block);
        EXPECT_EQ(shown[Item::PrintHeader].State, 0);

        std::vector<Document> expected;
        // Copied by value because the placeholder, 8 characters long, is replaced in place by the
        // banner for this file.
        for (std::string bytes : c.Expected) {
            const size_t mark = bytes.find("{banner}");
            if (mark != std::string::npos)
                bytes.replace(mark, 8, Banner(EditedFile));
            expected.push_back({EditedFile, bytes});
        }
        ExpectDocuments(expected);
        EXPECT_EQ(ReportTitles(), c.Reports);
        // Every report names the error of the call that failed.
        for (DWORD code : ReportedCodes())
            EXPECT_TRUE(code == ERROR_DISK_FULL || code == ERROR_ACCESS_DENIED) << code;
        EXPECT_EQ(editor.Redraws, c.Redraws);
    }
}

} // namespace
