// The configuration menu through Configure: the menu loop, the interface
// settings dialog saved and read back by the next start, one printer's
// defaults saved exactly as typed and used by the next print, the about
// message, and the ways out.
#include "AdminFixture.h"

#include "DialogItemNames.h"
#include "FaultSweep.h"
#include "StoredDocuments.h"

namespace {

// Configuration menu entries and dialog items, as the user reaches them.
constexpr int32_t InterfaceEntry = 0, DefaultsEntry = 1, AboutEntry = 3;
namespace InterfaceItem = InterfaceSettingsItem;
// These numbers serve twice: a DialogScript names the item to act on by them, and
// DialogRecord::Shown is indexed by them.
constexpr int32_t AddToDisksMenuItem = InterfaceItem::AddToDisksMenu, DisksMenuNumberItem = InterfaceItem::DisksMenuNumber,
                  ViewModeItem = InterfaceItem::ViewMode, OpenAfterItem = InterfaceItem::OpenAfterCommandPrint,
                  MonitorItem = InterfaceItem::Monitor, ShowDialogItem = InterfaceItem::ShowDialog,
                  InterfaceSave = InterfaceItem::Save, InterfaceCancel = InterfaceItem::Cancel;
namespace DefaultsItem = PrinterDefaultsItem;
constexpr int32_t CharsItem = DefaultsItem::CharsPerLine, LinesItem = DefaultsItem::LinesPerPage,
                  CopiesItem = DefaultsItem::Copies, FormFeedItem = DefaultsItem::FormFeed,
                  SourceTableButton = DefaultsItem::SourceTable, SourceTableName = DefaultsItem::SourceTableName,
                  PrintBeforeItem = DefaultsItem::PrintBefore, PrintBeforeData = DefaultsItem::PrintBeforeData,
                  PrintAfterItem = DefaultsItem::PrintAfter, PrintAfterData = DefaultsItem::PrintAfterData,
                  DefaultsSave = DefaultsItem::Save, DefaultsCancel = DefaultsItem::Cancel;

// The two value readers differ in the key alone: the interface settings share one key, while a
// printer's defaults sit in a key named after the printer. Both give "(no key)" where the key was
// never created, which the tests use to show that nothing was written.
class ConfigureTest : public AdminTest
{
protected:
    std::string InterfaceValue(const char* name) { return StoredValue(SettingsPath() + "INTERFACE", name); }
    std::string PrinterValue(const std::string& printer, const char* name)
    {
        return StoredValue(SettingsPath() + "DEFAULT\\" + printer, name);
    }
    // Puts a text value straight into the registry, creating the key if need be, so that a test
    // can set up stored settings without going through a dialog. It returns void because ASSERT_EQ
    // leaves the function with a plain return; the caller goes on after such a failure.
    static void WriteStoredValue(const std::string& path, const char* name, const std::string& text)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // EXPECT and not ASSERT, so that a failed write still reaches the RegCloseKey below.
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                 static_cast<DWORD>(text.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(ConfigureTest, EscAtOnceChangesNothing)
{
    // Answers are queued before the call, since Configure runs its whole menu loop before it
    // returns; it takes them in the order given. The -1 is Esc.
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().Configure(), 0);
    ASSERT_EQ(Host().Menus().size(), 1u);
    const MenuRecord& menu = Host().Menus()[0];
    EXPECT_EQ(menu.Title, Text(Msg::ConfigurationMenuTitle));
    EXPECT_EQ(menu.Flags, 4u);
    EXPECT_FALSE(menu.Bottom);
    EXPECT_FALSE(menu.BreakKeys);
    ASSERT_EQ(menu.Entries.size(), 4u);
    EXPECT_EQ(menu.Entries[0].Text, Text(Msg::InterfaceSettingsTitle));
    EXPECT_EQ(menu.Entries[1].Text, Text(Msg::PrinterDefaultsTitle));
    // The separator takes up an index of its own, which is why the about entry is 3 and not 2.
    EXPECT_TRUE(menu.Entries[2].Separator);
    EXPECT_EQ(menu.Entries[3].Text, Text(Msg::AboutTitle));
    EXPECT_EQ(menu.SelectedEntries(), std::vector<int32_t>{0});
    EXPECT_TRUE(Host().Dialogs().empty());
    // Opening and leaving the menu must not even create the settings key.
    EXPECT_EQ(InterfaceValue("Monitor"), "(no key)");
}

TEST_F(ConfigureTest, InterfaceSettingsAreSavedAndReadByTheNextStart)
{
    Host().AnswerMenu(InterfaceEntry);
    // The view mode is emptied on purpose: an empty number is stored as "0", as checked below.
    Host().AnswerDialog(DialogScript()
                            .Check(AddToDisksMenuItem, 1)
                            .Type(DisksMenuNumberItem, "3")
                            .Type(ViewModeItem, "")
                            .Check(OpenAfterItem, 1)
                            .Check(MonitorItem, 1)
                            .Check(ShowDialogItem, 0)
                            .Close(InterfaceSave));
    Host().AnswerMenu(-1);
    // The last dialog was saved, so the result is 1; the Esc that then leaves the menu does not
    // turn it into 0.
    EXPECT_EQ(Host().Configure(), 1);

    ASSERT_EQ(Host().Dialogs().size(), 1u);
    const DialogRecord& dialog = Host().Dialogs()[0];
    EXPECT_FALSE(dialog.WithHandler);
    EXPECT_EQ(dialog.HelpTopic, "mnuConfig");
    EXPECT_EQ(dialog.X2, 74);
    EXPECT_EQ(dialog.Y2, 13);
    EXPECT_EQ(dialog.Shown[AddToDisksMenuItem].Focused, 1);
    EXPECT_EQ(dialog.Shown[InterfaceSave].IsDefault, -1);
    // The defaults as shown: nothing stored yet.
    EXPECT_EQ(dialog.Shown[DisksMenuNumberItem].Text, "0");
    EXPECT_EQ(dialog.Shown[ViewModeItem].Text, "0");
    // Shown holds the items as the dialog opened, before the script acted: the box reads 1 here
    // although the script clears it and "0" is what gets stored.
    EXPECT_EQ(dialog.Shown[ShowDialogItem].State, 1);
    EXPECT_EQ(Host().Menus().size(), 2u);
    // The menu comes back after the dialog with the cursor on the entry just used.
    EXPECT_EQ(Host().Menus()[1].SelectedEntries(), std::vector<int32_t>{InterfaceEntry});

    EXPECT_EQ(InterfaceValue("Add to disks menu"), "1");
    EXPECT_EQ(InterfaceValue("Disks menu number"), "3");
    EXPECT_EQ(InterfaceValue("View mode"), "0");
    EXPECT_EQ(InterfaceValue("Open after cmd print"), "1");
    EXPECT_EQ(InterfaceValue("Monitor"), "1");
    EXPECT_EQ(InterfaceValue("Show dialog"), "0");

    // In force at once: the disks menu entry is registered.
    HostRegistration registration = Host().PluginInfo();
    // Asked of the host that did the save, before the Restart below, so this does not depend on a
    // start reading the settings.
    EXPECT_EQ(registration.DisksMenuStringsNumber, 1);
    EXPECT_EQ(registration.DisksMenuNumbers[0], 3);

    // The next start reads them back: the dialog shows them, and cancelling
    // it changes nothing.
    Restart(HostOptions());
    Host().AnswerMenu(InterfaceEntry);
    // The script clears a box that is stored as 1 and then cancels; if cancelling saved anyway,
    // the last check would find "0".
    Host().AnswerDialog(DialogScript().Check(MonitorItem, 0).Close(InterfaceCancel));
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().Configure(), 0);
    const DialogRecord& again = Host().Dialogs()[0];
    EXPECT_EQ(again.Shown[AddToDisksMenuItem].State, 1);
    EXPECT_EQ(again.Shown[DisksMenuNumberItem].Text, "3");
    EXPECT_EQ(again.Shown[MonitorItem].State, 1);
    EXPECT_EQ(again.Shown[ShowDialogItem].State, 0);
    EXPECT_EQ(InterfaceValue("Monitor"), "1");
}

// The data texts are stored as typed, escapes and all, and the next print
// to that printer sends them decoded around the document.
TEST_F(ConfigureTest, PrinterDefaultsAreSavedAsTypedAndUsedByTheNextPrint)
{
    // With two printers the defaults entry asks which one is meant, so a menu answer for the
    // printer has to be queued between the entry and the dialog.
    AddPrinters({"Alpha", "Beta"});
    // Held devices leave the job in the queue, where its bytes can still be read after the print.
    ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
    // %1B stands for the byte 1B and %% for one percent sign, so this decodes to that byte
    // followed by "(s12H%". The registry must still hold the undecoded text.
    const std::string before = "%1B(s12H%%";
    const std::string after = "%0Cend";

    Host().AnswerMenu(DefaultsEntry);
    Host().AnswerMenu(1);   // the printer menu: Beta
    Host().AnswerDialog(DialogScript()
                            .Type(CharsItem, "40")
                            .Type(LinesItem, "")
                            .Type(CopiesItem, "")
                            .Check(FormFeedItem, 0)
                            .Check(PrintBeforeItem, 1)
                            .Type(PrintBeforeData, before)
                            .Check(PrintAfterItem, 1)
                            .Type(PrintAfterData, after)
                            .Close(DefaultsSave));
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().Configure(), 1);

