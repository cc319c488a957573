// Connecting network printers through Alt+Shift+F7: the scan of nested
// containers with its progress messages, Esc typed ahead or during the
// scan, the list kept for later calls and scanned again with Ctrl+R, the
// connection to the share chosen, and its refusal.
#include "AdminFixture.h"

namespace {

const std::vector<NetworkNodeSpec> OfficeNetwork = {
    {-1, true, 0, "Net"},
    {0, true, 0, "Domain"},
    {1, true, 0, "\\\\S1"},
    {2, false, RESOURCETYPE_PRINT, "\\\\S1\\P1"},
    {2, false, RESOURCETYPE_DISK, "\\\\S1\\Disk"},
    {2, false, RESOURCETYPE_PRINT, "\\\\S1\\P2"},
    {1, true, 0, "\\\\S2"},
    {6, false, RESOURCETYPE_PRINT, "\\\\S2\\P3"},
};

class NetworkPrintersTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        SetNetwork(OfficeNetwork);
        OpenPanel();
        Host().ClearRecords();
    }

    int32_t PressAltShiftF7() { return Host().PressKey(HostKey::F7, HostKey::Alt | HostKey::Shift); }

    std::vector<std::string> MenuTexts(size_t menu)
    {
        std::vector<std::string> texts;
        for (const MenuEntryRecord& entry : Host().Menus().at(menu).Entries)
            texts.push_back(entry.Text);
        return texts;
    }

    // The container paths the progress messages named, in order.
    std::vector<std::string> ScannedPaths()
    {
        std::vector<std::string> paths;
        for (const auto& lines : Notices()) {
            EXPECT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0], Text(Msg::PluginTitle));
            EXPECT_EQ(lines[1], Text(Msg::SearchingNetworkText));
            paths.push_back(lines.size() == 3 ? lines[2] : std::string());
        }
        return paths;
    }
};

TEST_F(NetworkPrintersTest, ScanDescendsIntoEveryContainerAndConnectsTheChosenShare)
{
    Host().AnswerMenu(1);
    EXPECT_EQ(PressAltShiftF7(), 1);

    EXPECT_EQ(ScannedPaths(), (std::vector<std::string>{"", "Net", "Net:Domain", "Net:Domain:\\\\S1",
                                                        "Net:Domain:\\\\S2"}));
    EXPECT_EQ(Host().ScreenSaves(), 5);
    ASSERT_EQ(Host().Menus().size(), 1u);
    const MenuRecord& menu = Host().Menus()[0];
    EXPECT_EQ(menu.Title, Text(Msg::NetworkPrintersTitle));
    EXPECT_EQ(menu.Bottom, Text(Msg::NetworkMenuBottom));
    EXPECT_EQ(menu.Flags, 0u);
    EXPECT_EQ(menu.BreakKeys, std::vector<int32_t>{0x00010052});
    EXPECT_TRUE(menu.HasBreakCode);
    EXPECT_EQ(MenuTexts(0), (std::vector<std::string>{"\\\\S1\\P1", "\\\\S1\\P2", "\\\\S2\\P3"}));
    EXPECT_TRUE(menu.SelectedEntries().empty());

    EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{"\\\\S1\\P2"});
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (std::vector<std::string>{"1", "3", "5@0,0"}));
    EXPECT_GE(IndexOf("\\\\S1\\P2"), 1);
    AcceptKeptNetworkList();
}

// A second call opens the menu at once on what the first found; Ctrl+R
// empties it and scans from the top, finding what was added meanwhile.
TEST_F(NetworkPrintersTest, ListIsKeptUntilCtrlRScansAgain)
{
    Host().AnswerMenu(-1);
    EXPECT_EQ(PressAltShiftF7(), 1);
    EXPECT_EQ(Notices().size(), 5u);
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), std::vector<std::string>{"1"});

    std::vector<NetworkNodeSpec> grown = OfficeNetwork;
    grown.push_back({6, false, RESOURCETYPE_PRINT, "\\\\S2\\P4"});
    SetNetwork(grown);
    Host().ClearRecords();
    Host().AnswerMenu(-1, 0);   // Ctrl+R
    Host().AnswerMenu(3);
    EXPECT_EQ(PressAltShiftF7(), 1);

    ASSERT_EQ(Host().Menus().size(), 2u);
    EXPECT_EQ(MenuTexts(0), (std::vector<std::string>{"\\\\S1\\P1", "\\\\S1\\P2", "\\\\S2\\P3"}));
    EXPECT_EQ(MenuTexts(1), (std::vector<std::string>{"\\\\S1\\P1", "\\\\S1\\P2", "\\\\S2\\P3", "\\\\S2\\P4"}));
    // Only the rescan showed progress.
    EXPECT_EQ(Notices().size(), 5u);
    EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{"\\\\S2\\P4"});
    AcceptKeptNetworkList();
}

