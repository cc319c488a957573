// The copy of the host's startup record, the two host measures and the
// service wrappers, against the stand-in host's record (no plug-in loaded:
// the layer under test is linked into this program).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "ScriptedHost.h"

namespace {

// Each test here starts a ScriptedHost with a chosen record size and version, lets TakeHostInfo
// fill the global HostInfo from its startup record, and then calls the wrappers, which work from
// that copy. Results are checked on two sides: what the wrapper answers, and what the host counted
// or logged. HostInfo outlives each test, so a test has to take its own host's record before it
// calls a wrapper. The record size decides which services exist, and the version a host reports
// counts only if its record reaches the version entry.
HostOptions RecordOptions(int32_t size, uint32_t version = HostVersionWord(1, 70, 1069))
{
    HostOptions options;
    options.LoadPlugin = false;
    options.RecordSize = size;
    options.Version = version;
    return options;
}

TEST(TakeHostInfo, CopiesTheReportedSizeAtMost372BytesAndClearsTheRest)
{
    for (int32_t size : {324, 332, 336, 364, 372, 400}) {
        SCOPED_TRACE("record size " + std::to_string(size));
        ScriptedHost host(RecordOptions(size));
        std::memset(&HostInfo, 0x5A, sizeof(HostInfo));

        TakeHostInfo(&host.StartupRecord());

        const size_t copied = std::min<size_t>(size, sizeof(HostInfoRecord));
        const auto* record = reinterpret_cast<const unsigned char*>(&host.StartupRecord());
        const auto* copy = reinterpret_cast<const unsigned char*>(&HostInfo);
        EXPECT_EQ(std::memcmp(copy, record, copied), 0);
        for (size_t i = copied; i < sizeof(HostInfoRecord); ++i)
            ASSERT_EQ(copy[i], 0) << "byte " << i;
        EXPECT_EQ(HostInfo.StructSize, size);
    }
}

TEST(TakeHostInfo, ANullRecordOrASizeBelowOneLeavesEverythingEmpty)
{
    std::memset(&HostInfo, 0x5A, sizeof(HostInfo));
    TakeHostInfo(nullptr);
    EXPECT_EQ(HostInfo.StructSize, 0);
    EXPECT_EQ(HostInfo.LangString, nullptr);

    ScriptedHost host(RecordOptions(-8));
    TakeHostInfo(&host.StartupRecord());
    EXPECT_EQ(HostInfo.ShowMenu, nullptr);
    EXPECT_STREQ(LangString(Msg::OkButton), "");
    EXPECT_TRUE(host.Log().empty());
}

TEST(HostMeasures, FollowTheRecordSizeAndTheReportedVersion)
{
    struct Case
    {
        int32_t Size;
        uint32_t Reported;
        bool EmptyVersionEntry;
        uint32_t Version;
        uint32_t Level;
    };
    const uint32_t v1701069 = HostVersionWord(1, 70, 1069);
    const Case cases[] = {
        {324, v1701069, false, HostVersionWord(1, 50, 0), 324},
        {332, v1701069, false, HostVersionWord(1, 52, 0), 332},
        {336, v1701069, false, HostVersionWord(1, 60, 0), 336},
        {340, v1701069, false, HostVersionWord(1, 0, 0), 340},
        {364, v1701069, false, v1701069, 65536 + 326},
        {364, HostVersionWord(1, 66, 12), false, HostVersionWord(1, 66, 12), 65536 + 322},
        {364, v1701069, true, HostVersionWord(1, 66, 0), 65536},
        {372, HostVersionWord(1, 69, 3), false, HostVersionWord(1, 69, 3), 65861},
        {372, HostVersionWord(1, 70, 2000), false, HostVersionWord(1, 70, 2000), 65536 + 326},
        {400, HostVersionWord(1, 71, 5), false, HostVersionWord(1, 71, 5), 65536 + 327},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.Size) + ", reported " + std::to_string(c.Reported) +
                     (c.EmptyVersionEntry ? ", version entry empty" : ""));
        HostOptions options = RecordOptions(c.Size, c.Reported);
        if (c.EmptyVersionEntry)
            options.EmptyEntries.insert(ServiceOffset::AdvancedCommand);
        ScriptedHost host(options);
        TakeHostInfo(&host.StartupRecord());

