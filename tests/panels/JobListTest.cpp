// The job level's list and its order, read by the host through GetFindData
// and Compare.
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PackedValue.h"
#include "PanelFixture.h"

namespace {

bool SameTime(FILETIME a, FILETIME b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

class JobListTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        AddPrinter({"Laser"});
    }
};

TEST_F(JobListTest, ItemsCarryDocumentSizeTimeOwnerPositionAndId)
{
    const std::vector<JobSpec> jobs = {
        {"Report.txt", "tester", 0, 1234},
        {"Letter.doc", "guest", 0, 99},
        {"Empty", "tester", 0, 0},
    };
    const std::vector<DWORD> ids = AddJobs("Laser", jobs);
    OpenPanel();
    EnterPrinter("Laser");

    const SYSTEMTIME now = PanelTestTime();
    FILETIME submitted = {};
    SystemTimeToFileTime(&now, &submitted);
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Report.txt", "Letter.doc", "Empty"}));
    for (size_t index = 0; index < jobs.size(); ++index) {
        SCOPED_TRACE(jobs[index].Document);
        const PanelItem& item = ItemNamed(jobs[index].Document);
        EXPECT_EQ(Value(item.SizeLow), jobs[index].Size);
        EXPECT_EQ(Value(item.SizeHigh), 0u);
        EXPECT_STREQ(item.Owner, jobs[index].User.c_str());
        EXPECT_EQ(Value(item.NumberOfLinks), index + 1);
        EXPECT_EQ(Value(item.UserData), ids[index]);
        EXPECT_EQ(Value(item.Attributes), 0u);
        EXPECT_TRUE(SameTime(item.CreationTime, submitted));
        EXPECT_TRUE(SameTime(item.LastAccessTime, submitted));
        EXPECT_TRUE(SameTime(item.LastWriteTime, submitted));
    }
    EXPECT_EQ(Panel().Info.PanelTitle, "Laser");
}

TEST_F(JobListTest, SpoolerStatusTextWinsOverTheStatusWord)
{
    struct Case
    {
        DWORD Status;
        std::optional<std::string> StatusText;
        Msg Message;                  // used when Expected is not given
        std::optional<std::string> Expected;
    };
    const Case cases[] = {
        {JOB_STATUS_PAUSED, std::nullopt, Msg::JobPaused, std::nullopt},
        {JOB_STATUS_ERROR, std::nullopt, Msg::JobError, std::nullopt},
        {JOB_STATUS_DELETING, std::nullopt, Msg::JobDeleting, std::nullopt},
        {JOB_STATUS_SPOOLING, std::nullopt, Msg::JobSpooling, std::nullopt},
        {JOB_STATUS_PRINTING, std::nullopt, Msg::JobPrinting, std::nullopt},
        {JOB_STATUS_OFFLINE, std::nullopt, Msg::JobOffline, std::nullopt},
        {JOB_STATUS_PAPEROUT, std::nullopt, Msg::JobPaperOut, std::nullopt},
        {0, std::nullopt, Msg::Blank, std::nullopt},  // no bit: the blank
        {JOB_STATUS_PAUSED | JOB_STATUS_PRINTING, std::nullopt, Msg::Blank, std::nullopt},  // two bits
        {JOB_STATUS_RESTART, std::nullopt, Msg::Blank, std::nullopt},  // a bit without text
        {JOB_STATUS_PAUSED, std::string("Toner low"), Msg::Blank, std::string("Toner low")},
        {JOB_STATUS_PAUSED | JOB_STATUS_PRINTING, std::string("Waiting for paper"), Msg::Blank,
         std::string("Waiting for paper")},
        {JOB_STATUS_PAUSED, std::string(""), Msg::JobPaused, std::nullopt},  // an empty text is no text
    };
    std::vector<JobSpec> jobs;
    for (size_t index = 0; index < std::size(cases); ++index) {
        JobSpec job{"Job " + std::to_string(index)};
        job.Status = cases[index].Status;
        job.StatusText = cases[index].StatusText;
        jobs.push_back(job);
    }
    AddJobs("Laser", jobs);
    OpenPanel();
    EnterPrinter("Laser");

    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE("job " + std::to_string(index));
        const Case& c = cases[index];
        EXPECT_STREQ(ItemNamed("Job " + std::to_string(index)).Description,
                     c.Expected.value_or(TextOf(Host(), c.Message)).c_str());
    }
}

