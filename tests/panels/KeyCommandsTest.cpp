// The panel's key table: which keys the plug-in takes at which level, what
// each does to the spooler, how the panel is refreshed afterwards, and the
// confirmation before purging or cancelling.
#include <set>
#include <tuple>

#include "KeyTable.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PackedValue.h"
#include "PanelFixture.h"

namespace {

using Lines = std::vector<std::string>;

class KeyCommandsTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        for (const char* printer : {"Alpha", "Beta", "Gamma"})
            ClearPrinterSettings(printer);
        FillSpooler();
    }

    // Three printers with one or three jobs each.
    static void FillSpooler()
    {
        AddPrinters({"Alpha", "Beta", "Gamma"});
        AddJobs("Alpha", {{"Own one"}, {"Own two"}, {"Guest job", "guest"}});
        AddJobs("Beta", {{"Beta job"}});
        AddJobs("Gamma", {{"Gamma job"}});
    }

    // Opens the panel at the level, cursor on the named item.
    void GoTo(bool jobLevel, const std::string& current)
    {
        Host().CloseAllPanels();
        OpenPanel();
        if (jobLevel)
            EnterPrinter("Alpha");
        const int32_t index = IndexOf(current);
        ASSERT_GE(index, 0) << current;
        Panel().SetCurrent(index);
        Host().ClearRecords();
    }

    void Mark(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            const int32_t index = IndexOf(name);
            ASSERT_GT(index, 0) << name;
            Panel().Select(index);
        }
    }

    // Whether the printer is paused (printers with jobs also print, so
    // only the paused bit is the commands' to set).
    static bool IsPaused(const std::string& printer)
    {
        const auto state = PrinterState(printer);
        EXPECT_TRUE(state) << printer;
        return state && (state->Status & PRINTER_STATUS_PAUSED);
    }

    static DWORD JobCount(const std::string& printer)
    {
        const auto state = PrinterState(printer);
        return state ? state->cJobs : 0xFFFFFFFFu;
    }

    static std::optional<QueuedJob> Job(const std::string& printer, const std::string& document)
    {
        for (const QueuedJob& job : Queue(printer))
            if (job.Document == document)
                return job;
        return std::nullopt;
    }
};

// What the table must be for the routing to mean anything: no key in one
// control state is routed twice at a level (the first row would hide the
// second), every row does something, and a key behind a gate shows its
// label behind the same gate.
TEST(KeyTableRows, RouteEachKeyOnceAtEachLevelAndGateTheirLabelsAlike)
{
    std::set<std::tuple<int32_t, uint32_t, bool>> routed;   // key, control state, job level
    for (const KeyRow& row : KeyTable) {
        SCOPED_TRACE("key " + std::to_string(row.Key) + ", control state " + std::to_string(row.ControlState));
        EXPECT_NE(row.Action, KeyAction::None);
        for (const bool jobLevel : {false, true}) {
            const bool atLevel = row.Level == KeyLevel::Both || (row.Level == KeyLevel::Job) == jobLevel;
            if (atLevel) {
                EXPECT_TRUE(routed.insert({row.Key, row.ControlState, jobLevel}).second)
                    << "routed twice at the " << (jobLevel ? "job" : "printer") << " level";
            }
        }
        if (row.Label.Shown) {
            EXPECT_EQ(row.Label.Condition, row.Condition);
        }
    }
}