    // Three menus: the configuration menu, the printer menu, and the configuration menu again,
    // which gets the -1.
    ASSERT_EQ(Host().Menus().size(), 3u);
    EXPECT_EQ(Host().Menus()[1].Title, Text(Msg::EditDefaultsMenuTitle));
    ASSERT_EQ(Host().Dialogs().size(), 1u);
    const DialogRecord& dialog = Host().Dialogs()[0];
    EXPECT_EQ(dialog.HelpTopic, "mnuConfig");
    EXPECT_EQ(dialog.X2, 74);
    EXPECT_EQ(dialog.Y2, 18);
    // The name shown proves that index 1 of the printer menu led to Beta.
    EXPECT_EQ(dialog.Shown[1].Text, "Beta");
    EXPECT_EQ(dialog.Shown[CharsItem].Focused, 1);
    EXPECT_EQ(dialog.Shown[DefaultsSave].IsDefault, -1);
    EXPECT_EQ(dialog.Shown[CopiesItem].Text, "1");

    EXPECT_EQ(PrinterValue("Beta", "Chars per line"), "40");
    EXPECT_EQ(PrinterValue("Beta", "Lines per page"), "0");
    // An emptied number does not become 0 everywhere: the copies go back to 1, while the lines per
    // page, emptied in the same way, are stored as 0.
    EXPECT_EQ(PrinterValue("Beta", "Copies"), "1");
    EXPECT_EQ(PrinterValue("Beta", "Form feed"), "0");
    EXPECT_EQ(PrinterValue("Beta", "Print before"), "1");
    EXPECT_EQ(PrinterValue("Beta", "Print before data"), before);
    EXPECT_EQ(PrinterValue("Beta", "Print after data"), after);
    // The save touches the chosen printer alone.
    EXPECT_EQ(PrinterValue("Alpha", "Copies"), "(no key)");

