// Every key command with each of its calls failing in turn (heap, file,
// registry, spooler): the command either ends as it does when nothing
// fails, without a word, or shows reports that name the failure; nothing
// is left open, no screen saved, and no job left spooling. Registry
// failures are silent.
#include <cstdlib>

#include "FaultSweep.h"
#include "PanelFixture.h"
#include "StoredDocuments.h"

namespace {

using namespace faultsweep;

// One key command: where it is pressed, on what, and whether it asks.
struct KeyCase
{
    const char* Name;
    bool JobLevel;
    const char* Current;
    std::vector<const char*> Marked;
    int32_t Key;
    uint32_t ControlState;
    bool Confirms;
};

const KeyCase KeyCases[] = {
    {"F3 on a printer", false, "Alpha", {}, HostKey::F3, 0, false},
    {"Ctrl+R on the printers", false, "Alpha", {}, HostKey::R, HostKey::Ctrl, false},
    {"F5 on marked printers", false, "Alpha", {"Alpha", "Beta"}, HostKey::F5, 0, false},
    {"F6 on marked printers", false, "Alpha", {"Alpha", "Beta"}, HostKey::F6, 0, false},
    {"F8 on a printer", false, "Beta", {}, HostKey::F8, 0, true},
    {"Enter on a printer", false, "Alpha", {}, HostKey::Enter, 0, false},
    {"Alt+Shift+F3 on a printer", false, "Beta", {}, HostKey::F3, HostKey::Alt | HostKey::Shift, false},
    {"F3 on a job", true, "One", {}, HostKey::F3, 0, false},
    {"Ctrl+R on the jobs", true, "One", {}, HostKey::R, HostKey::Ctrl, false},
    {"F5 on marked jobs", true, "One", {"One", "Two"}, HostKey::F5, 0, false},
    {"F6 on marked jobs", true, "One", {"One", "Two"}, HostKey::F6, 0, false},
    {"F7 on marked jobs", true, "One", {"One", "Two"}, HostKey::F7, 0, false},
    {"F8 on marked jobs", true, "One", {"One", "Two"}, HostKey::F8, 0, true},
    {"Alt+Shift+F4 on the jobs", true, "One", {}, HostKey::F4, HostKey::Alt | HostKey::Shift, false},
};

class KeyFaultSweepTest : public PanelTest
{
protected:
    // What the spooler holds after a key: each printer's status and queue.
    static std::string SpoolerState(const std::vector<std::string>& printers)
    {
        std::string state;
        for (const std::string& name : printers) {
            const auto printer = PrinterState(name);
            if (!printer) {
                state += name + ": gone\n";
                continue;
            }
            state += name + ": status " + std::to_string(printer->Status) + ", jobs";
            for (const QueuedJob& job : Queue(name)) {
                EXPECT_EQ(job.Status & JOB_STATUS_SPOOLING, 0u) << job.Document << " is still spooling";
                state += " " + job.Document + "/" + std::to_string(job.Status);
            }
            state += "\n";
        }
        return state;
    }

    void Prepare(const KeyCase& c)
    {
        Host().DropPendingAnswers();
        Restart(HostOptions());
        ASSERT_TRUE(PlatformSpoolerReset());
        ClearPrinterSettings("Alpha");
        ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
        AddPrinter({"Alpha", "Driver", PRINTER_STATUS_PAUSED});
        AddPrinters({"Beta"});
        std::vector<JobSpec> jobs = {{"One"}, {"Two"}, {"Three"}};
        jobs[0].Status = JOB_STATUS_PAUSED;
        AddJobs("Alpha", jobs);
        OpenPanel();
        if (c.JobLevel)
            EnterPrinter("Alpha");
        const int32_t current = IndexOf(c.Current);
        ASSERT_GE(current, 0) << c.Current;
        Panel().SetCurrent(current);
        for (const char* name : c.Marked)
            Panel().Select(IndexOf(name));
        if (c.Confirms)
            Host().AnswerMessageBox(0);
        Host().ClearRecords();
    }

    // The codes the reports shown (boxes of one button) name ("... Code: N."), one per
    // box that has one; the number of boxes without.
    std::vector<DWORD> ReportedCodes(size_t& withoutCode)
    {
        std::vector<DWORD> codes;
        withoutCode = 0;
        const std::string mark = "Code: ";
        for (const MessageBoxRecord& box : Host().MessageBoxes()) {
            if (box.ButtonCount != 1)   // notices and questions
                continue;
            bool found = false;
            for (const std::string& line : box.Lines) {
                EXPECT_FALSE(LooksLikeExceptionText(line)) << line;
                const size_t at = line.find(mark);
                if (!found && at != std::string::npos) {
                    codes.push_back(static_cast<DWORD>(std::strtoul(line.c_str() + at + mark.size(), nullptr, 10)));
                    found = true;
                }
            }
            if (!found)
                ++withoutCode;
        }
        return codes;
    }
};

TEST_F(KeyFaultSweepTest, EveryFailingCallOfEveryKeyIsReportedOrChangesNothing)
{
    const std::vector<std::string> printers = {"Alpha", "Beta"};
    for (const KeyCase& c : KeyCases) {
        SCOPED_TRACE(c.Name);
        Prepare(c);
        ASSERT_EQ(Host().PressKey(c.Key, c.ControlState), 1);
        ASSERT_EQ(Host().PendingAnswers(), 0u);
        const std::string whole = SpoolerState(printers);
        size_t withoutCode = 0;
        ASSERT_TRUE(ReportedCodes(withoutCode).empty());

        for (const SiteKind& kind : SiteKinds) {
            const DWORD sites = SweepSites(
                kind, [&] { Prepare(c); }, [&] { Host().PressKey(c.Key, c.ControlState); },
                [&](const FailedSite& site) {
                    const std::string state = SpoolerState(printers);
                    const std::vector<DWORD> codes = ReportedCodes(withoutCode);
                    EXPECT_EQ(Host().UnrestoredScreens(), 0);
                    EXPECT_EQ(withoutCode, 0u) << "a report that names no error";
                    if (site.Kind.Kind == PLATFORM_SITE_REGISTRY || codes.empty()) {
                        EXPECT_TRUE(codes.empty()) << "registry failures are silent";
                        EXPECT_EQ(state, whole) << "a failure that changed the outcome without a word";
                    }
                    // A printer that does not open with full access is
                    // opened again without defaults, for use only: then
                    // the command itself is refused.
                    const bool reopened = site.Function == "OpenPrinterA";
                    for (DWORD code : codes)
                        EXPECT_TRUE(code == site.Kind.Error || (reopened && code == ERROR_ACCESS_DENIED)) << code;
                });
            std::printf("[ sweep    ] %s: %u %s sites\n", c.Name, static_cast<unsigned>(sites), kind.Name);
        }
    }
}

} // namespace
