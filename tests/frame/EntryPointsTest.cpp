// The exports of the real plug-in library, loaded afresh for every test by
// the stand-in host: start-up on hosts of every record size, registration,
// opening and closing, and what reaches the user when something fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LanguageMessages.h"
#include "MessageText.h"
#include "PlatformControl.h"
#include "PluginFixture.h"

namespace {

const char* const InterfaceKey = "Software\\Orvel\\Plugins\\Quillet\\INTERFACE";

// Writes one interface setting as the settings store keeps it.
void WriteInterfaceSetting(const char* name, const char* value)
{
    HKEY key = nullptr;
    // Opens the key if it already exists, so several settings can be written one after another. A
    // failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, InterfaceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length leaves out the terminating zero, so "1" is stored as a single byte.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value)));
    RegCloseKey(key);
}

void ClearInterfaceSettings()
{
    // The result is ignored, because a test that wrote no setting may have no key to delete.
    RegDeleteKeyA(HKEY_CURRENT_USER, InterfaceKey);
}

// The text with each "%s" replaced by the next argument.
std::string Fill(std::string text, const std::vector<std::string>& arguments)
{
    size_t at = 0;
    for (const std::string& argument : arguments) {
        // Searching from "at", which stands behind the last insertion, keeps a "%s" inside an
        // argument from being filled itself: "%s in %s" with "a%s" and "b" gives "a%s in b".
        at = text.find("%s", at);
        // Surplus arguments are dropped here; surplus "%s" marks stay in the text.
        if (at == std::string::npos)
            break;
        text.replace(at, 2, argument);
        at += argument.size();
    }
    return text;
}

// The default version lets a caller vary the record size alone.
HostOptions HostWith(int32_t recordSize, uint32_t version = HostVersionWord(1, 70, 1069))
{
    HostOptions options;
    options.RecordSize = recordSize;
    options.Version = version;
    return options;
}

class EntryPointsTest : public PluginTest
{
protected:
    void TearDown() override
    {
        // The fixture finishes with the plug-in first, and only then are its settings removed.
        PluginTest::TearDown();
        ClearInterfaceSettings();
        // Switches off an allocation failure that a test armed but left before disarming.
        PlatformFailHeapAllocation(0);
    }

    // A registration record whose every field shows whether it was written.
    static HostRegistration Poisoned()
    {
        HostRegistration registration;
        // A nonzero filler tells a field the plug-in set to 0 from one it never wrote.
        std::memset(&registration, 0xEE, sizeof(registration));
        return registration;
    }

