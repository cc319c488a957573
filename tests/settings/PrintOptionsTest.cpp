// The print options dialog of both variants against the recording host:
// the items it shows, the title line, the table buttons and the rules by
// which it reads the user's changes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CodeTables.h"
#include "DialogItemNames.h"
#include "Exceptions.h"
#include "PlatformControl.h"
#include "PrintOptions.h"
#include "RecordingHost.h"

namespace {

using recording::DialogAnswer;
using recording::ExpectedItem;
using recording::g_state;
using recording::ItemEdit;
using recording::ItemText;

// The dialog's items, as its template names them.
namespace Item = PrintOptionsItem;


// Options as a printer's stored ones might load, every field distinct.
TDefaultOptions StoredOptions()
{
    // FormFeed and ConvertData differ on purpose, as do the three numbers 60, 80 and 2, so a
    // dialog item bound to the wrong one of these fields shows up in a comparison. PrinterTable 1
    // is an index into the host's extra tables, where 0 is koi8-r and 1 is Iso-8859-5; TableAnsi
    // is one of the named values outside that list.
    TDefaultOptions options;
    options.FormFeed = 1;
    options.ConvertData = 0;
    options.SourceTable = TableAnsi;
    options.PrinterTable = 1;
    options.PrintBefore = 1;
    // The dialog has no item for the before and after data or their switches, so these four fields
    // must come through every test as they are set here.
    options.PrintBeforeData = "%1B@";
    options.PrintAfter = 0;
    options.PrintAfterData = "\\f";
    options.LinesPerPage = 60;
    options.CharsPerLine = 80;
    options.Copies = 2;
    options.PrintHeader = 0;
    return options;
}

// Every field of two option records.
void ExpectOptions(const TDefaultOptions& actual, const TDefaultOptions& expected, const std::string& what)
{
    // Expectations that do not stop the test are used so that one run reports each field that
    // differs, with the case's text beside it.
    EXPECT_EQ(actual.FormFeed, expected.FormFeed) << what;
    EXPECT_EQ(actual.ConvertData, expected.ConvertData) << what;
    EXPECT_EQ(actual.SourceTable, expected.SourceTable) << what;
    EXPECT_EQ(actual.PrinterTable, expected.PrinterTable) << what;
    EXPECT_EQ(actual.PrintBefore, expected.PrintBefore) << what;
    EXPECT_EQ(actual.PrintBeforeData, expected.PrintBeforeData) << what;
    EXPECT_EQ(actual.PrintAfter, expected.PrintAfter) << what;
    EXPECT_EQ(actual.PrintAfterData, expected.PrintAfterData) << what;
    EXPECT_EQ(actual.LinesPerPage, expected.LinesPerPage) << what;
    EXPECT_EQ(actual.CharsPerLine, expected.CharsPerLine) << what;
    EXPECT_EQ(actual.Copies, expected.Copies) << what;
    EXPECT_EQ(actual.PrintHeader, expected.PrintHeader) << what;
}

// A panel item of the name; a name as long as the field fills it without a
// terminator.
PanelItem FileItem(const std::string& name)
{
    PanelItem item;
    // The zeroed record gives every name shorter than the field its terminator, since the copy
    // below brings none.
    std::memset(&item, 0, sizeof item);
    // The smaller of the two sizes keeps a longer name from running past the field. A name of 259
    // letters plus an X fills all 260 bytes, which the title test relies on.
    std::memcpy(item.Name, name.data(), std::min(name.size(), sizeof item.Name));
    return item;
}

// Runs each test against a freshly installed recording host with the dialog switched on. A test
// queues its answers in g_state first, then calls one of the two entry points, and afterwards
// reads the recorded dialogs, menus and boxes from the same g_state.
class PrintOptionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        recording::Install();
        // The two title messages need real format strings because the code under test fills them
        // in. Other messages keep the host's placeholder texts, such as "msg 16", which the
        // expected rows name.
        recording::Text(Msg::PrintedFileTitle) = "Printing '%s'";
        recording::Text(Msg::PrintedFileCountTitle) = "Printing %d files";
        // InterfaceSettings is global and outlives the test, so the whole record is kept here and
        // put back in TearDown.
        m_savedSettings = InterfaceSettings;
        InterfaceSettings.ShowDialog = 1;
        m_items = {FileItem("report.txt"), FileItem("second.txt"), FileItem("third.txt")};
    }
    void TearDown() override
    {
        // Switches off a heap failure that a test may have left pending, before the rest of the
        // teardown can run into it.
        PlatformFailHeapAllocation(0);
        InterfaceSettings = m_savedSettings;
        recording::Uninstall();
    }

    bool PrintFiles(int32_t count, int32_t& modeFlag, TDefaultOptions& options)
    {
        // The count is passed on as it is while the array always holds three items, so callers
        // must stay at 3 or below. The byte 0x8E in the printer name has to reach the dialog
        // unchanged, as the third row of FirstShowing expects.
        return PrintOptionsForFiles("Laser \x8E", m_items.data(), count, modeFlag, options);
    }

    std::vector<PanelItem> m_items;