    // Printing a file to Beta without the options dialog.
    WriteInterfaceSetting("Show dialog", "0");
    const std::string file = TestScratchDirectory() + "/defaults.txt";
    {
        // Binary mode keeps the line end as written, so the document is exactly the seven bytes
        // expected in the job.
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("Hello\r\n", out);
        std::fclose(out);
    }
    // The setting above went straight into the registry, so it takes a new start to bring it into
    // force.
    Restart(HostOptions());
    // This menu belongs to the print: entry 1 is Beta again. No dialog answer follows, because the
    // options dialog is switched off.
    Host().AnswerMenu(1);
    EXPECT_EQ(Host().RunCommandLine("prn:" + file), INVALID_HANDLE_VALUE);
    const auto jobs = Queue("Beta");
    ASSERT_EQ(jobs.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(ReadStoredDocument(jobs[0].Id, bytes));
    // The literal is split before "end" because the e would otherwise be read as one more hex
    // digit of \x0C. The form feed box was cleared, so the only 0C byte is the one from the text
    // printed after.
    EXPECT_EQ(EscapedBytes(bytes, false), EscapedBytes("\x1B(s12H%Hello\r\n\x0C" "end", false));
}

// A table button shows the table menu and the same dialog again, with what
// was typed before it kept; the chosen table is saved with the rest.
TEST_F(ConfigureTest, TableButtonsChooseATableAndKeepWhatWasTyped)
{
    // A single printer is taken without asking, so no answer for a printer menu is queued here.
    AddPrinters({"Alpha"});
    Host().AnswerMenu(DefaultsEntry);
    // Closing with the table button ends this dialog without saving. The second script types
    // nothing, so the 72 found later can only have been carried over from here.
    Host().AnswerDialog(DialogScript().Type(CharsItem, "72").Close(SourceTableButton));
    Host().AnswerMenu(1);   // the table menu: the Windows code page
    Host().AnswerDialog(DialogScript().Close(DefaultsSave));
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().Configure(), 1);

    ASSERT_EQ(Host().Dialogs().size(), 2u);
    const DialogRecord& second = Host().Dialogs()[1];
    EXPECT_EQ(second.Shown[CharsItem].Text, "72");
    // Comparing the two showings proves that the choice took effect without tying the test to a
    // table's name.
    EXPECT_NE(second.Shown[SourceTableName].Text, Host().Dialogs()[0].Shown[SourceTableName].Text);
    EXPECT_EQ(PrinterValue("Alpha", "Chars per line"), "72");
    EXPECT_EQ(PrinterValue("Alpha", "Source table"), second.Shown[SourceTableName].Text);
}

