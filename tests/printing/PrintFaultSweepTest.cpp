// Every print path with each of its calls failing in turn (heap, file,
// registry, spooler): the print either ends as it does when nothing fails,
// without a word, or shows reports that name the failure, and leaves no
// document open, no handle, key or block behind and no file unmarked as
// printed that did not print whole. Registry failures are silent: the
// settings' defaults apply.
#include "FaultSweep.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PrintSourceFixture.h"

#include <algorithm>
#include <functional>
#include <map>

using namespace printsource;
using namespace faultsweep;

namespace {

const std::string EditedFile = "/home/user/letter.txt";

// How one print ended.
struct Outcome
{
    std::vector<Document> Documents;
    std::vector<std::string> Reports;
    std::vector<DWORD> Codes;
    std::vector<std::string> Marked;   // files still marked on the panel
};

class PrintFaultSweepTest : public PrintSourceTest
{
protected:
    // A print path: what it needs in place, and the print itself.
    struct PrintPath
    {
        const char* Name;
        std::function<void(PrintFaultSweepTest&)> Prepare;
        std::function<void(PrintFaultSweepTest&)> Print;
        bool PrintsMarkedFiles = false;   // marks tell what printed
    };

    static const std::vector<PrintPath>& Paths()
    {
        static const std::vector<PrintPath> paths = {
            {"files onto a job list",
             [](PrintFaultSweepTest& test) {
                 test.OpenPrinterBeside(MainPrinter);
                 test.ListFiles({{"a.txt", "alpha\n\tone\n"}, {"b.txt", "beta\n"}});
             },
             [](PrintFaultSweepTest& test) { test.Host().CopyToPluginPanel(); }, true},
            {"the editor's text",
             [](PrintFaultSweepTest& test) {
                 EditorModel& editor = test.Host().Editor();
                 editor.Open = true;
                 editor.FileName = EditedFile;
                 editor.Lines = {"first", "\tsecond"};
                 editor.ClearBlock();
                 editor.State.TableNum = -1;
             },
             [](PrintFaultSweepTest& test) { test.Host().PickInEditorMenu(); }},
            {"the viewer's file",
             [](PrintFaultSweepTest& test) {
                 ViewerModel& viewer = test.Host().Viewer();
                 viewer.Open = true;
                 viewer.FileName = test.WriteFile("viewed.txt", "text\n\tmore\n");
                 viewer.TableNum = -1;
             },
             [](PrintFaultSweepTest& test) { test.Host().PickInViewerMenu(); }},
        };
        return paths;
    }

    // A fresh start with a prologue and an epilogue, so that every piece
    // of a document is written.
    void Prepare(const PrintPath& path)
    {
        StartCase();
        WritePrinterOption("Print before", "1");
        WritePrinterOption("Print before data", "<P>");
        WritePrinterOption("Print after", "1");
        WritePrinterOption("Print after data", "<end>");
        path.Prepare(*this);
        Host().ClearRecords();
    }

    // Puts the files on the active file panel, all marked.
    void ListFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<PanelItem> items;
        for (const auto& [name, bytes] : files)
            items.push_back(PanelModel::FileItem(WriteFile(name, bytes), 0, 0));
        PanelModel& panel = Host().ActivePanel();
        panel.SetItems(items);
        for (int32_t i = 0; i < panel.ItemCount(); ++i)
            panel.Select(i);
    }

    Outcome TakeOutcome()
    {
        Outcome outcome;
        outcome.Documents = Documents();   // fails for a document left open
        outcome.Reports = ReportTitles();
        outcome.Codes = ReportedCodes();
        PanelModel& panel = Host().ActivePanel();
        for (int32_t i = 0; i < panel.ItemCount(); ++i)
            if (panel.IsSelected(i))
                outcome.Marked.push_back(panel.ItemName(i));
        for (const MessageBoxRecord& box : Host().MessageBoxes())
            for (const std::string& line : box.Lines)
                EXPECT_FALSE(LooksLikeExceptionText(line)) << line;
        EXPECT_EQ(Host().UnrestoredScreens(), 0);
        return outcome;
    }