private:
    TInterfaceSettings m_savedSettings;
};

// The rows of both variants as they are first shown, filled from
// StoredOptions with the mode box set and the header box clear. Labels are
// the recording host's texts of the language file's numbers, written out
// as the file has them, so that a row naming the wrong message shows here.
std::vector<ExpectedItem> FirstShowing(const std::string& title, const std::string& modeLabel)
{
    // One-letter names for the item types keep each row below on a single line.
    constexpr int32_t T = DialogText, B = DialogDoubleBox, N = DialogFixedEdit, P = DialogButton,
                      C = DialogCheckBox;
    // The order of the rows matters, because the PrintOptionsItem constants are used as indexes
    // into the same list. The frame runs from column 3 to 70 and from row 1 to 15, which in a
    // dialog of 74 by 17 leaves three columns free on both sides and one row above and below. The
    // texts 80, 60 and 2 are CharsPerLine, LinesPerPage and Copies of StoredOptions.
    return {
        {B, 3, 1, 70, 15, 0, 0, 0, 0, "msg 16"},
        {T, 5, 2, 0, 0, 0, 0, 0, 0, title},
        {T, 5, 3, 0, 0, 0, 0, 0, 0, "Laser \x8E"},
        {T, 5, 4, 0, 0, 0, 0, 0x10200, 0, ""},
        {N, 5, 5, 7, 0, 1, 0, 0, 0, "80"},
        {T, 9, 5, 0, 0, 0, 0, 0, 0, "msg 141"},
        {N, 27, 5, 29, 0, 0, 0, 0, 0, "60"},
        {T, 31, 5, 0, 0, 0, 0, 0, 0, "msg 140"},
        {N, 49, 5, 51, 0, 0, 0, 0, 0, "2"},
        {T, 53, 5, 0, 0, 0, 0, 0, 0, "msg 142"},
        {C, 5, 6, 0, 0, 0, 1, 0, 0, "msg 71"},
        {C, 5, 7, 0, 0, 0, 0, 0, 0, "msg 72"},
        {P, 9, 8, 0, 0, 0, 0, 0, 0, "msg 73"},
        {T, 30, 8, 0, 0, 0, 0, 0, 0, ".windows (ANSI)"},
        {P, 9, 9, 0, 0, 0, 0, 0, 0, "msg 74"},
        {T, 30, 9, 0, 0, 0, 0, 0, 0, "Iso-8859-5"},
        {T, 5, 10, 0, 0, 0, 0, 0x10200, 0, ""},
        {C, 5, 11, 0, 0, 0, 1, 0, 0, modeLabel},
        {C, 5, 12, 0, 0, 0, 0, 0, 0, "msg 147"},
        {T, 5, 13, 0, 0, 0, 0, 0x10200, 0, ""},
        {P, 0, 14, 0, 0, 0, 0, 0x4000, -1, "msg 5"},
        {P, 0, 14, 0, 0, 0, 0, 0x4000, 0, "msg 2"},
    };
}

struct VariantCase
{
    const char* Name;
    bool Files;
    // Read only when Files is false; the files variant takes no source, so the value in its row
    // has no effect.
    TextSource Source;
    Msg ModeLabel;
};

