// The stand-in host itself: its panel model, its answer queues, its dialog
// scripts, what it refuses, and the command-line front-end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "LanguageFile.h"
#include "ScratchFolder.h"
#include "ScriptedHost.h"

namespace {

// Options for a host with no plug-in loaded, so that a test makes the plug-in's calls itself
// through the start-up record. The record size decides which calls the host serves: the default of
// 372 covers every call made here, and one test passes 324 to get a call beyond the end.
HostOptions WithoutPlugin(int32_t recordSize = 372)
{
    HostOptions options;
    options.LoadPlugin = false;
    options.RecordSize = recordSize;
    return options;
}

// Used as the message of a failing check, one violation to a line; with no violations it is empty.
std::string JoinViolations(const ScriptedHost& host)
{
    std::string joined;
    for (const std::string& violation : host.Violations())
        joined += violation + "\n";
    return joined;
}

// Keeps the order of the items, so comparing the result checks the order as well as the names.
std::vector<std::string> NamesOf(const std::vector<PanelItem>& items)
{
    std::vector<std::string> names;
    for (const PanelItem& item : items)
        names.push_back(item.Name);
    return names;
}

TEST(PanelModel, ReportsTheMarkedItemsOrElseTheCurrentOneUnlessItIsTheUpItem)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Files;
        // Indexes into Files, so 0 is ".." where the panel has one.
        std::vector<int32_t> Marked;
        int32_t Current;
        std::vector<std::string> Selection;
    };
    // In the first row 1 and 3 are marked and the cursor is on 2: "a" and "c" are reported and "b"
    // is not, since marks override the cursor. In the fourth row the mark on ".." is ignored and
    // the cursor is on it too, so nothing is left to report.
    const Case cases[] = {
        {"marked items", {"..", "a", "b", "c"}, {1, 3}, 2, {"a", "c"}},
        {"nothing marked", {"..", "a", "b"}, {}, 2, {"b"}},
        {"cursor on ..", {"..", "a", "b"}, {}, 0, {}},
        {".. cannot be marked", {"..", "a"}, {0}, 0, {}},
        {"empty panel", {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PanelModel panel;
        // The files come first, because marks and cursor are indexes into them.
        panel.SetFiles(c.Files);
        for (int32_t index : c.Marked)
            panel.Select(index);
        panel.SetCurrent(c.Current);
        EXPECT_EQ(NamesOf(panel.Selection()), c.Selection);

        PanelSnapshot snapshot;
        // Fills the record with a pattern, so that a field FillSnapshot leaves alone cannot pass
        // for a zero: a 32-bit field would read -286331154. It also shows that StructSize is set
        // by the model and not expected from the caller.
        std::memset(&snapshot, 0xEE, sizeof(snapshot));
        panel.SetViewMode(5);
        panel.FillSnapshot(snapshot);
        EXPECT_EQ(snapshot.StructSize, 496);
        EXPECT_EQ(snapshot.IsPluginPanel, 0);
        EXPECT_EQ(snapshot.ItemCount, static_cast<int32_t>(c.Files.size()));
        // The count follows the same rule as Selection(): in the second row nothing is marked, yet
        // it is 1 for the item under the cursor.
        EXPECT_EQ(snapshot.SelectedCount, static_cast<int32_t>(c.Selection.size()));
        EXPECT_EQ(snapshot.CurrentItem, c.Current);
        EXPECT_EQ(snapshot.ViewMode, 5);
        for (int32_t i = 0; i < snapshot.SelectedCount; ++i)
            EXPECT_EQ(std::string(snapshot.SelectedItems[i].Name), c.Selection[i]);
    }
}

// Menus and message boxes have a queue each. An answer is queued before the call that uses it and
// is used once; a prompt that finds its queue empty is cancelled with -1 and remembered by its
// title.
TEST(ScriptedHost, AnswersPromptsFromItsQueuesAndCancelsWhenTheyAreEmpty)
{
    ScriptedHost host(WithoutPlugin());
    const HostInfoRecord& record = host.StartupRecord();
    const int32_t module = host.ModuleNumber();
    MenuEntry entries[3] = {};
    // The first line is the title and the last argument of ShowMessageBox says how many lines at
    // the end are buttons. With 4 lines and 2 buttons, "Question" is the text, and "Yes" and "No"
    // are the buttons.
    const char* lines[] = {"Title", "Question", "Yes", "No"};

    host.AnswerMenu(2);
    host.AnswerMessageBox(1);
    EXPECT_EQ(record.ShowMenu(module, -1, -1, 0, 0, "Menu", nullptr, nullptr, nullptr, nullptr, entries, 3), 2);
    EXPECT_EQ(record.ShowMessageBox(module, 1, nullptr, lines, 4, 2), 1);
    // The one menu answer is used up by now, so this call is cancelled.
    EXPECT_EQ(record.ShowMenu(module, -1, -1, 0, 0, "Again", nullptr, nullptr, nullptr, nullptr, entries, 3), -1);
    // With 0 buttons there is nothing to answer, so the -1 here is not a cancelled prompt and the
    // list of unanswered prompts below holds the menu alone.
    EXPECT_EQ(record.ShowMessageBox(module, 0, nullptr, lines, 2, 0), -1) << "a notice returns at once";

    EXPECT_EQ(host.UnansweredPrompts(), std::vector<std::string>{"menu \"Again\""});
    EXPECT_EQ(host.MessageBoxes()[0].Text(), std::vector<std::string>{"Question"});
    EXPECT_EQ(host.MessageBoxes()[0].Buttons(), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(host.MessageBoxes()[1].IsNotice());
    EXPECT_FALSE(host.Menus()[1].Answered);
    EXPECT_EQ(host.PendingAnswers(), 0u);
    EXPECT_TRUE(host.Violations().empty());
}

// A refused call returns a harmless value, 0 or an empty string, and adds one violation, so a test
// can go on and count them afterwards.
TEST(ScriptedHost, RefusesCallsBeyondTheRecordWithAnotherModuleOrToUnknownHandles)
{
    // With 324 bytes the record ends before ViewerCommand. The member can still be called, which
    // is how the host notices the call.
    ScriptedHost host(WithoutPlugin(324));
    const HostInfoRecord& record = host.StartupRecord();
    ViewerState state = {};
    // The size is filled in correctly, so the refusal can only be due to the length of the record.
    state.StructSize = sizeof(state);

    EXPECT_EQ(record.ViewerCommand(0, &state), 0);
    EXPECT_STREQ(record.LangString(host.ModuleNumber() + 1, 1), "");
    // The module is right this time; it is the message number that the language file does not
    // have.
    EXPECT_STREQ(record.LangString(host.ModuleNumber(), 1000), "");
    EXPECT_EQ(record.PanelCommand(reinterpret_cast<HANDLE>(0x1234), 1, nullptr), 0);
    record.RestoreScreenArea(reinterpret_cast<HANDLE>(0x99));

    // One each for the viewer call, the wrong module, the unknown message and the two unknown
    // handles. RestoreScreenArea returns nothing, so this count is the only sign that it was
    // refused.
    EXPECT_EQ(host.Violations().size(), 5u);
    EXPECT_TRUE(host.ViewerCommands().empty()) << "a call beyond the record is not served";
}

// The handler is a plain function without a context of its own, so it reaches the host's calls
// through this pointer. It is set just before the dialog runs and is valid only while that test's
// host exists.
const HostInfoRecord* g_record = nullptr;

// Returning 0 for a click means the handler has dealt with it. Whatever it does not know goes to
// the default handler, as the click on item 3 does, and the dialog stays open.
intptr_t HOSTAPI TestHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    if (message == HostDialogMessage::ButtonClick && param1 == 2) {
        DialogItem item = {};
        item.Kind = DialogEdit;
        std::strcpy(item.Text, "from handler");
        // The whole item is replaced, which is why Kind is filled in along with the text.
        g_record->DialogSendMessage(dialog, HostDialogMessage::SetItem, 1, reinterpret_cast<intptr_t>(&item));
        return 0;
    }
    if (message == HostDialogMessage::ButtonClick && param1 == 4) {
        // The parameter of Close becomes the result of RunDialogEx, hence the 4 expected there.
        g_record->DialogSendMessage(dialog, HostDialogMessage::Close, 4, 0);
        return 0;
    }
    return g_record->DialogDefaultHandler(dialog, message, param1, param2);
}

TEST(ScriptedHost, RunsDialogScriptsWithAndWithoutAHandler)
{
    ScriptedHost host(WithoutPlugin());
    const HostInfoRecord& record = host.StartupRecord();
    const int32_t module = host.ModuleNumber();

    ListEntry entries[2] = {};
    std::strcpy(entries[0].Text, "first");
    std::strcpy(entries[1].Text, "second");
    // The first entry starts out selected, so choosing the second has to clear one flag and set
    // the other.
    entries[0].Flags = ListEntrySelected;
    HostList list = {2, entries};
    DialogItem items[5] = {};
    items[0].Kind = DialogDoubleBox;
    std::strcpy(items[0].Text, "Title");
    items[1].Kind = DialogEdit;
    items[2].Kind = DialogCheckBox;
    items[3].Kind = DialogComboBox;
    // A combo box carries its list in State as a pointer, so the list and its entries have to
    // outlive the dialog run. The choice is written back into the entries' flags.
    items[3].State = reinterpret_cast<intptr_t>(&list);
    items[4].Kind = DialogButton;

    // Without a handler the click on button 4 closes the dialog by itself, so the result is 4 and
    // the Close(-1) after it is not reached.
    host.AnswerDialog(DialogScript().Type(1, "typed").Check(2, 1).Choose(3, 1).Click(4).Close(-1));
    EXPECT_EQ(record.RunDialog(module, -1, -1, 74, 10, "topic", items, 5), 4);
    EXPECT_STREQ(items[1].Text, "typed");
    EXPECT_EQ(items[2].State, 1);
    EXPECT_EQ(entries[0].Flags & ListEntrySelected, 0u);
    EXPECT_NE(entries[1].Flags & ListEntrySelected, 0u);
    const DialogRecord& plain = host.Dialogs().at(0);
    // The host keeps two pictures of each dialog. Shown is taken before the script runs, so item 1
    // is still empty there although items[1] already holds "typed".
    EXPECT_EQ(plain.Shown[1].Text, "");
    EXPECT_EQ(plain.Closed[1].Text, "typed");
    EXPECT_EQ(plain.Shown[3].List.size(), 2u);
    EXPECT_TRUE(plain.Shown[3].List[0].Selected);
    EXPECT_EQ(plain.HelpTopic, "topic");

    // With a handler a click only tells the handler; this one fills item 1
    // on a click of item 2 and closes on item 4.
    g_record = &record;
    // The click on 4 makes the handler close the dialog, so the Type after it must have no effect:
    // item 1 keeps the handler's text.
    host.AnswerDialog(DialogScript().Click(2).Click(3).Click(4).Type(1, "too late"));
    // Runs on the same items as before, so item 1 comes in holding "typed" and the handler's text
    // has to replace it.
    EXPECT_EQ(record.RunDialogEx(module, -1, -1, 74, 10, nullptr, items, 5, 0, 0, TestHandler, 0), 4);
    EXPECT_STREQ(items[1].Text, "from handler");
    const DialogRecord& withHandler = host.Dialogs().at(1);
    EXPECT_TRUE(withHandler.WithHandler);
    EXPECT_EQ(withHandler.Messages.size(), 5u);   // three clicks, set item, close
    EXPECT_TRUE(host.Violations().empty());

    // Both dialogs have returned, so a message to any handle is now refused with 0 and counted.
    EXPECT_EQ(record.DialogSendMessage(reinterpret_cast<HANDLE>(1), HostDialogMessage::Close, 0, 0), 0);
    EXPECT_EQ(host.Violations().size(), 1u) << "no dialog runs any more";
}

// A dialog as the plug-in's templates lay it out: labels beside their
// fields (after a number, before a field), a label above a field, check
// boxes and buttons with hot keys.
enum class SampleItem : int32_t
{
    // Has to equal the index of the "&Print" row in the table below; a row inserted above that one
    // changes it.
    Print = 9,
};

TEST(ScriptedHost, FindsDialogItemsByTheirText)
{
    ScriptedHost host(WithoutPlugin());
    const HostInfoRecord& record = host.StartupRecord();
    const int32_t module = host.ModuleNumber();

    struct Row
    {
        int32_t Kind, Left, Top, Right;
        const char* Text;
    };
    const Row rows[] = {
        {DialogDoubleBox, 3, 1, 60, "Printing"},
        {DialogFixedEdit, 5, 2, 7, "1"},         // 1
        {DialogText, 9, 2, 14, "copies"},        // 2
        {DialogText, 30, 2, 38, "&Width:"},      // 3
        {DialogFixedEdit, 40, 2, 43, "0"},       // 4
        {DialogText, 5, 3, 20, "Send before:"},  // 5
        {DialogEdit, 5, 4, 50, ""},              // 6
        {DialogCheckBox, 5, 5, 30, "&Raw mode"}, // 7
        {DialogText, 5, 6, 30, "Nothing here"},  // 8
        {DialogButton, 10, 7, 18, "&Print"},     // 9
        {DialogButton, 20, 7, 28, " Cancel "},   // 10
    };
    constexpr int32_t Count = sizeof(rows) / sizeof(rows[0]);

    struct Case
    {
        const char* Name;
        DialogScript Script;
        int32_t Result;
        // Only the items listed are compared; an empty list leaves the texts unchecked.
        std::vector<std::pair<int32_t, std::string>> Texts;   // item, text as closed
        intptr_t RawMode;
        size_t Violations;
    };
    const Case cases[] = {
        {"a button by its text without the hot key", DialogScript().Close("Print"), 9, {}, 0, 0},
        {"spaces around a button text do not count", DialogScript().Close("Cancel"), 10, {}, 0, 0},
        {"a name the plug-in's header gives", DialogScript().Close(SampleItem::Print), 9, {}, 0, 0},
        {"a click on a button closes", DialogScript().Click("Print"), 9, {}, 0, 0},
        {"a label after its field", DialogScript().Type("copies", "3").Close("Print"), 9, {{1, "3"}}, 0, 0},
        {"a label before its field, hot key and colon left out", DialogScript().Type("Width", "72").Close(-1), -1,
         {{4, "72"}, {1, "1"}}, 0, 0},
        {"a label above its field", DialogScript().Type("Send before:", "<P>").Close("Print"), 9, {{6, "<P>"}}, 0,
         0},
        {"a check box by its text", DialogScript().Check("Raw mode", 1).Close("Print"), 9, {}, 1, 0},
        {"values set by the item's kind", DialogScript().Set("&Raw mode", "1").Set("copies", "2").Close("Print"), 9,
         {{1, "2"}}, 1, 0},
        {"a label without a field names nothing", DialogScript().Type("Nothing here", "x").Close("Print"), 9, {}, 0,
         1},
        {"an unknown text closes with Esc", DialogScript().Close("Nowhere"), -1, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built afresh for each row, because a run writes its results back into the items.
        DialogItem items[Count] = {};
        for (int32_t i = 0; i < Count; ++i) {
            items[i].Kind = rows[i].Kind;
            items[i].Left = rows[i].Left;
            items[i].Top = rows[i].Top;
            items[i].Right = rows[i].Right;
            items[i].Bottom = rows[i].Top;
            std::strcpy(items[i].Text, rows[i].Text);
        }
        // The host is shared by all rows and its violations pile up, so each row counts only what
        // it added.
        const size_t violationsBefore = host.Violations().size();
        host.AnswerDialog(c.Script);
        EXPECT_EQ(record.RunDialog(module, -1, -1, 64, 10, nullptr, items, Count), c.Result);
        for (const auto& [item, text] : c.Texts)
            EXPECT_EQ(std::string(items[item].Text), text) << "item " << item;
        // Checked for every row, so one that does not name the check box also shows that it stayed
        // at 0.
        EXPECT_EQ(items[7].State, c.RawMode);
        EXPECT_EQ(host.Violations().size() - violationsBefore, c.Violations) << JoinViolations(host);
    }
}

TEST(ScriptedHost, ModelsAnEditorBlockLineByLine)
{
    ScriptedHost host(WithoutPlugin());
    const HostInfoRecord& record = host.StartupRecord();
    EditorModel& editor = host.Editor();
    EditorState state = {};
    // The editor starts out closed, and a request then returns 0.
    EXPECT_EQ(record.EditorCommand(EditorGetInfo, &state), 0) << "no editor open";

    editor.Open = true;
    editor.FileName = "text.txt";
    editor.Lines = {"zero", "one line", "two", "three"};
    editor.SetStreamBlock(1, 4, 3, 0);
    ASSERT_EQ(record.EditorCommand(EditorGetInfo, &state), 1);
    EXPECT_EQ(state.TotalLines, 4);
    EXPECT_EQ(state.BlockType, 1);
    EXPECT_EQ(state.BlockStartLine, 1);
    EXPECT_STREQ(state.FileName, "text.txt");

    // Start and end of the selection for each line. -1, -1 is a line outside the block, an end of
    // -1 means up to the end of the line, and 0, 0 is the last line, which the block reaches
    // without covering a character.
    const std::pair<int32_t, int32_t> expected[] = {{-1, -1}, {4, -1}, {0, -1}, {0, 0}};
    for (int32_t line = 0; line < 4; ++line) {
        // Only the line is given; -1 in the other fields leaves them as they are.
        EditorPosition position = {line, -1, -1, -1, -1, -1};
        ASSERT_EQ(record.EditorCommand(EditorSetPosition, &position), 1);
        // Line -1 asks for the current line, so the result depends on the position set just
        // before.
        EditorLine text = {-1, nullptr, nullptr, 0, 0, 0};
        ASSERT_EQ(record.EditorCommand(EditorGetString, &text), 1);
        EXPECT_EQ(std::string(text.Text, text.Length), editor.Lines[line]);
        EXPECT_EQ(std::make_pair(text.SelStart, text.SelEnd), expected[line]) << "line " << line;
    }
    // Reading moved the cursor for good: it stays on the last line the loop visited, and the model
    // does not put it back.
    EXPECT_EQ(editor.State.CurLine, 3);
}

// Runs quillet-host with the arguments, after the environment (a shell
// prefix) when given; its output.
std::string RunCommandLineHost(const std::string& arguments, const std::string& environment = std::string())
{
    // Both streams are merged, so a check finds errors and normal output in one string. The
    // environment stands directly before the program and therefore has to end in a blank.
    return CommandOutput(environment + QUILLET_HOST_PROGRAM + " " + arguments + " 2>&1");
}

TEST(CommandLineHost, ListsThePanelAndRunsScripts)
{
    const std::vector<std::string> texts = ReadLanguageFile(ScriptedHost::DefaultLanguagePath());
    const std::string listing = RunCommandLineHost("--open --list");
    EXPECT_NE(listing.find("== " + texts[7] + " =="), std::string::npos) << listing;
    EXPECT_NE(listing.find(" .."), std::string::npos) << listing;

    // The inner block closes the file, so the script is complete on disk before the host reads it.
    const std::string script = TestScratchDirectory() + "/commands.txt";
    {
        std::ofstream file(script);
        file << "# print the marked file from the command line\n"
                "files a.txt,b.txt\n"
                "select 1\n"
                "command sel:\n"
                "list\n";
    }
    // Item 1 is b.txt, since counting starts at 0 with a.txt. The list shows it as "*1", the star
    // being its mark, and the heading says file panel because the command opened no panel of the
    // plug-in.
    const std::string scripted = RunCommandLineHost("--script " + script);
    EXPECT_NE(scripted.find("(no panel opened)"), std::string::npos) << scripted;
    EXPECT_NE(scripted.find("== file panel"), std::string::npos) << scripted;
    EXPECT_NE(scripted.find("*1   b.txt"), std::string::npos) << scripted;

    EXPECT_NE(RunCommandLineHost("--key Nowhere").find("unknown key"), std::string::npos);
    // Has no "=", so it is refused for its form; the next one is well formed but refused because
    // nothing after it would use the value.
    EXPECT_NE(RunCommandLineHost("--set copies").find("is not LABEL=VALUE"), std::string::npos);
    EXPECT_NE(RunCommandLineHost("--set copies=2 --list").find("set without a later dialog or press"),
              std::string::npos);
    EXPECT_NE(RunCommandLineHost("--lang /nonexistent.lng").find("/nonexistent.lng: cannot be opened"),
              std::string::npos);
}

TEST(CommandLineHost, AnswersThePrintDialogByTheTextsOfItsItems)
{
    const std::string folder = TestScratchDirectory();
    {
        std::ofstream file(folder + "/note.txt");
        file << "note\n";
    }
    // The cd makes note.txt a relative name, and the assignments after it apply to the host alone.
    // The quotes are for the shell, in case the folder has blanks.
    const std::string environment = "cd '" + folder + "' && QUILLET_SPOOLER_DIR='" + folder + "/spooler' " +
                                    "QUILLET_REGISTRY='" + folder + "/registry.txt' QUILLET_TEMP='" + folder + "' ";
    // The two --set values and the --press wait for the dialog that --copy opens. Turning the form
    // feed off leaves 6 bytes: the four letters of "note", a carriage return and a line feed.
    const std::string output = RunCommandLineHost(
        "--demo --open --goto 'Draft Printer' --key Enter --set copies=2 --set 'Form feed at the end=0' "
        "--press Print --copy note.txt --last-document",
        environment);
    EXPECT_NE(output.find("    -> 20\n"), std::string::npos) << output;
    // Two copies after the demo's three jobs: the newest is job 5, without
    // the form feed at the end.
    EXPECT_NE(output.find("[document of job 5 \"note.txt\" on Draft Printer, 6 bytes]\nnote\\r\\n\n[end of document]"),
              std::string::npos)
        << output;
    // A label that matched no item would be reported as a refusal, so this shows that all three
    // texts were found in the plug-in's real dialog.
    EXPECT_EQ(output.find("[host refused]"), std::string::npos) << output;
}

} // namespace