// Every key of the table at each level, and keys next to them that the
// table does not hold: what ProcessKey answers and how it refreshes.
TEST_F(KeyCommandsTest, KeyTableRoutesKeysByLevelAndControlState)
{
    constexpr uint32_t None = 0, Ctrl = HostKey::Ctrl, Alt = HostKey::Alt, Shift = HostKey::Shift;
    const Lines updateRedraw = {"1", "3", "5"};
    const Lines updateRedrawTop = {"1", "3", "5@0,0"};
    const Lines snapshotOnly = {"1"};
    struct Case
    {
        const char* Name;
        bool JobLevel;
        const char* Current;
        int32_t Key;
        uint32_t Control;
        int32_t Answer;      // the confirmation's button; -2: no box expected
        int32_t Result;
        Lines Commands;
        size_t Viewers;
        bool CancelDialog = false;   // a dialog opens and is left with Esc
        size_t Boxes = SIZE_MAX;     // SIZE_MAX: one box when answered, else none
    };
    const Case cases[] = {
        {"F3 on a printer", false, "Alpha", HostKey::F3, None, -2, 1, snapshotOnly, 1},
        {"F3 on ..", false, "..", HostKey::F3, None, -2, 1, snapshotOnly, 0},
        {"Ctrl+R", false, "Alpha", HostKey::R, Ctrl, -2, 1, updateRedraw, 0},
        {"F5", false, "Alpha", HostKey::F5, None, -2, 1, updateRedraw, 0},
        {"F6", false, "Alpha", HostKey::F6, None, -2, 1, updateRedraw, 0},
        {"F7 at the printer level", false, "Alpha", HostKey::F7, None, -2, 0, snapshotOnly, 0},
        {"F8 confirmed", false, "Alpha", HostKey::F8, None, 0, 1, updateRedraw, 0},
        {"F8 declined", false, "Alpha", HostKey::F8, None, 1, 1, snapshotOnly, 0},
        {"Enter on a printer", false, "Alpha", HostKey::Enter, None, -2, 1, updateRedrawTop, 0},
        {"Enter on ..", false, "..", HostKey::Enter, None, -2, 0, snapshotOnly, 0},
        {"Shift+F7, dialog left", false, "Alpha", HostKey::F7, Shift, -2, 1, snapshotOnly, 0, true},
        {"Shift+F8 declined", false, "Alpha", HostKey::F8, Shift, 1, 1, snapshotOnly, 0},
        // No network: the scan's notice, then the warning that none was found.
        {"Alt+Shift+F7", false, "Alpha", HostKey::F7, Alt | Shift, -2, 1, snapshotOnly, 0, false, 2},
        {"Ctrl+Shift+F8", false, "Alpha", HostKey::F8, Ctrl | Shift, -2, 0, snapshotOnly, 0},
        {"Ctrl+F8", false, "Alpha", HostKey::F8, Ctrl, -2, 0, snapshotOnly, 0},
        {"Alt+Shift+F8 on a printer", false, "Alpha", HostKey::F8, Alt | Shift, -2, 1, updateRedraw, 0},
        {"Alt+Shift+F8 on ..", false, "..", HostKey::F8, Alt | Shift, -2, 1, snapshotOnly, 0},
        {"Alt+F5", false, "Alpha", HostKey::F5, Alt, -2, 0, snapshotOnly, 0},
        {"Shift+F6", false, "Alpha", HostKey::F6, Shift, -2, 0, snapshotOnly, 0},
        {"Shift+F3", false, "Alpha", HostKey::F3, Shift, -2, 0, snapshotOnly, 0},
        {"R alone", false, "Alpha", HostKey::R, None, -2, 0, snapshotOnly, 0},
        {"Ctrl+Alt+R", false, "Alpha", HostKey::R, Ctrl | Alt, -2, 0, snapshotOnly, 0},
        {"Shift+Enter", false, "Alpha", HostKey::Enter, Shift, -2, 0, snapshotOnly, 0},
        {"F1", false, "Alpha", HostKey::F1, None, -2, 0, snapshotOnly, 0},

        {"F3 on a job", true, "Own one", HostKey::F3, None, -2, 1, snapshotOnly, 1},
        {"F3 on .. of a queue", true, "..", HostKey::F3, None, -2, 1, snapshotOnly, 0},
        {"Ctrl+R in a queue", true, "Own one", HostKey::R, Ctrl, -2, 1, updateRedraw, 0},
        {"F5 on a job", true, "Own one", HostKey::F5, None, -2, 1, updateRedraw, 0},
        {"F6 on a job", true, "Own one", HostKey::F6, None, -2, 1, updateRedraw, 0},
        {"F7 on a job", true, "Own one", HostKey::F7, None, -2, 1, updateRedraw, 0},
        {"F8 on a job confirmed", true, "Own one", HostKey::F8, None, 0, 1, updateRedraw, 0},
        {"F8 on a job, Esc", true, "Own one", HostKey::F8, None, -1, 1, snapshotOnly, 0},
        {"Enter on a job", true, "Own one", HostKey::Enter, None, -2, 0, snapshotOnly, 0},
        {"Enter on .. of a queue", true, "..", HostKey::Enter, None, -2, 0, snapshotOnly, 0},
        {"Shift+F7 in a queue", true, "Own one", HostKey::F7, Shift, -2, 0, snapshotOnly, 0},
        {"Shift+F8 in a queue", true, "Own one", HostKey::F8, Shift, -2, 0, snapshotOnly, 0},
        {"Alt+Shift+F7 in a queue", true, "Own one", HostKey::F7, Alt | Shift, -2, 0, snapshotOnly, 0},
        {"Ctrl+Shift+F8 in a queue", true, "Own one", HostKey::F8, Ctrl | Shift, -2, 0, snapshotOnly, 0},
        {"Ctrl+F7 in a queue", true, "Own one", HostKey::F7, Ctrl, -2, 0, snapshotOnly, 0},
        {"Alt+Shift+F4 in a queue", true, "Own one", HostKey::F4, Alt | Shift, -2, 1, updateRedrawTop, 0},
        {"Alt+Shift+F4 at the printer level", false, "Alpha", HostKey::F4, Alt | Shift, -2, 0, snapshotOnly, 0},
        {"Alt+Shift+F8 in a queue", true, "Own one", HostKey::F8, Alt | Shift, -2, 1, updateRedrawTop, 0},
        {"Alt+F4 in a queue", true, "Own one", HostKey::F4, Alt, -2, 0, snapshotOnly, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(PlatformSpoolerReset());
        ClearPrinterSettings("Alpha");
        FillSpooler();
        GoTo(c.JobLevel, c.Current);
        if (c.Answer != -2)
            Host().AnswerMessageBox(c.Answer);
        if (c.CancelDialog)
            Host().AnswerDialog(DialogScript());

        EXPECT_EQ(Host().PressKey(c.Key, c.Control), c.Result);
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), c.Commands);
        EXPECT_EQ(Host().Viewers().size(), c.Viewers);
        const size_t boxes = c.Boxes != SIZE_MAX ? c.Boxes : c.Answer == -2 ? 0u : 1u;
        EXPECT_EQ(Host().MessageBoxes().size(), boxes);
        EXPECT_EQ(Host().Dialogs().size(), c.CancelDialog ? 1u : 0u);
    }
}

