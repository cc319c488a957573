// OpenPlugin and ClosePlugin in every open mode, with the print sources
// replaced at link time by recorders (this program defines them, so the
// library's own are not linked in) and the stand-in host serving the
// services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/PrivateHeapEnvironment.h"
#include "EntryRoutines.h"
#include "Exceptions.h"
#include "Host.h"
#include "LanguageMessages.h"
#include "MemoryBlocks.h"
#include "MessageText.h"
#include "PlatformControl.h"
#include "PrintSources.h"
#include "ScriptedHost.h"
#include "SettingsStore.h"

namespace {

// Calls RunOpenPlugin and RunClosePlugin directly and checks what they pass to the print sources
// and ask of the host. The replacement print functions write their arguments or a count into the
// g_ variables, while g_printResult and g_printThrows decide how a print ends. SetUp resets those
// globals and the interface settings, and the table-driven tests clear the recorded calls again
// for each row. Open closes whatever panel it gets, so its caller sees only whether one opened;
// tests that examine a panel themselves call RunOpenPlugin and then Close.
struct PrintCall
{
    std::vector<std::string> Names;
    bool OnlyNames = true;          // every other field of the items zero
    int32_t Move = -1;
    int32_t OperationMode = -1;
    uint32_t PanelFlags = 0;
    std::string PanelName;
};

std::vector<PrintCall> g_printCalls;
// What the replaced print reports: 1 lets a panel open afterwards if OpenAfterCmdPrint is set, 0
// keeps it closed in spite of the setting.
int32_t g_printResult = 1;
bool g_printThrows = false;
int g_editorPrints = 0;
int g_viewerPrints = 0;

bool OnlyName(const PanelItem& item)
{
    PanelItem expected = {};
    // The whole name array is copied, so bytes behind the terminator do not count as a difference;
    // a nonzero byte in another field does.
    std::memcpy(expected.Name, item.Name, sizeof(item.Name));
    return std::memcmp(&expected, &item, sizeof(item)) == 0;
}

} // namespace

// Stands outside the unnamed namespace because it needs external linkage to take the place of the
// library's function. With a count of 0 it still records a call, one with no names.
int32_t PrintPanelItems(PrinterPanel* panel, PanelItem* items, int32_t count, int32_t move, int32_t operationMode)
{
    PrintCall call;
    for (int32_t i = 0; i < count; ++i) {
        call.Names.push_back(items[i].Name);
        // Once one item fails the check, the result stays false for the whole call.
        call.OnlyNames = call.OnlyNames && OnlyName(items[i]);
    }
    call.Move = move;
    call.OperationMode = operationMode;
    // Flags and name are copied now, since the panel has been closed by the time a test looks at
    // the call.
    call.PanelFlags = panel->Flags;
    call.PanelName = panel->Name;
    // Recorded before the throw, so a print that fails is on the list too.
    g_printCalls.push_back(call);
    if (g_printThrows)
        throw PluginException("Printing failed");
    return g_printResult;
}

void PrintEditor()
{
    ++g_editorPrints;
}

void PrintViewer()
{
    ++g_viewerPrints;
}