// A finished job (kept, or printed and not yet gone) says how it ended and
// when, in the user's local time: its submission plus its time, which the
// item's write time holds too. A spooler's status text does not hide it.
TEST_F(JobListTest, FinishedJobsShowTheirOutcomeAndWhenTheyFinished)
{
    struct Case
    {
        const char* Document;
        DWORD Status;
        std::optional<std::string> StatusText;
        Msg Outcome;
    };
    const DWORD kept = JOB_STATUS_RETAINED | JOB_STATUS_COMPLETE;
    const Case cases[] = {
        {"printed, kept", kept | JOB_STATUS_PRINTED, std::nullopt, Msg::FinishedPrinted},
        {"printed, as older Windows marks it", JOB_STATUS_PRINTED, std::nullopt, Msg::FinishedPrinted},
        {"failed", kept | JOB_STATUS_ERROR, std::string("Paper jam"), Msg::FinishedFailed},
        {"cancelled", kept | JOB_STATUS_DELETED, std::nullopt, Msg::FinishedCancelled},
        {"cancelled after printing once", kept | JOB_STATUS_DELETED | JOB_STATUS_PRINTED, std::nullopt,
         Msg::FinishedCancelled},
    };
    std::vector<JobSpec> jobs;
    for (const Case& c : cases) {
        JobSpec job{c.Document};
        job.Status = c.Status;
        job.StatusText = c.StatusText;
        job.Time = 61500;   // submitted 09:30:12 UTC, finished 09:31:13.5
        jobs.push_back(job);
    }
    JobSpec waiting{"waiting"};
    waiting.Status = JOB_STATUS_PAUSED;
    jobs.push_back(waiting);
    AddJobs("Laser", jobs);
    struct ZoneScope
    {
        ZoneScope() { PlatformSetTimeZoneBias(120); }   // two hours east of UTC
        ~ZoneScope() { PlatformSetTimeZoneBias(PLATFORM_REAL_TIME_ZONE); }
    } zone;
    OpenPanel();
    EnterPrinter("Laser");

    const SYSTEMTIME end = MakeTime(2024, 3, 14, 9, 31, 13, 500);
    FILETIME endTime = {};
    SystemTimeToFileTime(&end, &endTime);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Document);
        const PanelItem& item = ItemNamed(c.Document);
        EXPECT_EQ(std::string(item.Description), MessageWithText(c.Outcome, "03/14/2024 11:31:13"));
        EXPECT_TRUE(SameTime(item.LastWriteTime, endTime));
    }
    EXPECT_STREQ(ItemNamed("waiting").Description, TextOf(Host(), Msg::JobPaused).c_str());
}

TEST_F(JobListTest, LongDocumentNamesAreCutAndMissingTextsReadEmpty)
{
    const std::string longDocument(400, 'd');
    AddJobs("Laser", {{longDocument, std::string(3000, 'u')}, {"", ""}});
    OpenPanel();
    EnterPrinter("Laser");

    ASSERT_EQ(Panel().ItemCount(), 3);
    const PanelItem& cut = Panel().Item(1);
    EXPECT_EQ(std::string(cut.Name, strnlen(cut.Name, sizeof cut.Name)), longDocument.substr(0, 259));
    EXPECT_EQ(std::string(cut.Owner), std::string(3000, 'u'));
    const PanelItem& bare = Panel().Item(2);
    EXPECT_STREQ(bare.Name, "");
    ASSERT_NE(Value(bare.Owner), nullptr);
    EXPECT_STREQ(bare.Owner, "");
}

TEST_F(JobListTest, EmptyQueueGivesAnEmptyList)
{
    OpenPanel();
    EnterPrinter("Laser");
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
    EXPECT_TRUE(Host().MessageBoxes().empty());
}