// Shift+F7, Shift+F8 and Alt+Shift+F7 need host 1.70; Alt+Shift+F7 also
// needs the Windows NT family. Enter needs neither.
TEST_F(KeyCommandsTest, AdministrationKeysNeedAModernHost)
{
    struct Case
    {
        int32_t RecordSize;
        uint32_t Version;
        DWORD Platform;
        int32_t ShiftF7, ShiftF8, AltShiftF7, Enter;
    };
    const Case cases[] = {
        {372, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_NT, 1, 1, 1, 1},
        {372, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_WINDOWS, 1, 1, 0, 1},
        {372, HostVersionWord(1, 69, 1069), VER_PLATFORM_WIN32_NT, 0, 0, 0, 1},
        {336, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_NT, 0, 0, 0, 1},
        {324, HostVersionWord(1, 70, 1069), VER_PLATFORM_WIN32_NT, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordSize) + ", version " + std::to_string(c.Version) +
                     ", platform " + std::to_string(c.Platform));
        HostOptions options;
        options.RecordSize = c.RecordSize;
        options.Version = c.Version;
        PlatformSetPlatformId(c.Platform);
        Restart(options);
        GoTo(false, "Alpha");
        // A key that is taken opens its prompt, which the user leaves: the
        // dialog with Esc, the question with its second button; the scan
        // of a machine without a network finds nothing.
        if (c.ShiftF7)
            Host().AnswerDialog(DialogScript());
        if (c.ShiftF8)
            Host().AnswerMessageBox(1);
        EXPECT_EQ(Host().PressKey(HostKey::F7, HostKey::Shift), c.ShiftF7);
        EXPECT_EQ(Host().PressKey(HostKey::F8, HostKey::Shift), c.ShiftF8);
        EXPECT_EQ(Host().PressKey(HostKey::F7, HostKey::Alt | HostKey::Shift), c.AltShiftF7);
        // Nothing was added, removed or connected: no refresh.
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "1", "1"}));
        EXPECT_EQ(Host().Dialogs().size(), c.ShiftF7 ? 1u : 0u);
        EXPECT_EQ(Host().MessageBoxes().size(), (c.ShiftF8 ? 1u : 0u) + (c.AltShiftF7 ? 2u : 0u));
        EXPECT_EQ(Host().PressKey(HostKey::Enter), c.Enter);
        EXPECT_EQ(Panel().Info.PanelTitle, "Alpha");
    }
}