    // Keeps the order and repetitions of the recorded commands, so one vector comparison checks
    // which were sent, how often and in what sequence.
    std::vector<int32_t> PanelCommandCodes()
    {
        std::vector<int32_t> codes;
        for (const PanelCommandRecord& command : Host().PanelCommands())
            codes.push_back(command.Command);
        return codes;
    }
};

// What a 32-bit field left alone by the plug-in reads after Poisoned; it must change together with
// the filler byte there. Signed fields are cast to uint32_t before they are compared with it.
constexpr uint32_t Untouched = 0xEEEEEEEE;
// The first letter sits in the lowest byte, which makes the value 0x74656C51.
constexpr uint32_t SystemIdentifier = 'Q' | ('l' << 8) | ('e' << 16) | (static_cast<uint32_t>('t') << 24);

TEST_F(EntryPointsTest, EachHostLoadsItsOwnCopyOfTheLibrary)
{
    // Taken by value, so it stays usable after Restart.
    const std::string path = Host().Options().PluginPath;
    EXPECT_TRUE(PluginLibrary::IsLoaded(path));
    Restart(HostOptions());
    EXPECT_TRUE(PluginLibrary::IsLoaded(path));
    // Restart and the fixture's end check that every copy went away.
}

TEST_F(EntryPointsTest, RegistrationWritesTheSystemIdentifierOnlyOnHostsFrom170)
{
    struct Case
    {
        int32_t RecordSize;
        uint32_t Version;
        bool Identifier;
    };
    // The identifier needs both a record of at least 364 bytes and version 1.70. Record 336 fails
    // on 1.70, record 364 fails on 1.66, and build 2000 does not make up for minor version 69,
    // while build 0 of 1.70 is enough.
    const Case cases[] = {
        {324, HostVersionWord(1, 70, 1069), false},  {336, HostVersionWord(1, 70, 1069), false},
        {364, HostVersionWord(1, 66, 900), false},   {364, HostVersionWord(1, 70, 1069), true},
        {372, HostVersionWord(1, 69, 2000), false},  {372, HostVersionWord(1, 70, 0), true},
        {400, HostVersionWord(1, 75, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordSize) + " bytes, version word " + std::to_string(c.Version));
        Restart(HostWith(c.RecordSize, c.Version));

        const HostRegistration registration = Host().PluginInfo(Poisoned());

        // On the other hosts the filler must survive: writing even a zero there would fail the
        // test.
        EXPECT_EQ(registration.SysId, c.Identifier ? SystemIdentifier : Untouched);
        EXPECT_EQ(registration.StructSize, 44);
        EXPECT_EQ(registration.Flags, 12u);
        ASSERT_NE(registration.PluginMenuStrings, nullptr);
        EXPECT_EQ(std::string(registration.PluginMenuStrings[0]), TextOf(Host(), Msg::PluginTitle));
    }
}

TEST_F(EntryPointsTest, RegistrationOffersOneEntryInEachMenuAndThePrnPrefix)
{
    const HostRegistration registration = Host().PluginInfo(Poisoned());

    EXPECT_EQ(registration.PluginMenuStringsNumber, 1);
    EXPECT_EQ(registration.PluginConfigStringsNumber, 1);
    // These compare addresses, not texts: the three menus share one array of strings.
    EXPECT_EQ(registration.PluginConfigStrings, registration.PluginMenuStrings);
    EXPECT_EQ(registration.DisksMenuStrings, registration.PluginMenuStrings);
    EXPECT_STREQ(registration.CommandPrefix, "prn");
    EXPECT_EQ(static_cast<uint32_t>(registration.DisksMenuStringsNumber), Untouched)
        << "without the setting the disks-menu count is not written";
    // The number array is supplied even though the count was left unwritten; its first element is
    // 0 until a setting changes it.
    ASSERT_NE(registration.DisksMenuNumbers, nullptr);
    EXPECT_EQ(registration.DisksMenuNumbers[0], 0);

    // The arrays outlive the call: the host reads them later.
    const HostRegistration again = Host().PluginInfo();
    EXPECT_EQ(again.PluginMenuStrings, registration.PluginMenuStrings);
    EXPECT_EQ(std::string(registration.PluginMenuStrings[0]), TextOf(Host(), Msg::PluginTitle));
}

TEST_F(EntryPointsTest, TheDisksMenuEntryFollowsTheInterfaceSettings)
{
    WriteInterfaceSetting("Add to disks menu", "1");
    WriteInterfaceSetting("Disks menu number", "5");
    // The settings were written after the fixture had started its host, so a new start is needed
    // for them to count.
    Restart(HostOptions());

    const HostRegistration registration = Host().PluginInfo(Poisoned());

    EXPECT_EQ(registration.DisksMenuStringsNumber, 1);
    ASSERT_NE(registration.DisksMenuNumbers, nullptr);
    EXPECT_EQ(registration.DisksMenuNumbers[0], 5);
    EXPECT_EQ(std::string(registration.DisksMenuStrings[0]), TextOf(Host(), Msg::PluginTitle));
}

TEST_F(EntryPointsTest, TheSettingsAreReadUnderTheHostsRootKey)
{
    WriteInterfaceSetting("Add to disks menu", "1");
    HostOptions options;
    // The "1" lies under InterfaceKey while this host names another root, so the plug-in must not
    // find it and leaves the count unwritten.
    options.RootKey = "Software\\Elsewhere";
    Restart(options);
    EXPECT_EQ(static_cast<uint32_t>(Host().PluginInfo(Poisoned()).DisksMenuStringsNumber), Untouched);
}

TEST_F(EntryPointsTest, ThePluginsMenuOpensThePanelOrNothingWhenCancelled)
{
    // Choice 0 is the panel entry and -1 stands for a cancelled menu.
    Host().AnswerMenu(0);
    const HANDLE panel = Host().OpenPlugin(1);
    ASSERT_NE(panel, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Host().ActivePanel().IsPlugin());
    EXPECT_EQ(Host().Menus().at(0).Title, TextOf(Host(), Msg::PluginsMenuTitle));
    Host().ClosePluginPanel();

    Host().ClearRecords();
    Host().AnswerMenu(-1);
    EXPECT_EQ(Host().OpenPlugin(1), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Host().ActivePanel().IsPlugin());
    EXPECT_TRUE(Host().MessageBoxes().empty());
    // The snapshot is taken before the menu is answered; after a cancel no redraw follows.
    EXPECT_EQ(PanelCommandCodes(), std::vector<int32_t>{PanelGetSnapshot});
}

TEST_F(EntryPointsTest, TheBarePrefixOpensThePanelAtThePrinterLevel)
{
    const HANDLE panel = Host().OpenFromCommandLine("");
    ASSERT_NE(panel, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Host().Menus().empty());
    EXPECT_EQ(Host().ActivePanel().Info.CurDir, TextOf(Host(), Msg::PluginTitle));
    EXPECT_EQ(Host().ActivePanel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));
    EXPECT_EQ(Host().ActivePanel().Info.Format, "prn");
}