// A printer removed after the printer list was read: one report from the
// opening, an empty queue, and the panel still inside that printer.
TEST_F(JobListTest, RemovedPrinterIsReportedOnceAndShowsNoJobs)
{
    AddPrinter({"Gone"});
    OpenPanel();
    RemovePrinter("Gone");
    Host().ClearRecords();
    EnterPrinter("Gone");

    EXPECT_EQ(BoxTitles(), std::vector<std::string>{ReportTitle("PreparePrinter")});
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
    EXPECT_EQ(Panel().Info.PanelTitle, "Gone");
}

// Jobs that arrive between the size query and the read make the read fail:
// the queue shows empty until the next read, without a report.
TEST_F(JobListTest, QueueChangedBetweenTheTwoCallsShowsEmpty)
{
    AddJobs("Laser", {{"One"}, {"Two"}});
    OpenPanel();
    PlatformSpoolerFailCall("EnumJobsA", 2, ERROR_INSUFFICIENT_BUFFER);
    EnterPrinter("Laser");
    PlatformSpoolerFailCall(nullptr, 0, 0);
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
    EXPECT_TRUE(Host().MessageBoxes().empty());

    Host().RefreshPanel();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "One", "Two"}));
}

TEST_F(JobListTest, CompareOrdersJobsByQueuePositionInSortMode8Only)
{
    AddJobs("Laser", {{"First"}, {"Second"}, {"Third"}});
    OpenPanel();
    struct Case
    {
        bool JobLevel;
        int32_t First, Second;
        uint32_t SortMode;
        int32_t Result;
    };
    const Case cases[] = {
        {true, 1, 2, 8, -1},  {true, 3, 1, 8, 1},  {true, 2, 2, 8, 0},
        {true, 1, 2, 1, -2},  {true, 3, 1, 0, -2}, {true, 1, 2, 9, -2},
        {false, 1, 2, 8, -2}, {false, 2, 1, 8, -2}, {false, 1, 2, 1, -2},
    };
    for (const bool jobLevel : {false, true}) {
        if (jobLevel)
            EnterPrinter("Laser");
        for (const Case& c : cases) {
            if (c.JobLevel != jobLevel)
                continue;
            SCOPED_TRACE(std::string(jobLevel ? "jobs " : "printers ") + std::to_string(c.First) + " vs " +
                         std::to_string(c.Second) + " in mode " + std::to_string(c.SortMode));
            const int32_t last = Panel().ItemCount() - 1;
            EXPECT_EQ(Host().CompareItems(std::min(c.First, last), std::min(c.Second, last), c.SortMode), c.Result);
        }
    }
}

// The host sorts by the description column, the panel's start mode: the
// printers by their status text in the host's own way, the jobs through
// Compare in queue order whatever their status texts say.
TEST_F(JobListTest, HostSortShowsPrintersByStatusAndJobsInQueueOrder)
{
    AddPrinter({"Ready One"});
    AddPrinter({"Offline One", "Driver", PRINTER_STATUS_OFFLINE});
    AddPrinter({"Paused One", "Driver", PRINTER_STATUS_PAUSED});
    std::vector<JobSpec> jobs = {{"Zulu"}, {"Alpha"}, {"Mike"}};
    jobs[0].StatusText = "waiting";
    jobs[1].StatusText = "printing";
    jobs[2].StatusText = "error";
    AddJobs("Laser", jobs);
    // Inserted as the second job of the queue.
    JobSpec inserted{"Inserted"};
    inserted.Position = 2;
    AddJobs("Laser", {inserted});

    OpenPanel();
    // "Offline", "Paused", "Ready", "Ready" in the host's text order; the
    // two ready printers keep the spooler's order.
    EXPECT_EQ(ItemNames(),
              (std::vector<std::string>{"..", "Offline One", "Paused One", "Laser", "Ready One"}));
    EnterPrinter("Laser");
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Zulu", "Inserted", "Alpha", "Mike"}));
}

} // namespace