// A host that hands its version over only in the out argument of command 0
// passes the gate as well as one that returns it.
TEST_F(KeyCommandsTest, AHostThatOnlyWritesItsVersionPassesTheGate)
{
    HostOptions options;
    options.ReportsVersion = VersionReport::OutOnly;
    Restart(options);
    GoTo(false, "Alpha");
    Host().AnswerDialog(DialogScript());
    EXPECT_EQ(Host().PressKey(HostKey::F7, HostKey::Shift), 1);
    EXPECT_EQ(Host().Dialogs().size(), 1u);
    EXPECT_EQ(Panel().Info.KeyBar[3][6], Host().Text(MessageNumber(Msg::AddPrinterKeyLabel)));
}

TEST_F(KeyCommandsTest, PrinterCommandsActOnTheSelection)
{
    struct Case
    {
        int32_t Key;
        DWORD Before;          // status of every printer before the key
        bool PausedAfter;      // the marked ones after it
        bool Confirm;
        DWORD JobsAfter;       // in each marked printer
    };
    const Case cases[] = {
        {HostKey::F6, 0, true, false, 1},
        {HostKey::F5, PRINTER_STATUS_PAUSED, false, false, 1},
        {HostKey::F8, 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.Key));
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinter({"Alpha", "Driver", c.Before});
        AddPrinter({"Beta", "Driver", c.Before});
        AddPrinter({"Gamma", "Driver", c.Before});
        AddJobs("Alpha", {{"a"}});
        AddJobs("Beta", {{"b"}});
        AddJobs("Gamma", {{"c"}});
        GoTo(false, "Gamma");
        Mark({"Alpha", "Beta"});
        if (c.Confirm)
            Host().AnswerMessageBox(0);

        EXPECT_EQ(Host().PressKey(c.Key), 1);
        for (const char* marked : {"Alpha", "Beta"}) {
            EXPECT_EQ(IsPaused(marked), c.PausedAfter) << marked;
            EXPECT_EQ(JobCount(marked), c.JobsAfter) << marked;
        }
        EXPECT_EQ(IsPaused("Gamma"), c.Before == PRINTER_STATUS_PAUSED);
        EXPECT_EQ(JobCount("Gamma"), 1u);
        // The panel shows the new state.
        EXPECT_EQ((ItemNamed("Alpha").NumberOfLinks & PRINTER_STATUS_PAUSED) != 0, c.PausedAfter);
    }
}

TEST_F(KeyCommandsTest, JobCommandsActOnTheSelection)
{
    struct Case
    {
        int32_t Key;
        DWORD Before;
        DWORD After;                // status of the marked jobs after the key
        bool Removed;               // the marked jobs are gone
        bool Confirm;
    };
    const Case cases[] = {
        {HostKey::F6, 0, JOB_STATUS_PAUSED, false, false},
        {HostKey::F5, JOB_STATUS_PAUSED, 0, false, false},
        {HostKey::F7, 0, 0, false, false},
        {HostKey::F8, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.Key));
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinter({"Alpha"});
        std::vector<JobSpec> jobs = {{"One"}, {"Two"}, {"Three"}};
        for (JobSpec& job : jobs) {
            job.Status = c.Before;
            job.TotalPages = 5;
            job.PagesPrinted = 2;
        }
        AddJobs("Alpha", jobs);
        GoTo(true, "Three");
        Mark({"One", "Two"});
        if (c.Confirm)
            Host().AnswerMessageBox(0);

        EXPECT_EQ(Host().PressKey(c.Key), 1);
        for (const char* marked : {"One", "Two"}) {
            const auto job = Job("Alpha", marked);
            if (c.Removed) {
                EXPECT_FALSE(job) << marked;
                continue;
            }
            ASSERT_TRUE(job) << marked;
            EXPECT_EQ(job->Status & JOB_STATUS_PAUSED, c.After) << marked;
            // A restart prints the job from its start again.
            EXPECT_EQ(job->PagesPrinted, c.Key == HostKey::F7 ? 0u : 2u) << marked;
        }
        const auto untouched = Job("Alpha", "Three");
        ASSERT_TRUE(untouched);
        EXPECT_EQ(untouched->Status & JOB_STATUS_PAUSED, c.Before);
        EXPECT_EQ(untouched->PagesPrinted, 2u);
        EXPECT_EQ(ItemNames().size(), c.Removed ? 2u : 4u);
    }
}