// Each variant shows the same 22 items, centred, 74 by 17, under the help
// topic of printing; only the mode box's label differs.
TEST_F(PrintOptionsTest, ShowsTheOptionsOfEachVariant)
{
    const VariantCase cases[] = {
        {"files", true, TextFromEditor, Msg::RawModeLabel},
        {"editor", false, TextFromEditor, Msg::SelectedBlockOnlyLabel},
        {"viewer", false, TextFromViewer, Msg::HexDumpLabel},
    };
    for (const VariantCase& c : cases) {
        g_state.Dialogs.clear();
        // The answer has to be queued before the call, since the dialog runs and returns inside
        // it. Cancel ends it after one showing.
        g_state.DialogAnswers.push_back({Item::Cancel});
        TDefaultOptions options = StoredOptions();
        // Starts at 1 because FirstShowing expects the mode box ticked.
        int32_t modeFlag = 1;
        const bool accepted = c.Files ? PrintFiles(1, modeFlag, options)
                                      : PrintOptionsForText("Laser \x8E", "report.txt", c.Source, modeFlag, options);
        EXPECT_FALSE(accepted) << c.Name;
        // Stops the test here, as the next line would otherwise index an empty list.
        ASSERT_EQ(g_state.Dialogs.size(), 1u) << c.Name;
        const recording::DialogCall& call = g_state.Dialogs[0];
        EXPECT_EQ(call.Module, recording::ModuleNumber) << c.Name;
        // With -1 for both coordinates of the first corner the host centres the dialog, and the
        // second pair is then its width and height instead of a corner.
        EXPECT_EQ(call.X1, -1) << c.Name;
        EXPECT_EQ(call.Y1, -1) << c.Name;
        EXPECT_EQ(call.X2, 74) << c.Name;
        EXPECT_EQ(call.Y2, 17) << c.Name;
        EXPECT_EQ(call.HelpTopic, "prnPrint") << c.Name;
        // The first panel item and the name given to the text variant are both report.txt, so one
        // expected title serves all three cases.
        recording::ExpectItems(call.Items, FirstShowing("Printing 'report.txt'", recording::UnsetText(c.ModeLabel)),
                               c.Name);
        EXPECT_TRUE(g_state.Menus.empty()) << c.Name;
        EXPECT_TRUE(g_state.Boxes.empty()) << c.Name;
    }
}

// With the dialog switched off nothing is shown and nothing changes; the
// caller's header and mode flags stand.
TEST_F(PrintOptionsTest, SkippedWhenTheDialogIsOff)
{
    InterfaceSettings.ShowDialog = 0;
    // Both values are tried because a flag forced to 0 or to 1 would go unnoticed if only that
    // value were passed in.
    for (int32_t flags : {0, 1}) {
        TDefaultOptions options = StoredOptions();
        options.PrintHeader = flags;
        int32_t modeFlag = flags;
        EXPECT_TRUE(PrintFiles(3, modeFlag, options));
        // Works on the same options and flag as the call before, so the comparison below covers
        // changes made by either of them.
        EXPECT_TRUE(PrintOptionsForText("Laser", "a.txt", TextFromViewer, modeFlag, options));
        TDefaultOptions expected = StoredOptions();
        expected.PrintHeader = flags;
        ExpectOptions(options, expected, "flags " + std::to_string(flags));
        EXPECT_EQ(modeFlag, flags);
    }
    EXPECT_TRUE(g_state.Dialogs.empty());
    EXPECT_TRUE(g_state.Menus.empty());
    EXPECT_TRUE(g_state.Boxes.empty());
}

struct TitleCase
{
    const char* Name;
    bool Files;
    // Matters only when Files is true. A count of 0 takes the form for a single file but with an
    // empty name, although the array does hold items.
    int32_t Count;
    std::string FileName;
    std::string Title;
};