        EXPECT_EQ(HostVersion(), c.Version);
        EXPECT_EQ(HostLevel(), c.Level);
        EXPECT_EQ(HostLevel() > HostLevelModern, c.Level > 65861);
        EXPECT_TRUE(host.Violations().empty());
    }
}

// A host may give the version as the answer of command 0, only in its out
// argument, or both: the measures are the same for all three.
TEST(HostMeasures, TakeTheVersionHoweverTheHostHandsItOver)
{
    const uint32_t v1701069 = HostVersionWord(1, 70, 1069);
    for (const VersionReport report : {VersionReport::ReturnAndOut, VersionReport::ReturnOnly, VersionReport::OutOnly}) {
        SCOPED_TRACE(static_cast<int>(report));
        HostOptions options = RecordOptions(372, v1701069);
        options.ReportsVersion = report;
        ScriptedHost host(options);
        TakeHostInfo(&host.StartupRecord());
        EXPECT_EQ(HostVersion(), v1701069);
        EXPECT_EQ(HostLevel(), 65536u + 326);
        EXPECT_GT(HostLevel(), HostLevelModern);
    }
}

TEST(HostMeasures, AskTheHostAfreshAtEveryCall)
{
    ScriptedHost host(RecordOptions(372));
    TakeHostInfo(&host.StartupRecord());
    EXPECT_EQ(HostLevel(), 65536u + 326);

    host.SetVersion(HostVersionWord(1, 71, 1));
    EXPECT_EQ(HostVersion(), HostVersionWord(1, 71, 1));
    EXPECT_EQ(HostLevel(), 65536u + 327);
    EXPECT_EQ(host.VersionQueries(), 3);
}