// With the cursor on ".." and nothing marked the selection is empty: no
// command reaches the spooler, yet the panel is updated and redrawn.
TEST_F(KeyCommandsTest, EmptySelectionSendsNothingButRefreshes)
{
    for (const bool jobLevel : {false, true}) {
        for (const int32_t key : {HostKey::F5, HostKey::F6, HostKey::F7}) {
            if (!jobLevel && key == HostKey::F7)
                continue;
            SCOPED_TRACE(std::string(jobLevel ? "job" : "printer") + " level, key " + std::to_string(key));
            GoTo(jobLevel, "..");
            EXPECT_EQ(Host().PressKey(key), 1);
            EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5"}));
            EXPECT_FALSE(IsPaused("Alpha"));
            for (const QueuedJob& job : Queue("Alpha"))
                EXPECT_EQ(job.Status & JOB_STATUS_PAUSED, 0u) << job.Document;
            EXPECT_TRUE(Host().MessageBoxes().empty());
        }
    }
    // F8 asks nothing and refreshes nothing.
    for (const bool jobLevel : {false, true}) {
        GoTo(jobLevel, "..");
        EXPECT_EQ(Host().PressKey(HostKey::F8), 1);
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), Lines{"1"});
        EXPECT_TRUE(Host().MessageBoxes().empty());
    }
}

TEST_F(KeyCommandsTest, ConfirmationNamesOneItemAndCountsSeveral)
{
    struct Case
    {
        const char* Name;
        bool JobLevel;
        std::vector<std::string> Marked;   // none: the current item alone
        const char* Current;
        int32_t Answer;
        Msg TextMessage;
        std::string Text;                  // when the message is formatted
        std::optional<std::string> ItemLine;
        bool Done;
    };
    const Case cases[] = {
        {"one printer, yes", false, {}, "Beta", 0, Msg::PurgeQuestion, "", std::string("Beta"), true},
        {"one marked printer, no", false, {"Gamma"}, "Beta", 1, Msg::PurgeQuestion, "", std::string("Gamma"), false},
        {"three printers, yes", false, {"Alpha", "Beta", "Gamma"}, "Alpha", 0, Msg::PurgePrintersQuestion,
         "Do you want to purge the queues of 3 printers?", std::nullopt, true},
        {"two printers, Esc", false, {"Alpha", "Gamma"}, "Alpha", -1, Msg::PurgePrintersQuestion,
         "Do you want to purge the queues of 2 printers?", std::nullopt, false},
        {"one job, yes", true, {}, "Own two", 0, Msg::CancelJobQuestion, "", std::string("Own two"), true},
        {"one job, Esc", true, {}, "Own one", -1, Msg::CancelJobQuestion, "", std::string("Own one"), false},
        {"two jobs, yes", true, {"Own one", "Own two"}, "Own one", 0, Msg::CancelJobsQuestion,
         "Do you want to cancel 2 print jobs?", std::nullopt, true},
        {"two jobs, no", true, {"Own one", "Own two"}, "Own one", 1, Msg::CancelJobsQuestion,
         "Do you want to cancel 2 print jobs?", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(PlatformSpoolerReset());
        ClearPrinterSettings("Alpha");
        FillSpooler();
        GoTo(c.JobLevel, c.Current);
        Mark(c.Marked);
        const std::vector<std::string> targets =
            c.Marked.empty() ? std::vector<std::string>{c.Current} : c.Marked;
        std::vector<DWORD> jobsBefore;
        for (const std::string& target : targets)
            jobsBefore.push_back(c.JobLevel ? 0 : JobCount(target));
        Host().AnswerMessageBox(c.Answer);
        EXPECT_EQ(Host().PressKey(HostKey::F8), 1);

        ASSERT_EQ(Host().MessageBoxes().size(), 1u);
        const MessageBoxRecord& box = Host().MessageBoxes()[0];
        EXPECT_EQ(box.Flags, 1u);
        EXPECT_EQ(box.Title(), c.JobLevel ? "Alpha" : TextOf(Host(), Msg::PluginTitle));
        Lines text = {c.Text.empty() ? TextOf(Host(), c.TextMessage) : c.Text};
        if (c.ItemLine)
            text.push_back(*c.ItemLine);
        EXPECT_EQ(box.Text(), text);
        EXPECT_EQ(box.Buttons(), (Lines{TextOf(Host(), Msg::YesButton), TextOf(Host(), Msg::NoButton)}));
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), c.Done ? (Lines{"1", "3", "5"}) : Lines{"1"});

        for (size_t index = 0; index < targets.size(); ++index) {
            const std::string& target = targets[index];
            if (c.JobLevel)
                EXPECT_EQ(Job("Alpha", target).has_value(), !c.Done) << target;
            else
                EXPECT_EQ(JobCount(target), c.Done ? 0u : jobsBefore[index]) << target;
        }
    }
}