// The title line names the one file or counts several, and keeps the end
// of a title longer than 64 characters.
TEST_F(PrintOptionsTest, TitleNamesWhatIsPrinted)
{
    const std::string name70(70, 'n');
    const std::string name52 = std::string(48, 'f') + ".txt";   // "Printing '" + 52 + "'" = 63
    const std::string name53 = std::string(49, 'f') + ".txt";   // 64
    const std::string name54 = std::string(50, 'f') + ".txt";   // 65
    // A title that is too long becomes a quote, three dots and its last 60 characters, 64 in all.
    // For the 65-character title that drops the first 5 characters. The 70-character name makes a
    // title of 81, whose last 60 are 59 characters of the name and the closing quote, hence
    // substr(11).
    const TitleCase cases[] = {
        {"one file", true, 1, "report.txt", "Printing 'report.txt'"},
        {"no count", true, 0, "report.txt", "Printing ''"},
        {"three files", true, 3, "report.txt", "Printing 3 files"},
        {"two files", true, 2, "report.txt", "Printing 2 files"},
        {"63 characters", true, 1, name52, "Printing '" + name52 + "'"},
        {"64 characters", true, 1, name53, "Printing '" + name53 + "'"},
        {"65 characters", false, 1, name54, "'..." + ("Printing '" + name54 + "'").substr(5)},
        {"70-character name", true, 1, name70, "'..." + name70.substr(11) + "'"},
        // As printing reads it: the 260th byte of an unterminated field is
        // not part of the name.
        {"unterminated name field", true, 1, std::string(259, 'n') + "X", "'..." + std::string(59, 'n') + "'"},
        {"editor text", false, 1, "C:\\work\\notes.txt", "Printing 'C:\\work\\notes.txt'"},
    };
    for (const TitleCase& c : cases) {
        g_state.Dialogs.clear();
        // Each showing is left with escape; only the title matters here, so the result of the call
        // is not looked at.
        g_state.DialogAnswers.push_back({-1});
        // Only the files variant reads this item; the text variant gets the name directly as a
        // string.
        m_items[0] = FileItem(c.FileName);
        TDefaultOptions options = StoredOptions();
        int32_t modeFlag = 0;
        if (c.Files)
            PrintFiles(c.Count, modeFlag, options);
        else
            PrintOptionsForText("Laser", c.FileName.c_str(), TextFromEditor, modeFlag, options);
        ASSERT_EQ(g_state.Dialogs.size(), 1u) << c.Name;
        const std::string title = ItemText(g_state.Dialogs[0].Items[Item::Subject]);
        EXPECT_EQ(title, c.Title) << c.Name;
        // Checks the limit on its own, so a wrong expected title in the table cannot hide a title
        // that is too long.
        EXPECT_LE(title.size(), 64u) << c.Name;
    }
}

struct ReadBackCase
{
    const char* Name;
    // What the host changes in the items before it closes the dialog: a new text, or no text and a
    // new state for a check box.
    std::vector<ItemEdit> Edits;
    // The item that closes the dialog, -1 for escape or 0 for the frame, which is the first item.
    // Only Item::Print may lead to acceptance.
    int32_t Closing;
    bool Accepted;
    TDefaultOptions Expected;
    // Kept apart from Expected because the mode flag is not a field of the options; it travels in
    // its own reference parameter.
    int32_t ModeFlag;
};

// Builds an expected record by changing the stored one, so fields a case does not mention are
// still compared with their stored values. The parameter is a plain function pointer, so only
// lambdas without captures can be passed.
TDefaultOptions With(void (*change)(TDefaultOptions&))
{
    TDefaultOptions options = StoredOptions();
    change(options);
    return options;
}