    // Every report of a faulted print names the failure: the error the
    // site failed with (for memory, in the exception report of the entry
    // point that ran out, or in the report of the call that did).
    static void ExpectReportsName(const FailedSite& site, const Outcome& outcome)
    {
        EXPECT_EQ(outcome.Codes.size(), outcome.Reports.size()) << "a report without a code: " << outcome.Reports[0];
        for (DWORD code : outcome.Codes)
            EXPECT_EQ(code, site.Kind.Error);
    }

    // A file no longer marked counts as printed: its documents are those
    // of the print without failures.
    static void ExpectUnmarkedFilesPrintedWhole(const Outcome& outcome, const Outcome& whole)
    {
        std::map<std::string, std::vector<std::string>> printed, expected;
        for (const Document& document : outcome.Documents)
            printed[document.Name].push_back(document.Bytes);
        for (const Document& document : whole.Documents)
            expected[document.Name].push_back(document.Bytes);
        for (const auto& [name, bytes] : expected) {
            const std::string& path = name;
            const bool marked = std::any_of(outcome.Marked.begin(), outcome.Marked.end(), [&](const std::string& item) {
                return path.size() >= item.size() && path.compare(path.size() - item.size(), item.size(), item) == 0;
            });
            if (!marked) {
                EXPECT_EQ(printed[name], bytes) << name << " is no longer marked but did not print whole";
            }
        }
    }
};

TEST_F(PrintFaultSweepTest, EveryFailingCallOfEveryPrintIsReportedOrChangesNothing)
{
    for (const PrintPath& path : Paths()) {
        SCOPED_TRACE(path.Name);
        Prepare(path);
        path.Print(*this);
        const Outcome whole = TakeOutcome();
        ASSERT_TRUE(whole.Reports.empty()) << whole.Reports[0];
        ASSERT_FALSE(whole.Documents.empty());

        for (const SiteKind& kind : SiteKinds) {
            const DWORD sites = SweepSites(
                kind, [&] { Prepare(path); }, [&] { path.Print(*this); },
                [&](const FailedSite& site) {
                    const Outcome outcome = TakeOutcome();
                    if (site.Kind.Kind == PLATFORM_SITE_REGISTRY) {
                        // Settings that cannot be read or stored are
                        // silent: the defaults apply, the print goes on.
                        EXPECT_EQ(outcome.Reports, std::vector<std::string>{});
                        EXPECT_EQ(outcome.Documents.size(), whole.Documents.size());
                        EXPECT_EQ(outcome.Marked, whole.Marked);
                    } else if (outcome.Reports.empty()) {
                        // Silence: the print went on as if nothing failed.
                        EXPECT_EQ(outcome.Documents.size(), whole.Documents.size());
                        for (size_t i = 0; i < std::min(outcome.Documents.size(), whole.Documents.size()); ++i)
                            ExpectSameBytes(outcome.Documents[i].Bytes, whole.Documents[i].Bytes,
                                            "silent failure, document " + std::to_string(i));
                        EXPECT_EQ(outcome.Marked, whole.Marked);
                    } else if (site.Function == "EnumPrintersA") {
                        // A printer list that cannot be read is reported
                        // with its error, not taken for a machine without
                        // printers; the printer it lacks prints nothing.
                        ExpectReportsName(site, outcome);
                        EXPECT_EQ(outcome.Reports.size(), 1u);
                        EXPECT_TRUE(outcome.Documents.empty() || outcome.Documents.size() == whole.Documents.size());
                        for (const MessageBoxRecord& box : Host().MessageBoxes())
                            EXPECT_NE(box.Text(), std::vector<std::string>{TextOf(Host(), Msg::NoPrinterText)});
                    } else {
                        ExpectReportsName(site, outcome);
                        if (path.PrintsMarkedFiles)
                            ExpectUnmarkedFilesPrintedWhole(outcome, whole);
                    }
                });
            std::printf("[ sweep    ] %s: %u %s sites\n", path.Name, static_cast<unsigned>(sites), kind.Name);
        }
    }
}

} // namespace