// Printers removed after the list was read: each is reported once by the
// opening and skipped; the others still get the command.
TEST_F(KeyCommandsTest, RemovedPrintersAreReportedAndSkipped)
{
    GoTo(false, "Alpha");
    Mark({"Alpha", "Beta", "Gamma"});
    RemovePrinter("Beta");
    Host().AnswerMessageBox(0);
    EXPECT_EQ(Host().PressKey(HostKey::F8), 1);

    EXPECT_EQ(BoxTitles(), (Lines{TextOf(Host(), Msg::PluginTitle), ReportTitle("PreparePrinter")}));
    EXPECT_EQ(JobCount("Alpha"), 0u);
    EXPECT_EQ(JobCount("Gamma"), 0u);
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5"}));
    EXPECT_EQ(ItemNames(), (Lines{"..", "Alpha", "Gamma"}));
}

// Inside a printer that was removed the command ends at the opening, which
// reports; the re-read of the queue then reports the same again.
TEST_F(KeyCommandsTest, CommandInsideARemovedPrinterIsReportedByTheOpening)
{
    for (const int32_t key : {HostKey::F5, HostKey::F6, HostKey::F7}) {
        SCOPED_TRACE("key " + std::to_string(key));
        ASSERT_TRUE(PlatformSpoolerReset());
        FillSpooler();
        GoTo(true, "Own one");
        RemovePrinter("Alpha");
        EXPECT_EQ(Host().PressKey(key), 1);
        EXPECT_EQ(BoxTitles(), (Lines{ReportTitle("PreparePrinter"), ReportTitle("PreparePrinter")}));
        EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5"}));
        EXPECT_EQ(ItemNames(), Lines{".."});
    }
}

// A printer that refuses full access is opened with what it grants; a job
// the user may not control gets its own report and the others are done.
TEST_F(KeyCommandsTest, RefusedJobIsReportedAndTheOthersAreDone)
{
    ASSERT_TRUE(PlatformSpoolerSetPrinterAccess("Alpha", PRINTER_ACCESS_USE));
    GoTo(true, "Own one");
    Mark({"Own one", "Guest job", "Own two"});
    EXPECT_EQ(Host().PressKey(HostKey::F6), 1);

    EXPECT_EQ(BoxTitles(), Lines{ReportTitle("JobCommand")});
    EXPECT_EQ(Job("Alpha", "Own one")->Status & JOB_STATUS_PAUSED, static_cast<DWORD>(JOB_STATUS_PAUSED));
    EXPECT_EQ(Job("Alpha", "Own two")->Status & JOB_STATUS_PAUSED, static_cast<DWORD>(JOB_STATUS_PAUSED));
    EXPECT_EQ(Job("Alpha", "Guest job")->Status & JOB_STATUS_PAUSED, 0u);
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5"}));
}

TEST_F(KeyCommandsTest, RefusedPrinterIsReportedAndTheOthersAreDone)
{
    GoTo(false, "Alpha");
    Mark({"Alpha", "Beta"});
    PlatformSpoolerFailCall("SetPrinterA", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Host().PressKey(HostKey::F6), 1);
    PlatformSpoolerFailCall(nullptr, 0, 0);

    ASSERT_EQ(BoxTitles(), Lines{ReportTitle("PrinterCommand")});
    EXPECT_EQ(Host().MessageBoxes()[0].Text().at(0), "Win32 Error.  Code: 5.");
    EXPECT_FALSE(IsPaused("Alpha"));
    EXPECT_TRUE(IsPaused("Beta"));
}