// What the user typed or ticked comes back only with the print button; a
// number field that is empty or holds no number keeps its value; copies
// never come back as 0.
TEST_F(PrintOptionsTest, ReadsBackWhatTheUserChanged)
{
    const TDefaultOptions stored = StoredOptions();
    // A number counts only if the whole text can be read: "7x" keeps the stored 80 and does not
    // become 7, while a leading blank, a minus sign and the prefixes $ and 0x are accepted. Zero
    // is kept for the lines, so "000" gives 0, but for the copies "0" becomes 1. An empty copies
    // field is a different case and keeps the stored 2.
    const ReadBackCase cases[] = {
        {"accepted as shown", {}, Item::Print, true, stored, 0},
        {"copies cleared", {{Item::Copies, ""}}, Item::Print, true, stored, 0},
        {"copies 0", {{Item::Copies, "0"}}, Item::Print, true, With([](TDefaultOptions& o) { o.Copies = 1; }), 0},
        {"copies text", {{Item::Copies, "two"}}, Item::Print, true, stored, 0},
        {"copies 5", {{Item::Copies, "5"}}, Item::Print, true, With([](TDefaultOptions& o) { o.Copies = 5; }), 0},
        {"lines cleared", {{Item::LinesPerPage, ""}}, Item::Print, true, stored, 0},
        {"lines 000", {{Item::LinesPerPage, "000"}}, Item::Print, true,
         With([](TDefaultOptions& o) { o.LinesPerPage = 0; }), 0},
        {"hexadecimal", {{Item::LinesPerPage, "$3D"}, {Item::CharsPerLine, "0x1"}}, Item::Print, true,
         With([](TDefaultOptions& o) {
             // Hexadecimal 3D is 3 * 16 + 13 = 61.
             o.LinesPerPage = 61;
             o.CharsPerLine = 1;
         }),
         0},
        {"lines with a blank", {{Item::LinesPerPage, " 12"}}, Item::Print, true,
         With([](TDefaultOptions& o) { o.LinesPerPage = 12; }), 0},
        {"limits -1", {{Item::LinesPerPage, "-1"}, {Item::CharsPerLine, "-1"}}, Item::Print, true,
         With([](TDefaultOptions& o) { o.LinesPerPage = o.CharsPerLine = -1; }), 0},
        {"chars 7x", {{Item::CharsPerLine, "7x"}}, Item::Print, true, stored, 0},
        {"boxes flipped",
         {{Item::FormFeed, std::nullopt, 0}, {Item::ConvertData, std::nullopt, 1}, {Item::ModeFlag, std::nullopt, 1},
          {Item::PrintHeader, std::nullopt, 1}},
         Item::Print, true,
         With([](TDefaultOptions& o) {
             o.FormFeed = 0;
             o.ConvertData = 1;
             o.PrintHeader = 1;
         }),
         1},
        {"cancelled with changes",
         {{Item::Copies, "9"},
          {Item::LinesPerPage, "1"},
          {Item::FormFeed, std::nullopt, 0},
          {Item::ModeFlag, std::nullopt, 1},
          {Item::PrintHeader, std::nullopt, 1}},
         Item::Cancel, false, stored, 0},
        {"escape with changes", {{Item::CharsPerLine, "40"}, {Item::PrintHeader, std::nullopt, 1}}, -1, false, stored,
         0},
        {"closed by the frame", {{Item::CharsPerLine, "40"}}, 0, false, stored, 0},
    };
    for (const ReadBackCase& c : cases) {
        // Each case runs through both entry points, as the rules for reading back must be the same
        // for files and text.
        for (bool files : {true, false}) {
            const std::string what = std::string(c.Name) + (files ? ", files" : ", text");
            g_state.DialogAnswers.push_back({c.Closing, c.Edits});
            // A fresh record for every call, because an accepted dialog writes into it and the
            // next case would start from those changes.
            TDefaultOptions options = StoredOptions();
            int32_t modeFlag = 0;
            const bool accepted = files ? PrintFiles(1, modeFlag, options)
                                        : PrintOptionsForText("Laser", "a.txt", TextFromEditor, modeFlag, options);
            EXPECT_EQ(accepted, c.Accepted) << what;
            ExpectOptions(options, c.Expected, what);
            EXPECT_EQ(modeFlag, c.ModeFlag) << what;
        }
    }
    EXPECT_TRUE(g_state.Menus.empty());
}

struct TableCase
{
    const char* Name;
    bool Files;
    int32_t Button;
    // The position in MenuEntries, with the separator counted; -1 leaves the menu without a
    // choice.
    int32_t MenuAnswer;
    std::vector<std::string> MenuEntries;   // as the table menu lists them
    // The entry of the table in use when the button is pressed: 1 for the stored ANSI source, 4
    // for printer table 1.
    int32_t Highlighted;
    int32_t NameItem;
    std::string Shown;                      // the name the dialog shows next
    int32_t Closing;                        // how the second showing ends
    TableIndex Source, Printer;             // what the options hold then
};