TEST(ServiceWrappers, ReachOnlyTheServicesTheRecordHolds)
{
    struct Case
    {
        int32_t Size;
        bool CodeTables;    // 324, 328; only from level 332
        bool Editor;        // 332
        bool Version;       // 344
        bool DialogEx;      // 352..360
        bool Viewer;        // 368
    };
    const Case cases[] = {
        {324, false, false, false, false, false}, {328, false, false, false, false, false},
        {332, true, false, false, false, false},
        {336, true, true, false, false, false},   {364, true, true, true, true, false},
        {372, true, true, true, true, true},      {400, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record size " + std::to_string(c.Size));
        ScriptedHost host(RecordOptions(c.Size));
        TakeHostInfo(&host.StartupRecord());

        CodeTableRecord table = {};
        EXPECT_EQ(HostCodeTableQuery(0, &table) >= 0, c.CodeTables);
        HostDetectCodeTable("text", 4);
        EXPECT_EQ(host.CodeTableQueries().size(), c.CodeTables ? 2u : 0u);
        HostFlushScreen();
        EXPECT_EQ(host.ScreenFlushes(), c.CodeTables ? 1 : 0);
        EditorState editor = {};
        HostEditorCommand(EditorGetInfo, &editor);
        EXPECT_EQ(host.EditorCommands().size(), c.Editor ? 1u : 0u);
        HostVersion();
        EXPECT_EQ(host.VersionQueries() > 0, c.Version);
        DialogItem item = {};
        if (c.DialogEx)
            host.AnswerDialog(DialogScript().Close(-1));
        EXPECT_EQ(HostRunDialogEx(74, 10, nullptr, &item, 1, nullptr), -1);
        EXPECT_EQ(host.Dialogs().size(), c.DialogEx ? 1u : 0u);
        EXPECT_EQ(HostHasViewer(), c.Viewer);
        EXPECT_EQ(HostViewerCommand(0, nullptr), 0);
        EXPECT_TRUE(host.Violations().empty()) << host.Violations().front();
    }
}

TEST(ServiceWrappers, NeverCallAnEmptyEntryAndAnswerItsFailureValue)
{
    HostOptions options = RecordOptions(372);
    for (size_t offset = offsetof(HostInfoRecord, ShowMenu); offset < sizeof(HostInfoRecord); offset += 4)
        options.EmptyEntries.insert(offset);
    ScriptedHost host(options);
    TakeHostInfo(&host.StartupRecord());

    const char* lines[] = {"title", "text", "OK"};
    MenuEntry entry = {};
    DialogItem item = {};
    CodeTableRecord table = {};
    PanelSnapshot snapshot = {};
    EXPECT_STREQ(LangString(Msg::OkButton), "");
    EXPECT_EQ(HostShowMessageBox(0, lines, 3, 1), -1);
    EXPECT_EQ(HostShowMenu(0, "title", nullptr, nullptr, nullptr, nullptr, &entry, 1), -1);
    EXPECT_EQ(HostRunDialog(74, 10, nullptr, &item, 1), -1);
    EXPECT_EQ(HostRunDialogEx(74, 10, nullptr, &item, 1, nullptr), -1);
    EXPECT_EQ(HostDialogSendMessage(nullptr, 1, 0, 0), 0);
    EXPECT_EQ(HostDialogDefaultHandler(nullptr, 1, 0, 0), 0);
    EXPECT_EQ(HostPanelCommand(ActivePanel, PanelGetSnapshot, &snapshot), 0);
    EXPECT_EQ(HostOpenViewer("file", "title"), 0);
    EXPECT_EQ(HostCodeTableQuery(0, &table), -1);
    EXPECT_EQ(HostDetectCodeTable("text", 4), -1);
    HostFlushScreen();
    EXPECT_EQ(HostEditorCommand(EditorGetInfo, nullptr), 0);
    EXPECT_EQ(HostViewerCommand(0, nullptr), 0);
    EXPECT_FALSE(HostHasViewer());
    EXPECT_EQ(HostVersion(), HostVersionWord(1, 0, 0));
    EXPECT_EQ(HostLevel(), 65536u);
    {
        ScreenSave screen;
    }
    EXPECT_TRUE(host.Log().empty()) << host.Log().front();
}

TEST(ServiceWrappers, PassTheModuleNumberAndCentreWhatTheyShow)
{
    ScriptedHost host(RecordOptions(372));
    TakeHostInfo(&host.StartupRecord());

    MenuEntry entries[2] = {};
    std::strcpy(entries[0].Text, "one");
    std::strcpy(entries[1].Text, "two");
    host.AnswerMenu(1);
    EXPECT_EQ(HostShowMenu(4, "title", "bottom", nullptr, nullptr, nullptr, entries, 2), 1);
    ASSERT_EQ(host.Menus().size(), 1u);
    const MenuRecord& menu = host.Menus()[0];
    EXPECT_EQ(menu.X, -1);
    EXPECT_EQ(menu.Y, -1);
    EXPECT_EQ(menu.MaxHeight, 0);
    EXPECT_EQ(menu.Flags, 4u);
    EXPECT_EQ(menu.Bottom, "bottom");
    EXPECT_FALSE(menu.HelpTopic.has_value());
    ASSERT_EQ(menu.Entries.size(), 2u);
    EXPECT_EQ(menu.Entries[1].Text, "two");

    const char* viewed = "missing-file";
    EXPECT_EQ(HostOpenViewer(viewed, "Title"), 0);
    ASSERT_EQ(host.Viewers().size(), 1u);
    EXPECT_EQ(host.Viewers()[0].X2, -1);
    EXPECT_EQ(host.Viewers()[0].Y2, -1);
    EXPECT_EQ(host.Viewers()[0].Flags, 1u);

    EXPECT_EQ(std::string(LangString(Msg::PluginTitle)), TextOf(host, Msg::PluginTitle));
    EXPECT_TRUE(host.Violations().empty());
}

TEST(ScreenSave, RestoresTheWholeScreenItSavedOnEveryWayOut)
{
    ScriptedHost host(RecordOptions(372));
    TakeHostInfo(&host.StartupRecord());
    try {
        ScreenSave screen;
        EXPECT_EQ(host.UnrestoredScreens(), 1);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(host.ScreenSaves(), 1);
    EXPECT_EQ(host.UnrestoredScreens(), 0);
    EXPECT_EQ(host.Log().front(), "SaveScreenArea 0 0 -1 -1");
    EXPECT_TRUE(host.Violations().empty());
}

} // namespace