// The value of Configure is that of the last dialog: saved, then cancelled
// gives 0, and what was saved stays saved.
TEST_F(ConfigureTest, ResultFollowsTheLastDialog)
{
    AddPrinters({"Alpha", "Beta"});
    Host().AnswerMenu(InterfaceEntry);
    Host().AnswerDialog(DialogScript().Check(MonitorItem, 1).Close(InterfaceSave));
    Host().AnswerMenu(DefaultsEntry);
    Host().AnswerMenu(0);
    // This cancel replaces the 1 of the interface save with 0. The 10 typed here must not reach
    // the registry, nor may a key for Alpha appear.
    Host().AnswerDialog(DialogScript().Type(CharsItem, "10").Close(DefaultsCancel));
    Host().AnswerMenu(DefaultsEntry);
    Host().AnswerMenu(-1);   // no printer chosen: no dialog
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().Configure(), 0);
    // Three entries were chosen but only two dialogs opened, as the last one ended at the printer
    // menu.
    EXPECT_EQ(Host().Dialogs().size(), 2u);
    EXPECT_EQ(InterfaceValue("Monitor"), "1");
    EXPECT_EQ(PrinterValue("Alpha", "Chars per line"), "(no key)");
}

TEST_F(ConfigureTest, AboutShowsItsLinesAndTheMenuComesBackOnIt)
{
    Host().AnswerMenu(AboutEntry);
    Host().AnswerMessageBox(0);
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().Configure(), 0);

    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = Host().MessageBoxes()[0];
    EXPECT_EQ(box.Flags, 0u);
    EXPECT_FALSE(box.HelpTopic);
    EXPECT_EQ(box.ButtonCount, 1);
    // The button counts as a line: the title, seven lines of text, and the button as the last one.
    ASSERT_EQ(box.Lines.size(), 9u);
    EXPECT_EQ(box.Lines[0], Text(Msg::AboutTitle));
    EXPECT_EQ(box.Lines[8], Text(Msg::OkButton));
    const std::string rule(60, '\xC4');
    EXPECT_EQ(box.Lines[3], rule);
    EXPECT_EQ(box.Lines[7], rule);
    // The lines not compared above need only have some text; together with 0, 3, 7 and 8 these
    // indexes cover all nine.
    for (int line : {1, 2, 4, 5, 6})
        EXPECT_FALSE(box.Lines[line].empty()) << line;
    ASSERT_EQ(Host().Menus().size(), 2u);
    EXPECT_EQ(Host().Menus()[1].SelectedEntries(), std::vector<int32_t>{AboutEntry});
}