// A table button runs the table menu and shows the dialog again with the
// new name and everything else as the user left it; the choice counts only
// when the print button follows.
TEST_F(PrintOptionsTest, TableButtonsChooseTablesForThisPrint)
{
    // The empty text is the separator and takes up position 2. Extra tables follow the detection
    // entry here, so table 0 is entry 4 and table 1 is entry 5; in the list without detection they
    // are entries 3 and 4. An answer therefore means different tables in the two menus: 4 picks
    // koi8-r for the source but would pick Iso-8859-5 for the printer.
    const std::vector<std::string> withDetection = {".dos/default (OEM)", ".windows (ANSI)", "", ".autodetect",
                                                    "koi8-r", "Iso-8859-5"};
    const std::vector<std::string> withoutDetection = {".dos/default (OEM)", ".windows (ANSI)", "", "koi8-r",
                                                       "Iso-8859-5"};
    // In the first case answer 4 gives source table 0, and the print button that follows stores
    // it. The cancelled case makes the same choice and also sees koi8-r in the second showing, yet
    // its options keep TableAnsi.
    const TableCase cases[] = {
        {"source, files", true, Item::SourceTable, 4, withDetection, 1, Item::SourceTableName, "koi8-r", Item::Print, 0,
         1},
        {"source, detection", false, Item::SourceTable, 3, withDetection, 1, Item::SourceTableName, ".autodetect",
         Item::Print, TableDetect, 1},
        {"source, cancelled", true, Item::SourceTable, 4, withDetection, 1, Item::SourceTableName, "koi8-r",
         Item::Cancel, TableAnsi, 1},
        {"source menu left", true, Item::SourceTable, -1, withDetection, 1, Item::SourceTableName, ".windows (ANSI)",
         Item::Print, TableAnsi, 1},
        {"printer, text", false, Item::PrinterTable, 0, withoutDetection, 4, Item::PrinterTableName,
         ".dos/default (OEM)", Item::Print, TableAnsi, TableOem},
        {"printer, files", true, Item::PrinterTable, 1, withoutDetection, 4, Item::PrinterTableName, ".windows (ANSI)",
         Item::Print, TableAnsi, TableAnsi},
        {"printer, escape", false, Item::PrinterTable, 3, withoutDetection, 4, Item::PrinterTableName, "koi8-r", -1,
         TableAnsi, 1},
    };
    for (const TableCase& c : cases) {
        g_state.Dialogs.clear();
        g_state.Menus.clear();
        // The first showing ends with a table button, and the user has also changed the copies and
        // the header box. The second answer carries no edits, so a 3 and a ticked box seen there
        // can only have survived from this one.
        g_state.DialogAnswers.push_back({c.Button, {{Item::Copies, "3"}, {Item::PrintHeader, std::nullopt, 1}}});
        g_state.MenuAnswers.push_back(c.MenuAnswer);
        g_state.DialogAnswers.push_back({c.Closing});
        TDefaultOptions options = StoredOptions();
        int32_t modeFlag = 0;
        const bool accepted = c.Files ? PrintFiles(1, modeFlag, options)
                                      : PrintOptionsForText("Laser", "a.txt", TextFromViewer, modeFlag, options);
        EXPECT_EQ(accepted, c.Closing == Item::Print) << c.Name;

        ASSERT_EQ(g_state.Menus.size(), 1u) << c.Name;
        std::vector<std::string> entries;
        for (const MenuEntry& entry : g_state.Menus[0].Entries)
            entries.push_back(recording::EntryText(entry));
        EXPECT_EQ(entries, c.MenuEntries) << c.Name;
        EXPECT_EQ(g_state.Menus[0].Title, recording::UnsetText(Msg::CodeTableMenuTitle)) << c.Name;
        // Every entry is checked, so a second highlighted entry fails just as a missing one does.
        for (size_t i = 0; i < g_state.Menus[0].Entries.size(); ++i)
            EXPECT_EQ(g_state.Menus[0].Entries[i].IsSelected, static_cast<int32_t>(i) == c.Highlighted ? 1 : 0)
                << c.Name << ", entry " << i;

        ASSERT_EQ(g_state.Dialogs.size(), 2u) << c.Name;
        // An equal address means the dialog runs again on the same items, which already hold the
        // user's edits.
        EXPECT_EQ(g_state.Dialogs[1].Address, g_state.Dialogs[0].Address) << c.Name;
        const std::vector<DialogItem>& again = g_state.Dialogs[1].Items;
        EXPECT_EQ(ItemText(again[c.NameItem]), c.Shown) << c.Name;
        EXPECT_EQ(ItemText(again[Item::Copies]), "3") << c.Name;
        EXPECT_EQ(again[Item::PrintHeader].State, 1) << c.Name;
        // Choosing a table for one side must leave the name shown for the other side alone.
        const int32_t otherItem = c.NameItem == Item::SourceTableName ? Item::PrinterTableName : Item::SourceTableName;
        EXPECT_EQ(ItemText(again[otherItem]), ItemText(g_state.Dialogs[0].Items[otherItem])) << c.Name;

        TDefaultOptions expected = StoredOptions();
        // The edits from the first showing reach the options only on acceptance. The tables need
        // no such condition, because the rows that are not accepted already list the stored
        // values.
        if (accepted) {
            expected.Copies = 3;
            expected.PrintHeader = 1;
        }
        expected.SourceTable = c.Source;
        expected.PrinterTable = c.Printer;
        ExpectOptions(options, expected, c.Name);
    }
}