// Esc during the scan stops it at the next level: the shares found so far
// are offered, the keys typed before Esc go with it, those after it stay,
// and every progress message is taken off the screen.
TEST_F(NetworkPrintersTest, EscDuringTheScanKeepsWhatWasFound)
{
    Host().TypeWhenShown("\\\\S2", {'A', 27, 'B'});
    Host().AnswerMenu(-1);
    EXPECT_EQ(PressAltShiftF7(), 1);

    EXPECT_EQ(ScannedPaths(), (std::vector<std::string>{"", "Net", "Net:Domain", "Net:Domain:\\\\S1",
                                                        "Net:Domain:\\\\S2"}));
    EXPECT_EQ(MenuTexts(0), (std::vector<std::string>{"\\\\S1\\P1", "\\\\S1\\P2"}));
    EXPECT_EQ(WaitingKeys(), std::vector<WORD>{'B'});
    EXPECT_EQ(Host().UnrestoredScreens(), 0);
    EXPECT_TRUE(SpoolerPrinters().empty());
    AcceptKeptNetworkList();
}

// Esc typed before the key stops the scan before its first message: nothing
// found is a warning, and the next call scans again.
TEST_F(NetworkPrintersTest, EscTypedAheadFindsNothing)
{
    TypeKeys({'X', 27});
    EXPECT_EQ(PressAltShiftF7(), 1);
    EXPECT_TRUE(Notices().empty());
    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const MessageBoxRecord& warning = Host().MessageBoxes()[0];
    EXPECT_EQ(warning.Flags, 1u);
    EXPECT_EQ(warning.Lines, (std::vector<std::string>{Text(Msg::PluginTitle), Text(Msg::NoNetworkPrinterText), Text(Msg::OkButton)}));
    EXPECT_TRUE(Host().Menus().empty());
    EXPECT_TRUE(WaitingKeys().empty());

    Host().ClearRecords();
    Host().AnswerMenu(-1);
    EXPECT_EQ(PressAltShiftF7(), 1);
    EXPECT_EQ(Notices().size(), 5u);
    AcceptKeptNetworkList();
}

// A share that went away after the scan is still offered; connecting to it
// is refused and reported.
TEST_F(NetworkPrintersTest, RefusedConnectionIsReported)
{
    Host().AnswerMenu(-1);
    EXPECT_EQ(PressAltShiftF7(), 1);
    SetNetwork({{-1, true, 0, "\\\\S1"}});
    Host().ClearRecords();
    Host().AnswerMenu(0);
    EXPECT_EQ(PressAltShiftF7(), 1);
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{ReportTitle("AddPrinterConnection")});
    EXPECT_TRUE(SpoolerPrinters().empty());
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), std::vector<std::string>{"1"});
    AcceptKeptNetworkList();
}

// A remote name longer than a menu text is cut in the menu, and the
// connection is made to the whole name.
TEST_F(NetworkPrintersTest, LongShareNameIsCutInTheMenuOnly)
{
    const std::string longName = "\\\\S1\\" + std::string(140, 'L');
    SetNetwork({{-1, true, 0, "\\\\S1"}, {0, false, RESOURCETYPE_PRINT, longName}});
    Host().AnswerMenu(0);
    EXPECT_EQ(PressAltShiftF7(), 1);
    EXPECT_EQ(MenuTexts(0), std::vector<std::string>{longName.substr(0, 127)});
    EXPECT_EQ(SpoolerPrinters(), std::vector<std::string>{longName});
    AcceptKeptNetworkList();
}

// Without a network the scan finds nothing and keeps nothing.
TEST_F(NetworkPrintersTest, NoNetworkFindsNothing)
{
    PlatformSetNetwork(nullptr, 0);
    EXPECT_EQ(PressAltShiftF7(), 1);
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(BoxTitles().back(), Text(Msg::PluginTitle));
    EXPECT_TRUE(Host().Menus().empty());
}

} // namespace