// A failure inside a key is reported under "ProcessKey"; the key counts as
// taken and nothing is refreshed, since no work was done.
// Alt+Shift+F2 makes the printer under the cursor the default, and the
// panel marks it at once; a refusal is reported and changes nothing. The
// key is a printer-level one and needs the host gate.
TEST_F(KeyCommandsTest, AltShiftF2SetsTheDefaultPrinter)
{
    auto isDefault = [this](const char* name) {
        return Value(ItemNamed(name).Attributes) == FileAttributeReadOnly;
    };
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("Alpha"));
    GoTo(false, "Beta");
    ASSERT_TRUE(isDefault("Alpha"));
    EXPECT_EQ(Host().PressKey(HostKey::F2, HostKey::Alt | HostKey::Shift), 1);
    EXPECT_TRUE(BoxTitles().empty());
    EXPECT_TRUE(isDefault("Beta"));
    EXPECT_FALSE(isDefault("Alpha"));
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5"}));

    Panel().SetCurrent(IndexOf("Gamma"));
    Host().ClearRecords();
    PlatformSpoolerFailCall("SetDefaultPrinterA", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Host().PressKey(HostKey::F2, HostKey::Alt | HostKey::Shift), 1);
    PlatformSpoolerFailCall(nullptr, 0, 0);
    ASSERT_EQ(BoxTitles(), Lines{ReportTitle("SetDefaultPrinter")});
    EXPECT_EQ(Host().MessageBoxes()[0].Text().at(0), "Win32 Error.  Code: 5.");
    EXPECT_TRUE(isDefault("Beta"));
    EXPECT_FALSE(isDefault("Gamma"));

    // On "..", at the job level and below the gate the key does nothing.
    GoTo(false, "..");
    EXPECT_EQ(Host().PressKey(HostKey::F2, HostKey::Alt | HostKey::Shift), 1);
    GoTo(true, "Own one");
    EXPECT_EQ(Host().PressKey(HostKey::F2, HostKey::Alt | HostKey::Shift), 0);
    HostOptions options;
    options.Version = HostVersionWord(1, 69, 1069);
    Restart(options);
    GoTo(false, "Gamma");
    EXPECT_EQ(Host().PressKey(HostKey::F2, HostKey::Alt | HostKey::Shift), 0);
    EXPECT_TRUE(isDefault("Beta"));
}

// Alt+Shift+F5 and Alt+Shift+F6 move the selected jobs' priority by one
// and the queue follows it; at the end of the range nothing is sent, and a
// job gone meanwhile is reported once while the others are done.
TEST_F(KeyCommandsTest, AltShiftF5AndF6MoveTheJobPriority)
{
    const uint32_t altShift = HostKey::Alt | HostKey::Shift;
    auto order = [] {
        std::vector<std::string> names;
        for (const QueuedJob& job : Queue("Alpha"))
            names.push_back(job.Document + " " + std::to_string(job.Priority));
        return names;
    };
    SetPrinterStatus("Alpha", PRINTER_STATUS_PAUSED);
    GoTo(true, "Own one");
    Mark({"Guest job"});
    EXPECT_EQ(Host().PressKey(HostKey::F5, altShift), 1);
    EXPECT_TRUE(BoxTitles().empty());
    EXPECT_EQ(order(), (Lines{"Guest job 2", "Own one 1", "Own two 1"}));
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5"}));

    // Lowest already: not sent, so the armed failure is never met.
    Panel().SetCurrent(IndexOf("Own two"));
    PlatformSpoolerFailCall("SetJobA", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Host().PressKey(HostKey::F6, altShift), 1);
    PlatformSpoolerFailCall(nullptr, 0, 0);
    EXPECT_TRUE(BoxTitles().empty());
    EXPECT_EQ(order(), (Lines{"Guest job 2", "Own one 1", "Own two 1"}));

    // "Own one" finishes before the key comes.
    GoTo(true, "Own one");
    Mark({"Own one", "Own two"});
    {
        std::string name = "Alpha";
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterA(&name[0], &printer, nullptr));
        EXPECT_TRUE(SetJobA(printer, Job("Alpha", "Own one")->Id, 0, nullptr, JOB_CONTROL_DELETE));
        ClosePrinter(printer);
    }
    EXPECT_EQ(Host().PressKey(HostKey::F5, altShift), 1);
    EXPECT_EQ(BoxTitles(), Lines{ReportTitle("JobCommand")});
    EXPECT_EQ(order(), (Lines{"Guest job 2", "Own two 2"}));

    // Job-level keys: not at the printer level, not below the gate.
    GoTo(false, "Alpha");
    EXPECT_EQ(Host().PressKey(HostKey::F5, altShift), 0);
    HostOptions options;
    options.Version = HostVersionWord(1, 69, 1069);
    Restart(options);
    GoTo(true, "Own two");
    EXPECT_EQ(Host().PressKey(HostKey::F6, altShift), 0);
}