namespace {

class OpenPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostOptions options;
        // The routines under test are linked into this program, so the host need not load the
        // plug-in library.
        options.LoadPlugin = false;
        m_host = std::make_unique<ScriptedHost>(options);
        // Does the work of the start-up call: the linked-in routines get their host services from
        // this record, so it must come before any of them runs.
        TakeHostInfo(&m_host->StartupRecord());
        // The settings are a global that tests change, so each test starts again from the
        // defaults.
        InterfaceSettings = TInterfaceSettings();
        g_printCalls.clear();
        g_printResult = 1;
        g_printThrows = false;
        g_editorPrints = 0;
        g_viewerPrints = 0;
    }
    void TearDown() override
    {
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(m_host->Violations().empty()) << m_host->Violations().front();
        EXPECT_TRUE(m_host->UnansweredPrompts().empty());
        // An answer that was queued but never asked for fails the test, just as a prompt without
        // an answer does.
        EXPECT_EQ(m_host->PendingAnswers(), 0u);
        m_host.reset();
    }

    ScriptedHost& Host() { return *m_host; }

    // Opens, and closes again what opened; true when a panel opened.
    bool Open(int32_t mode, const std::string& text = std::string())
    {
        // The text travels as an address in an integer; the string it points into outlives the
        // call.
        PrinterPanel* panel = RunOpenPlugin(mode, reinterpret_cast<intptr_t>(text.c_str()));
        if (panel == nullptr)
            return false;
        // A newly opened panel carries this one flag and no other, and stands at the top level
        // under the plug-in's title.
        EXPECT_EQ(panel->Flags, static_cast<uint32_t>(ApplyViewMode));
        EXPECT_EQ(std::string(panel->Name), TextOf(Host(), Msg::PluginTitle));
        // Closing adds a PanelSetViewMode to the recorded commands, which callers must expect
        // whenever this returns true.
        Close(panel);
        return true;
    }

    // Closes a panel as the host does, showing it until ClosePlugin returns.
    void Close(PrinterPanel* panel)
    {
        Host().ActivePanel().Attach(panel);
        RunClosePlugin(panel);
        Host().ActivePanel().Detach();
    }

    std::vector<int32_t> PanelCommandCodes()
    {
        std::vector<int32_t> codes;
        for (const PanelCommandRecord& command : Host().PanelCommands())
            codes.push_back(command.Command);
        return codes;
    }

private:
    std::unique_ptr<ScriptedHost> m_host;
};

using Names = std::vector<std::string>;

