// How the panel describes itself to the host, how it leaves a printer and
// how it follows the spooler on the host's idle event.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "KeyTable.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PanelFixture.h"

namespace {

class PanelPresentationTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ClearPrinterSettings("Laser");
        AddPrinter({"Laser"});
        AddJobs("Laser", {{"Report.txt"}});
    }
};

TEST_F(PanelPresentationTest, DescriptionOfBothLevels)
{
    struct Level
    {
        bool Inside;
        std::string Title;
        std::string Widths;
        std::vector<std::optional<std::string>> Titles;
        std::string StatusTypes, StatusWidths;
    };
    OpenPanel();
    const Level levels[] = {
        {false, TextOf(Host(), Msg::PluginTitle), "0,4,10",
         {TextOf(Host(), Msg::PrinterColumnTitle), TextOf(Host(), Msg::JobsColumnTitle),
          TextOf(Host(), Msg::StatusColumnTitle)},
         "O", "0"},
        {true, "Laser", "0,8,10",
         {TextOf(Host(), Msg::DocumentColumnTitle), std::nullopt, TextOf(Host(), Msg::StatusColumnTitle)}, "O,LN",
         "0,4"},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.Title);
        if (level.Inside)
            EnterPrinter("Laser");
        const PanelInfoRecord& info = Panel().Info;
        EXPECT_EQ(info.StructSize, 72);
        EXPECT_EQ(info.Flags, 1288u);
        EXPECT_EQ(info.CurDir, level.Title);
        EXPECT_EQ(info.PanelTitle, level.Title);
        EXPECT_EQ(info.Format, "prn");
        EXPECT_EQ(info.StartSortMode, 8);
        // What the panel does not describe keeps the host's zeros.
        EXPECT_EQ(info.HostFile, std::nullopt);
        EXPECT_EQ(info.InfoLinesNumber, 0);
        EXPECT_EQ(info.DescrFilesNumber, 0);
        EXPECT_EQ(info.StartPanelMode, 0);
        EXPECT_EQ(info.StartSortOrder, 0);
        EXPECT_EQ(info.ShortcutData, std::nullopt);
        ASSERT_EQ(info.PanelModes.size(), 1u);
        const ColumnLayoutRecord& layout = info.PanelModes[0];
        EXPECT_EQ(layout.Types, "N,S,Z");
        EXPECT_EQ(layout.Widths, level.Widths);
        EXPECT_EQ(layout.Titles, level.Titles);
        EXPECT_EQ(layout.StatusTypes, level.StatusTypes);
        EXPECT_EQ(layout.StatusWidths, level.StatusWidths);
        EXPECT_EQ(layout.FullScreen, 0);
        EXPECT_EQ(layout.DetailedStatus, 0);
        EXPECT_EQ(layout.AlignExtensions, 0);
        EXPECT_EQ(layout.CaseConversion, 0);
    }
}