// Both table buttons in one dialog, each more than once: the last choice
// of each side counts.
TEST_F(PrintOptionsTest, TablesChosenTwiceKeepTheLastChoice)
{
    // Three table buttons and then print make four showings with three menus between them.
    g_state.DialogAnswers = {{Item::SourceTable}, {Item::PrinterTable}, {Item::SourceTable}, {Item::Print}};
    // In order: entry 5 sets the source to Iso-8859-5, entry 1 sets the printer to ANSI, and entry
    // 0 replaces the source with OEM.
    g_state.MenuAnswers = {5, 1, 0};
    TDefaultOptions options = StoredOptions();
    int32_t modeFlag = 0;
    EXPECT_TRUE(PrintFiles(2, modeFlag, options));
    EXPECT_EQ(options.SourceTable, TableOem);
    EXPECT_EQ(options.PrinterTable, TableAnsi);
    ASSERT_EQ(g_state.Menus.size(), 3u);
    // The third menu opens on the source table chosen in the first.
    EXPECT_EQ(g_state.Menus[2].Entries[5].IsSelected, 1);
    ASSERT_EQ(g_state.Dialogs.size(), 4u);
    EXPECT_EQ(ItemText(g_state.Dialogs[3].Items[Item::SourceTableName]), ".dos/default (OEM)");
    EXPECT_EQ(ItemText(g_state.Dialogs[3].Items[Item::PrinterTableName]), ".windows (ANSI)");
}

// No memory for the dialog: nothing is shown and the options stay.
TEST_F(PrintOptionsTest, AllocationFailureShowsNothing)
{
    TDefaultOptions options = StoredOptions();
    // Starts at 1 so that a flag cleared before the failure would be noticed.
    int32_t modeFlag = 1;
    // Makes the next heap allocation fail. It is set again before the second call, so that each
    // entry point meets a failure of its own.
    PlatformFailHeapAllocation(1);
    EXPECT_THROW(PrintFiles(1, modeFlag, options), SystemError);
    PlatformFailHeapAllocation(1);
    EXPECT_THROW(PrintOptionsForText("Laser", "a.txt", TextFromEditor, modeFlag, options), SystemError);
    ExpectOptions(options, StoredOptions(), "after the failure");
    EXPECT_EQ(modeFlag, 1);
    // The exception must come before the host is asked to show anything, in both variants.
    EXPECT_TRUE(g_state.Dialogs.empty());
}

} // namespace