TEST_F(OpenPluginTest, CommandLinePrintsWhatItsTextNames)
{
    struct Case
    {
        std::string Text;
        Names Files;             // on the active panel
        std::vector<int32_t> Marked;
        int32_t Current;
        int32_t PrintResult;
        int32_t OpenAfterPrint;
        // One entry for each expected print call: {} means no call, {{}} means one call without
        // any names.
        std::vector<Names> Printed;
        bool PanelOpens;
    };
    // A panel opens only if a print took place, returned 1 and OpenAfterPrint is set. Marks win
    // over the current item: with 0 and 2 marked and 1 current, "sel:" prints "a" and "c"; without
    // marks it prints the current "b". On an empty panel "sel:" still makes a call, "cur:" makes
    // none. A quoted name ends at its closing quote and the rest is dropped, an unclosed quote
    // stays part of the name, and "sel" without the colon is a file name.
    const Case cases[] = {
        {"sel:", {"a", "b", "c"}, {0, 2}, 1, 1, 0, {{"a", "c"}}, false},
        {"SEL:", {"a", "b", "c"}, {0, 2}, 1, 1, 1, {{"a", "c"}}, true},
        {"Selected:", {"a", "b", "c"}, {}, 1, 0, 1, {{"b"}}, false},
        {"sel:", {}, {}, 0, 1, 1, {{}}, true},
        {"cur:", {}, {}, 0, 1, 1, {}, false},
        {"CURRENT:", {"a", "b", "c"}, {0}, 2, 1, 1, {{"c"}}, true},
        {"cur:", {"a"}, {}, 0, 0, 1, {{"a"}}, false},
        {"\"my file.txt\" other words", {"a"}, {}, 0, 1, 0, {{"my file.txt"}}, false},
        {"\"single quote", {"a"}, {}, 0, 1, 1, {{"\"single quote"}}, true},
        {"plain.txt", {}, {}, 0, 1, 1, {{"plain.txt"}}, true},
        {"sel", {}, {}, 0, 0, 1, {{"sel"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command line \"" + c.Text + "\"");
        Host().ClearRecords();
        // The files come first, since marks and current item are indexes into them. The third row
        // has no marks, so those of the second must not survive this call.
        Host().ActivePanel().SetFiles(c.Files);
        for (int32_t index : c.Marked)
            Host().ActivePanel().Select(index);
        Host().ActivePanel().SetCurrent(c.Current);
        g_printCalls.clear();
        g_printResult = c.PrintResult;
        InterfaceSettings.OpenAfterCmdPrint = c.OpenAfterPrint;

        EXPECT_EQ(Open(OpenFromCommandLine, c.Text), c.PanelOpens);

        // Must stop the test on a mismatch, because the loop below indexes the recorded calls by
        // the expected ones.
        ASSERT_EQ(g_printCalls.size(), c.Printed.size());
        for (size_t i = 0; i < c.Printed.size(); ++i) {
            EXPECT_EQ(g_printCalls[i].Names, c.Printed[i]);
            EXPECT_EQ(g_printCalls[i].Move, 0);
            EXPECT_EQ(g_printCalls[i].OperationMode, 0);
            EXPECT_EQ(g_printCalls[i].PanelFlags & InsidePrinter, 0u);
            EXPECT_EQ(g_printCalls[i].PanelName, TextOf(Host(), Msg::PluginTitle));
        }
        // Snapshot, redraw of this panel, redraw of the other (and the view
        // mode given back when a panel opened and closed).
        std::vector<int32_t> expected = {PanelGetSnapshot, PanelRedraw, PanelRedrawOther};
        if (c.PanelOpens)
            expected.push_back(PanelSetViewMode);
        EXPECT_EQ(PanelCommandCodes(), expected);
        EXPECT_TRUE(Host().MessageBoxes().empty());
    }
}

TEST_F(OpenPluginTest, ANamedFileReachesPutFilesAsAnItemWithOnlyItsName)
{
    // The path is passed on whole, without splitting off its directory.
    Open(OpenFromCommandLine, "C:\\docs\\report.txt");
    ASSERT_EQ(g_printCalls.size(), 1u);
    EXPECT_TRUE(g_printCalls[0].OnlyNames);
    EXPECT_EQ(g_printCalls[0].Names, Names{"C:\\docs\\report.txt"});
}

TEST_F(OpenPluginTest, TheBarePrefixAndTheDisksMenuOpenThePanelWithoutPrinting)
{
    // Modes 3 and 99 behave like the disks menu: a panel, no menu and no print. The casts give the
    // enumerators and the plain numbers one type for the list.
    for (int32_t mode : {int32_t(OpenFromCommandLine), int32_t(OpenFromDisksMenu), 3, 99}) {
        SCOPED_TRACE("open mode " + std::to_string(mode));
        Host().ClearRecords();
        EXPECT_TRUE(Open(mode, ""));
        EXPECT_TRUE(g_printCalls.empty());
        EXPECT_TRUE(Host().Menus().empty());
        // Without a print there are no redraws, only the snapshot and the view mode given back on
        // closing.
        EXPECT_EQ(PanelCommandCodes(), (std::vector<int32_t>{PanelGetSnapshot, PanelSetViewMode}));
    }
}

TEST_F(OpenPluginTest, PluginsMenuOffersThePanelTheSelectionAndTheCurrentItem)
{
    struct Case
    {
        int32_t Choice;
        int32_t OpenAfterPrint;
        std::vector<Names> Printed;
        bool PanelOpens;
    };
    // Choice 0 opens the panel even with the setting off; 1 prints the marked "b" and "c", 2 the
    // current item "a". After a print the setting decides, as g_printResult is still 1 from SetUp.
    // A cancel opens nothing although the setting is on.
    const Case cases[] = {
        {0, 0, {}, true},
        {1, 0, {{"b", "c"}}, false},
        {1, 1, {{"b", "c"}}, true},
        {2, 1, {{"a"}}, true},
        {-1, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("menu choice " + std::to_string(c.Choice));
        Host().ClearRecords();
        Host().ActivePanel().SetFiles({"a", "b", "c"});
        Host().ActivePanel().Select(1);
        Host().ActivePanel().Select(2);
        g_printCalls.clear();
        InterfaceSettings.OpenAfterCmdPrint = c.OpenAfterPrint;
        Host().AnswerMenu(c.Choice);

        EXPECT_EQ(Open(OpenFromPluginsMenu), c.PanelOpens);

        ASSERT_EQ(Host().Menus().size(), 1u);
        const MenuRecord& menu = Host().Menus()[0];
        EXPECT_EQ(menu.Title, TextOf(Host(), Msg::PluginsMenuTitle));
        EXPECT_EQ(menu.Flags, 0u);
        EXPECT_FALSE(menu.Bottom.has_value());
        EXPECT_FALSE(menu.BreakKeys.has_value());
        ASSERT_EQ(menu.Entries.size(), 3u);
        // The three entries take the consecutive language texts 84 to 86.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(menu.Entries[i].Text, Host().Text(84 + i));
        EXPECT_EQ(menu.SelectedEntries(), std::vector<int32_t>{0});
        ASSERT_EQ(g_printCalls.size(), c.Printed.size());
        for (size_t i = 0; i < c.Printed.size(); ++i)
            EXPECT_EQ(g_printCalls[i].Names, c.Printed[i]);
        EXPECT_TRUE(Host().MessageBoxes().empty());
    }
}

TEST_F(OpenPluginTest, ARequestFromAFilePanelPrintsItsSelection)
{
    Host().ActivePanel().SetFiles({"..", "x.txt", "y.txt"});
    // Nothing is marked, so the selection falls back to the current item, index 2.
    Host().ActivePanel().SetCurrent(2);
    InterfaceSettings.OpenAfterCmdPrint = 1;
    EXPECT_TRUE(Open(OpenFromFilePanel));
    ASSERT_EQ(g_printCalls.size(), 1u);
    EXPECT_EQ(g_printCalls[0].Names, Names{"y.txt"});
    EXPECT_TRUE(Host().Menus().empty());
}

TEST_F(OpenPluginTest, EditorAndViewerPrintAndOpenNothing)
{
    EXPECT_FALSE(Open(OpenFromEditor));
    EXPECT_FALSE(Open(OpenFromViewer));
    EXPECT_EQ(g_editorPrints, 1);
    EXPECT_EQ(g_viewerPrints, 1);
    EXPECT_TRUE(g_printCalls.empty());
    // These two modes do not even take the panel snapshot.
    EXPECT_TRUE(Host().PanelCommands().empty());
}

TEST_F(OpenPluginTest, CloseGivesThePanelItsFormerViewMode)
{
    Host().ActivePanel().SetViewMode(3);
    // Opened without the Open helper, which would close the panel before it could be examined.
    PrinterPanel* panel = RunOpenPlugin(OpenFromDisksMenu, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->SavedViewMode, 3);
    // Moves the mode away from 3, so that finding 3 again proves it was restored.
    Host().ActivePanel().SetViewMode(6);

    Close(panel);

    const PanelCommandRecord& last = Host().PanelCommands().back();
    EXPECT_EQ(last.Command, PanelSetViewMode);
    EXPECT_EQ(last.Panel, static_cast<HANDLE>(panel));
    EXPECT_EQ(last.ViewMode, 3);
    EXPECT_EQ(Host().ActivePanel().ViewMode(), 3);
}

TEST_F(OpenPluginTest, AFailureWhilePrintingReleasesThePanelAndPassesOn)
{
    // "cur:" needs a current item; on an empty panel the print, and with it the throw, would not
    // be reached.
    Host().ActivePanel().SetFiles({"a"});
    g_printThrows = true;
    EXPECT_THROW(RunOpenPlugin(OpenFromCommandLine, reinterpret_cast<intptr_t>("cur:")), PluginException);
    // The shared leak check finds the panel's blocks if they were kept.
}

TEST_F(OpenPluginTest, NoMemoryForThePanelRaisesBeforeAnythingIsAsked)
{
    // Opening allocates at least twice before its first panel command: whichever of the two fails,
    // the error is raised and not even a snapshot has been requested.
    for (DWORD failing : {1u, 2u}) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
        Host().ClearRecords();
        PlatformFailHeapAllocation(failing);
        EXPECT_THROW(RunOpenPlugin(OpenFromDisksMenu, 0), SystemError);
        // Disarmed before the next round arms its own failure.
        PlatformFailHeapAllocation(0);
        EXPECT_TRUE(Host().PanelCommands().empty());
    }
}

} // namespace