// The key bar follows the key table: every label the table has for a level
// shows at its key there (a modern host on the NT family, where every gate
// is open), the host's file commands that mean nothing on a printer panel
// are hidden where no label of ours takes their key, and every other key
// keeps the host's label. So a row added to the table is checked here
// without a line of this test changing.
TEST_F(PanelPresentationTest, KeyBarShowsTheTableLabelsAndHidesTheHostFileKeys)
{
    // The key bar's groups in the record's order: plain, Ctrl, Alt, Shift,
    // Ctrl+Shift, Alt+Shift, Ctrl+Alt; -1 for a state the bar has no group for.
    const auto groupOf = [](uint32_t controlState) {
        switch (controlState) {
        case ControlNone: return 0;
        case ControlCtrl: return 1;
        case ControlAlt: return 2;
        case ControlShift: return 3;
        case ControlAltShift: return 5;
        default: return -1;
        }
    };
    // Edit, copy, move and make folder (F4 to F7), and the Alt and Shift file
    // commands (Alt+F3 to Alt+F6, Shift+F1 to Shift+F8).
    const auto isHostFileKey = [](int group, int key) {
        return (group == 0 && key >= 4 && key <= 7) || (group == 2 && key >= 3 && key <= 6) ||
               (group == 3 && key >= 1 && key <= 8);
    };

    OpenPanel();
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "job level" : "printer level");
        if (inside)
            EnterPrinter("Laser");
        ASSERT_TRUE(Panel().Info.HasKeyBar);

        std::map<std::pair<int, int>, Msg> ours;   // (group, F-key) -> label
        for (const KeyRow& row : KeyTable) {
            const KeyLabel& label = row.Label;
            if (!label.Shown || (label.Level == KeyLevel::Job && !inside) || (label.Level == KeyLevel::Printer && inside))
                continue;
            const int group = groupOf(row.ControlState);
            const int key = row.Key - KeyF1 + 1;
            ASSERT_GE(group, 0) << "a label for a control state the key bar has no group for: " << row.ControlState;
            ASSERT_TRUE(key >= 1 && key <= 12) << "a label for a key that is no function key: " << row.Key;
            EXPECT_TRUE(ours.emplace(std::make_pair(group, key), label.Text).second)
                << "two labels for group " << group << ", F" << key;
        }
        ASSERT_FALSE(ours.empty());

        std::set<std::string> shownTexts;
        for (int group = 0; group < 7; ++group) {
            for (int key = 1; key <= 12; ++key) {
                SCOPED_TRACE("group " + std::to_string(group) + ", F" + std::to_string(key));
                const std::optional<std::string>& label = Panel().Info.KeyBar[group][key - 1];
                const auto found = ours.find({group, key});
                if (found != ours.end()) {
                    ASSERT_TRUE(label.has_value());
                    EXPECT_EQ(*label, TextOf(Host(), found->second));
                    EXPECT_NE(*label, "");
                    // The labels tell the keys apart.
                    EXPECT_TRUE(shownTexts.insert(*label).second) << "\"" << *label << "\" shows twice";
                } else if (isHostFileKey(group, key)) {
                    EXPECT_EQ(label, TextOf(Host(), Msg::Blank));
                } else {
                    EXPECT_EQ(label, std::nullopt);
                }
            }
        }
    }
}

// The administration labels are shown only where their keys are taken:
// Shift+F7 and Shift+F8 from host 1.70 on, the network label there on the
// Windows NT family only; elsewhere the Shift labels stay blank.
TEST_F(PanelPresentationTest, AdministrationLabelsFollowTheGateOfTheirKeys)
{
    struct Case
    {
        int32_t RecordSize;
        uint32_t Version;
        DWORD Platform;
        bool Shown;          // Alt+Shift+F7
        bool ShiftShown;     // Shift+F7, Shift+F8
    };
    const Case cases[] = {
        {372, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_NT, true, true},
        {364, HostVersionWord(1, 70, 0), VER_PLATFORM_WIN32_NT, true, true},
        {372, HostVersionWord(1, 69, 9999), VER_PLATFORM_WIN32_NT, false, false},
        {336, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_NT, false, false},
        {372, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_WINDOWS, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordSize) + ", version " + std::to_string(c.Version) +
                     ", platform " + std::to_string(c.Platform));
        HostOptions options;
        options.RecordSize = c.RecordSize;
        options.Version = c.Version;
        PlatformSetPlatformId(c.Platform);
        Restart(options);
        OpenPanel();
        EXPECT_EQ(Panel().Info.KeyBar[5][6].has_value(), c.Shown);
        EXPECT_EQ(Panel().Info.KeyBar[3][6], Host().Text(MessageNumber(c.ShiftShown ? Msg::AddPrinterKeyLabel : Msg::Blank)));
        EXPECT_EQ(Panel().Info.KeyBar[3][7], Host().Text(MessageNumber(c.ShiftShown ? Msg::RemovePrintersKeyLabel : Msg::Blank)));
        // The printer-level Alt+Shift keys beyond F7 need the gate alone.
        EXPECT_EQ(Panel().Info.KeyBar[5][1].has_value(), c.ShiftShown);
        EXPECT_EQ(Panel().Info.KeyBar[5][2], c.ShiftShown ? std::optional<std::string>(TextOf(Host(), Msg::CalibrationKeyLabel))
                                                           : std::nullopt);
    }
}