// A dialog's save is all or none, and a failed one is said: every
// registry call of a whole Configure run fails in turn. A failed read
// while the dialog is filled is silent (its default shows; what the user
// sets is saved all the same); a failed save leaves every value as it
// was, reports once as "Configure" with the error, and Configure gives 0.
TEST_F(ConfigureTest, SaveThatFailsIsReportedAndKeepsNoValue)
{
    // One printer again, so the answers for the printer defaults need no printer menu.
    AddPrinters({"Alpha"});
    struct Dialog
    {
        const char* Name;
        std::string Path;
        // Each former value differs from the one saved in its place, so a half-done save would
        // match neither list. Both lists keep the same order, because stored() walks this one and
        // its result is compared whole with either.
        std::vector<std::pair<const char*, std::string>> Former;   // stored before
        std::function<void()> Answer;                               // the user's choices, saved
        std::vector<std::pair<const char*, std::string>> Saved;     // what the save stores
    };
    const Dialog dialogs[] = {
        {"interface settings", SettingsPath() + "INTERFACE",
         {{"Add to disks menu", "0"}, {"Disks menu number", "2"}, {"View mode", "4"}, {"Open after cmd print", "0"},
          {"Monitor", "0"}, {"Show dialog", "1"}},
         [this] {
             Host().AnswerMenu(InterfaceEntry);
             // The script sets each item that is checked later, so a default shown after a failed
             // read is overwritten and the full set is still saved.
             Host().AnswerDialog(DialogScript()
                                     .Check(AddToDisksMenuItem, 1)
                                     .Type(DisksMenuNumberItem, "3")
                                     .Type(ViewModeItem, "5")
                                     .Check(OpenAfterItem, 1)
                                     .Check(MonitorItem, 1)
                                     .Check(ShowDialogItem, 0)
                                     .Close(InterfaceSave));
         },
         {{"Add to disks menu", "1"}, {"Disks menu number", "3"}, {"View mode", "5"}, {"Open after cmd print", "1"},
          {"Monitor", "1"}, {"Show dialog", "0"}}},
        {"printer defaults", SettingsPath() + "DEFAULT\\Alpha",
         {{"Chars per line", "80"}, {"Lines per page", "60"}, {"Copies", "2"}, {"Form feed", "1"},
          {"Print before", "0"}, {"Print before data", "old"}, {"Print after", "0"}, {"Print after data", ""}},
         [this] {
             Host().AnswerMenu(DefaultsEntry);
             Host().AnswerDialog(DialogScript()
                                     .Type(CharsItem, "132")
                                     .Type(LinesItem, "66")
                                     .Type(CopiesItem, "3")
                                     .Check(FormFeedItem, 0)
                                     .Check(PrintBeforeItem, 1)
                                     .Type(PrintBeforeData, "new")
                                     .Check(PrintAfterItem, 1)
                                     .Type(PrintAfterData, "%0C")
                                     .Close(DefaultsSave));
         },
         {{"Chars per line", "132"}, {"Lines per page", "66"}, {"Copies", "3"}, {"Form feed", "0"},
          {"Print before", "1"}, {"Print before data", "new"}, {"Print after", "1"}, {"Print after data", "%0C"}}},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.Name);
        // Reads the registry afresh at each call. The sweep calls check after it has switched the
        // failure off, so these reads do not fail themselves.
        auto stored = [&] {
            std::vector<std::pair<const char*, std::string>> values;
            for (const auto& [name, text] : dialog.Former)
                values.push_back({name, StoredValue(dialog.Path, name)});
            return values;
        };
        // Configure gives 0 or 1 here, so -1 cannot pass for a result.
        int32_t result = -1;
        const faultsweep::SiteKind& registry = faultsweep::SiteKinds[2];
        // The kind is picked by its position in the table; this catches a reordering that would
        // sweep some other kind of call.
        ASSERT_EQ(registry.Kind, static_cast<DWORD>(PLATFORM_SITE_REGISTRY));
        const DWORD sites = faultsweep::SweepSites(
            registry,
            [&] {
                Restart(HostOptions());
                // Removes what the last run may have saved. The result is not checked, since
                // before the first run there is no such key.
                RegDeleteKeyA(HKEY_CURRENT_USER, dialog.Path.c_str());
                for (const auto& [name, text] : dialog.Former)
                    WriteStoredValue(dialog.Path, name, text);
                // The host has to start after the former values are written, so that it begins
                // with them. Counting and failing begin once prepare is over, so the registry
                // calls of this start and of the writes above are not part of the sweep.
                Restart(HostOptions());
                dialog.Answer();
                Host().AnswerMenu(-1);
            },
            [&] { result = Host().Configure(); },
            [&](const faultsweep::FailedSite&) {
                const std::vector<std::string> reports = [&] {
                    std::vector<std::string> titles;
                    for (const MessageBoxRecord& box : Host().MessageBoxes())
                        titles.push_back(box.Title());
                    return titles;
                }();
                // The check is not told whether the failed call was a read or part of the save; a
                // report tells the two apart. Either way the stored values must be one complete
                // list, never a mixture.
                if (reports.empty()) {
                    EXPECT_EQ(stored(), dialog.Saved);
                    EXPECT_EQ(result, 1);
                } else {
                    EXPECT_EQ(stored(), dialog.Former);
                    EXPECT_EQ(result, 0);
                    // Stops here if the count is wrong, since the first box is examined next. It
                    // leaves only this lambda, but SweepSites looks for a fatal failure after each
                    // check and ends the sweep.
                    ASSERT_EQ(reports.size(), 1u);
                    const MessageBoxRecord& box = Host().MessageBoxes()[0];
                    EXPECT_EQ(box.Title(), "Configure failed");
                    ASSERT_GE(box.Lines.size(), 2u);
                    // Code 5 is ERROR_ACCESS_DENIED, the error the sweep gives to failed registry
                    // calls, so the report carries the true cause.
                    EXPECT_EQ(box.Lines[1], "Win32 Error.  Code: 5.");
                }
            });
        // Guards against an empty sweep, in which check would never run and the test would pass
        // for nothing. Six interface values call for at least seven sites, eight printer values
        // for at least nine.
        EXPECT_GT(sites, dialog.Saved.size());
    }
}

} // namespace