// Alt+Shift+F4 lists only the user's own jobs, the owner compared as
// Windows compares account names (letter case aside), and the title says
// so; pressed again, every job is back. The choice is the printer's own
// and is kept in its key, so it is there again after the plug-in was
// unloaded. The key is a job-level one and needs the host gate; below the
// gate the stored choice does not narrow the list.
TEST_F(KeyCommandsTest, AltShiftF4ShowsOnlyMyJobsPerPrinter)
{
    const uint32_t altShift = HostKey::Alt | HostKey::Shift;
    AddJobs("Alpha", {{"Shouted", "TESTER"}, {"Testers", "testers"}});
    AddJobs("Beta", {{"Visitor", "guest"}});
    const Lines allOfAlpha = {"..", "Own one", "Own two", "Guest job", "Shouted", "Testers"};
    const Lines mineOfAlpha = {"..", "Own one", "Own two", "Shouted"};
    const std::string mineTitle = MessageWithText(Msg::MyJobsTitle, "Alpha");
    ASSERT_EQ(mineTitle, "Alpha (my jobs)");
    auto enter = [this](const std::string& printer) {
        Host().CloseAllPanels();
        OpenPanel();
        EnterPrinter(printer);
        Host().ClearRecords();
    };

    enter("Alpha");
    EXPECT_EQ(ItemNames(), allOfAlpha);
    EXPECT_EQ(Host().PressKey(HostKey::F4, altShift), 1);
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), (Lines{"1", "3", "5@0,0"}));
    EXPECT_EQ(ItemNames(), mineOfAlpha);
    EXPECT_EQ(Panel().Info.PanelTitle, mineTitle);
    // The directory stays the printer's name: the host and the
    // confirmations know the printer by it.
    EXPECT_EQ(Panel().Info.CurDir, "Alpha");
    EXPECT_EQ(StoredPrinterSetting("Alpha", "My jobs only"), "1");
    EXPECT_TRUE(BoxTitles().empty());

    // Another printer keeps its own choice.
    enter("Beta");
    EXPECT_EQ(ItemNames(), (Lines{"..", "Beta job", "Visitor"}));
    EXPECT_EQ(Panel().Info.PanelTitle, "Beta");
    EXPECT_EQ(StoredPrinterSetting("Beta", "My jobs only"), std::nullopt);

    // Unloaded and loaded again: read back from the registry.
    Restart(HostOptions());
    enter("Alpha");
    EXPECT_EQ(ItemNames(), mineOfAlpha);
    EXPECT_EQ(Panel().Info.PanelTitle, mineTitle);
    // Leaving the queue leaves the title of the printer list alone.
    Panel().SetCurrent(0);
    EXPECT_EQ(Host().PressKey(HostKey::Enter), 0);
    EXPECT_EQ(Panel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));

    // Pressed again: every job, the plain title, the choice stored off.
    enter("Alpha");
    EXPECT_EQ(Host().PressKey(HostKey::F4, altShift), 1);
    EXPECT_EQ(ItemNames(), allOfAlpha);
    EXPECT_EQ(Panel().Info.PanelTitle, "Alpha");
    EXPECT_EQ(StoredPrinterSetting("Alpha", "My jobs only"), "0");

    // Not at the printer level, and not below the gate, where a choice
    // stored on does not narrow the list either.
    EXPECT_EQ(Host().PressKey(HostKey::F4, altShift), 1);
    ASSERT_EQ(StoredPrinterSetting("Alpha", "My jobs only"), "1");
    Host().CloseAllPanels();
    OpenPanel();
    Panel().SetCurrent(IndexOf("Alpha"));
    EXPECT_EQ(Host().PressKey(HostKey::F4, altShift), 0);
    HostOptions options;
    options.Version = HostVersionWord(1, 69, 1069);
    Restart(options);
    enter("Alpha");
    EXPECT_EQ(ItemNames(), allOfAlpha);
    EXPECT_EQ(Panel().Info.PanelTitle, "Alpha");
    EXPECT_EQ(Host().PressKey(HostKey::F4, altShift), 0);
    EXPECT_EQ(StoredPrinterSetting("Alpha", "My jobs only"), "1");
}

TEST_F(KeyCommandsTest, FailureInsideAKeyIsReportedWithoutRefresh)
{
    GoTo(false, "Alpha");
    PlatformFailHeapAllocation(1);
    EXPECT_EQ(Host().PressKey(HostKey::Enter), 1);
    PlatformFailHeapAllocation(0);

    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    EXPECT_NE(Host().MessageBoxes()[0].Title().find("ProcessKey"), std::string::npos)
        << Host().MessageBoxes()[0].Title();
    EXPECT_EQ(PanelCommandsOf("ProcessKey"), Lines{"1"});
    Host().RefreshPanel();
    EXPECT_EQ(Panel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));
}

} // namespace