// The stored view mode is applied once, when the panel first describes
// itself; a mode the user picks afterwards stays.
TEST_F(PanelPresentationTest, ViewModeSettingIsAppliedOnce)
{
    WriteInterfaceSetting("View mode", "3");
    Restart(HostOptions());
    Panel().SetViewMode(2);
    OpenPanel();
    EXPECT_EQ(Panel().ViewMode(), 3);

    Panel().SetViewMode(1);
    Host().ClearRecords();
    Host().RefreshPanel();
    EnterPrinter("Laser");
    for (const PanelCommandRecord& record : Host().PanelCommands())
        EXPECT_NE(record.Command, PanelSetViewMode);
    EXPECT_EQ(Panel().ViewMode(), 1);
}

TEST_F(PanelPresentationTest, UpLevelLeavesThePrinterThenThePanel)
{
    OpenPanel();
    EnterPrinter("Laser");
    ASSERT_EQ(Panel().Info.PanelTitle, "Laser");

    // The name the host passes does not matter.
    Host().ClearRecords();
    EXPECT_EQ(Host().Plugin().SetDirectory(Panel().Plugin(), "anything", 0), 1);
    Host().RefreshPanel();
    EXPECT_EQ(Panel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Laser"}));
    EXPECT_TRUE(PanelCommandsOf("SetDirectory").empty());

    // ".." inside a printer leads back to the printer list ...
    EnterPrinter("Laser");
    Panel().SetCurrent(0);
    EXPECT_EQ(Host().PressKey(HostKey::Enter), 0);
    EXPECT_EQ(Panel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));
    EXPECT_TRUE(Panel().IsPlugin());

    // ... and at the top it leaves the panel.
    Panel().SetCurrent(0);
    EXPECT_EQ(Host().PressKey(HostKey::Enter), 0);
    EXPECT_FALSE(Panel().IsPlugin());
}

TEST_F(PanelPresentationTest, IdleEventRefreshesOnlyWithMonitorOn)
{
    struct Case
    {
        const char* Monitor;   // null: not stored
        int32_t Event;
        bool Refreshes;
    };
    const Case cases[] = {
        {nullptr, 2, false},
        {"0", 2, false},
        {"1", 2, true},
        {"5", 2, true},
        {"1", 1, false},
        {"1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Monitor ") + (c.Monitor ? c.Monitor : "unset") + ", event " +
                     std::to_string(c.Event));
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinter({"Laser"});
        AddJobs("Laser", {{"Report.txt"}});
        ClearInterfaceSettings();
        if (c.Monitor)
            WriteInterfaceSetting("Monitor", c.Monitor);
        Restart(HostOptions());
        OpenPanel();
        EnterPrinter("Laser");
        AddJobs("Laser", {{"Arrived later"}});
        Host().ClearRecords();

        EXPECT_EQ(Host().Plugin().ProcessEvent(Panel().Plugin(), c.Event, nullptr), 0);
        if (c.Refreshes) {
            EXPECT_EQ(PanelCommandsOf("ProcessEvent"), (std::vector<std::string>{"3", "5"}));
            EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Report.txt", "Arrived later"}));
        } else {
            EXPECT_TRUE(Host().PanelCommands().empty());
            EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Report.txt"}));
        }
        // A refresh never shows the reading title nor flushes the screen.
        EXPECT_THAT(Host().ShownTitles(), testing::Not(testing::Contains(TextOf(Host(), Msg::ReadingTitle))));
        EXPECT_EQ(Host().ScreenFlushes(), 0);
    }
}