TEST_F(EntryPointsTest, CommandLinePrintsOnAnEmptyPanelOpenNothing)
{
    // With this setting on, a successful print would open a panel, so the invalid handle below
    // comes from the empty print and not from the setting being off.
    WriteInterfaceSetting("Open after cmd print", "1");
    Restart(HostOptions());
    for (const char* text : {"sel:", "SEL:", "cur:", "Current:"}) {
        SCOPED_TRACE(text);
        Host().ClearRecords();
        EXPECT_EQ(Host().OpenFromCommandLine(text), INVALID_HANDLE_VALUE);
        // Both panels are redrawn even though there was nothing to print.
        EXPECT_EQ(PanelCommandCodes(), (std::vector<int32_t>{PanelGetSnapshot, PanelRedraw, PanelRedrawOther}));
        EXPECT_TRUE(Host().MessageBoxes().empty());
    }
}

TEST_F(EntryPointsTest, ARequestFromAPluginPanelIsRefusedWithAWarning)
{
    // Makes the active panel a plug-in panel, which is the condition for the refusal.
    ASSERT_NE(Host().OpenFromCommandLine(""), INVALID_HANDLE_VALUE);
    Host().ClearRecords();
    Host().AnswerMessageBox(0);

    EXPECT_EQ(Host().OpenPlugin(7), INVALID_HANDLE_VALUE);

    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = Host().MessageBoxes()[0];
    EXPECT_EQ(box.Flags, 1u);
    // Title, text and button arrive as one list; the button count of 1 marks the last line as a
    // button.
    EXPECT_EQ(box.Lines, (std::vector<std::string>{TextOf(Host(), Msg::StartRefusedTitle),
                                                   TextOf(Host(), Msg::StartRefusedText),
                                                   TextOf(Host(), Msg::OkButton)}));
    EXPECT_EQ(box.ButtonCount, 1);
    EXPECT_TRUE(Host().ActivePanel().IsPlugin()) << "the plug-in panel stays as it was";
}

TEST_F(EntryPointsTest, ClosingGivesThePanelTheViewModeItHadBefore)
{
    WriteInterfaceSetting("View mode", "4");
    Restart(HostOptions());
    // Three different modes tell the sources apart: 3 is the mode before opening, 4 comes from the
    // setting and 1 is the user's later choice. It is set after Restart so that it belongs to the
    // new host's panel.
    Host().ActivePanel().SetViewMode(3);

    const HANDLE panel = Host().OpenFromCommandLine("");
    ASSERT_NE(panel, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Host().ActivePanel().ViewMode(), 4) << "the first description applies the setting";
    Host().ActivePanel().SetViewMode(1);
    Host().RefreshPanel();
    EXPECT_EQ(Host().ActivePanel().ViewMode(), 1) << "later descriptions leave the user's choice";

    Host().ClosePluginPanel();

    EXPECT_EQ(Host().ActivePanel().ViewMode(), 3);
    // Restoring the mode must be the last command, and it is addressed to the plug-in panel's own
    // handle.
    const PanelCommandRecord& last = Host().PanelCommands().back();
    EXPECT_EQ(last.Command, PanelSetViewMode);
    EXPECT_EQ(last.Panel, panel);
}

TEST_F(EntryPointsTest, AFailureInsideOpenPluginIsReportedAndOpensNothing)
{
    Host().AnswerMessageBox(0);
    // Arms a failure of the next heap allocation, which then happens inside OpenPlugin.
    PlatformFailHeapAllocation(1);

    EXPECT_EQ(Host().OpenFromCommandLine(""), INVALID_HANDLE_VALUE);

    // Disarmed before the results are examined.
    PlatformFailHeapAllocation(0);
    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = Host().MessageBoxes()[0];
    EXPECT_EQ(box.Flags, 1u);
    // The title names the exception class and the entry point. Code 8 in the text below is the
    // Win32 error for insufficient memory.
    EXPECT_EQ(box.Title(), Fill(TextOf(Host(), Msg::ExceptionReportTitle), {"SystemError", "OpenPlugin"}));
    ASSERT_EQ(box.Text().size(), 2u);
    EXPECT_EQ(box.Text()[0], "Win32 Error.  Code: 8.");
    EXPECT_EQ(box.Buttons(), std::vector<std::string>{TextOf(Host(), Msg::OkButton)});
    EXPECT_FALSE(Host().ActivePanel().IsPlugin());
}

TEST_F(EntryPointsTest, EveryRecordSizeStartsAndOpensWithoutReachingBeyondTheRecord)
{
    for (int32_t size : {324, 332, 336, 364, 372, 400}) {
        SCOPED_TRACE("record size " + std::to_string(size));
        Restart(HostWith(size));
        Host().PluginInfo();
        ASSERT_NE(Host().OpenFromCommandLine(""), INVALID_HANDLE_VALUE);
        // Entering an item and idling take the plug-in past opening, so more of its uses of the
        // host record are covered at each size.
        Host().PressKey(HostKey::Enter);
        Host().SendIdle();
        EXPECT_TRUE(Host().Violations().empty()) << JoinLines(Host().Violations());
    }
}

} // namespace