// Inside a printer that was deleted, the first refresh reports it and the
// refreshes after it stay silent; a read the user asks for reports again,
// and once the printer is back the next loss is reported anew.
TEST_F(PanelPresentationTest, MonitorReportsAMissingPrinterOnce)
{
    WriteInterfaceSetting("Monitor", "1");
    ASSERT_TRUE(PlatformSpoolerReset());
    AddPrinter({"Laser"});
    Restart(HostOptions());
    OpenPanel();
    EnterPrinter("Laser");
    RemovePrinter("Laser");
    Host().ClearRecords();

    const std::string report = ReportTitle("PreparePrinter");
    for (int idle = 0; idle < 3; ++idle)
        EXPECT_EQ(Host().SendIdle(), 0);
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{report});

    EXPECT_EQ(Host().PressKey(HostKey::R, HostKey::Ctrl), 1);
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{report, report}));
    EXPECT_EQ(Host().SendIdle(), 0);
    EXPECT_EQ(BoxTitles().size(), 2u);

    AddPrinter({"Laser"});
    EXPECT_EQ(Host().SendIdle(), 0);
    RemovePrinter("Laser");
    EXPECT_EQ(Host().SendIdle(), 0);
    EXPECT_EQ(Host().SendIdle(), 0);
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{report, report, report}));
}

// An ordinary read redraws the panel with the reading title first and, on
// hosts with the screen-text service, flushes the screen.
TEST_F(PanelPresentationTest, OrdinaryReadShowsTheReadingTitle)
{
    struct Case
    {
        int32_t RecordSize;
        int32_t Flushes;
    };
    const Case cases[] = {{372, 1}, {332, 1}, {324, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordSize));
        HostOptions options;
        options.RecordSize = c.RecordSize;
        Restart(options);
        OpenPanel();
        Host().ClearRecords();
        Host().RefreshPanel();
        EXPECT_EQ(Host().ShownTitles(), std::vector<std::string>{TextOf(Host(), Msg::ReadingTitle)});
        EXPECT_EQ(Host().ScreenFlushes(), c.Flushes);
        EXPECT_EQ(Panel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));
    }
}

// The label of Alt+Shift+F4 shows at the job level only, from host 1.70
// on, where its key is taken.
TEST_F(PanelPresentationTest, MyJobsLabelShowsAtTheJobLevelOfAModernHost)
{
    struct Case
    {
        int32_t RecordSize;
        uint32_t Version;
        bool Shown;
    };
    const Case cases[] = {
        {372, HostVersionWord(1, 70, 1069), true},
        {364, HostVersionWord(1, 70, 0), true},
        {372, HostVersionWord(1, 69, 9999), false},
        {336, HostVersionWord(1, 70, 1069), false},
    };
    const std::optional<std::string> label = TextOf(Host(), Msg::MyJobsKeyLabel);
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordSize) + ", version " + std::to_string(c.Version));
        HostOptions options;
        options.RecordSize = c.RecordSize;
        options.Version = c.Version;
        Restart(options);
        OpenPanel();
        EXPECT_EQ(Panel().Info.KeyBar[5][3], std::nullopt);
        EnterPrinter("Laser");
        EXPECT_EQ(Panel().Info.KeyBar[5][3], c.Shown ? label : std::nullopt);
    }
}

// While only the user's jobs are listed the title says so, but the reading
// title in the middle of a read is shown as it is; the directory stays the
// printer's name throughout.
TEST_F(PanelPresentationTest, MyJobsTitleAroundThePrinterNameButNotAroundTheReadingTitle)
{
    OpenPanel();
    EnterPrinter("Laser");
    ASSERT_EQ(Host().PressKey(HostKey::F4, HostKey::Alt | HostKey::Shift), 1);
    const std::string title = MessageWithText(Msg::MyJobsTitle, "Laser");
    EXPECT_EQ(Panel().Info.PanelTitle, title);
    Host().ClearRecords();
    Host().RefreshPanel();
    EXPECT_EQ(Host().ShownTitles(), std::vector<std::string>{TextOf(Host(), Msg::ReadingTitle)});
    EXPECT_EQ(Panel().Info.PanelTitle, title);
    EXPECT_EQ(Panel().Info.CurDir, "Laser");
}

} // namespace
