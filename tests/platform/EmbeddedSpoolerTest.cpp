// The embedded spooler as a print system: its device works through queues
// by the platform clock, its state survives reloads and is shared by
// processes without loss, documents keep their exact bytes, a crash before
// a request is committed loses nothing, a job whose writer is gone is
// marked, a damaged store is reported and set aside, and its
// state directory is found as documented. Each test runs a private spooler
// in its own directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "SpoolerTestSupport.h"

namespace {

// A store file the spooler must set aside, and what its report says why.
struct DamagedStore
{
    // Shown in failure messages, so that a failed check tells which case of the table it belongs
    // to.
    const char* Name;
    // The whole file, byte for byte: the test writes it as spooler.db, and later expects the file
    // moved aside to be equal to it.
    std::string Contents;
    // A fragment looked for inside the report, not the full message; the path and the rest of the
    // wording are checked apart from it.
    const char* Reason;
};

// Adds to the private spooler direct access to the files in its directory, and child processes
// that can die in the middle of a request. The file helpers go past the spooler, so a test that
// replaces a store follows with Reload or FirstRequestReports, to make the spooler read the files
// again.
class EmbeddedSpooler : public PrivateSpooler
{
protected:
    // Binary mode keeps the bytes as they are on disk. A missing file gives an empty string
    // instead of a failure, so a comparison with non-empty contents still catches it.
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream file(m_directory + "/" + name, std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }

    // Replaces the file whole. The stream is closed when the function returns, so the bytes are in
    // the file before the next request of the spooler looks at it.
    void WriteFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream file(m_directory + "/" + name, std::ios::binary | std::ios::trunc);
        file << contents;
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(m_directory + "/" + name); }

    // The spooler's state as text.
    static std::string StateText()
    {
        // Asks twice: the call without a buffer has to fail but leave the size in needed, and the
        // second call fills a string of just that size.
        DWORD needed = 0;
        EXPECT_FALSE(PlatformSpoolerFormatState(nullptr, 0, &needed));
        std::string text(needed, '\0');
        EXPECT_TRUE(PlatformSpoolerFormatState(text.data(), needed, &needed)) << GetLastError();
        // The size counts the terminating zero, which the string must not hold as a character.
        // With a size of 0, subtracting 1 would wrap around to 4294967295, hence the test.
        text.resize(needed ? needed - 1 : 0);
        return text;
    }

    // The store's file as a new process finds it: every change in it, no
    // log beside it (closing the last connection moves the log in).
    std::string ClosedStore()
    {
        // Sending the spooler to another directory makes it let go of the store here. It stays
        // there after the return, so the caller can change spooler.db freely; the next Reload
        // comes back to m_directory.
        EXPECT_TRUE(PlatformSpoolerSetDirectory((m_directory + "-elsewhere").c_str()));
        EXPECT_FALSE(Exists("spooler.db-wal"));
        return ReadFile("spooler.db");
    }

    // What a request of a new process writes on stderr.
    std::string FirstRequestReports()
    {
        // The order matters: Reload makes the next call the first request on the store, and the
        // capture starts after it, so the text is that request's alone.
        Reload();
        testing::internal::CaptureStderr();
        // Large enough to list the printers in one call. Asking for the size beforehand would
        // itself be the first request, and would take the report with it.
        std::vector<BYTE> buffer(65536);
        DWORD needed = 0, returned = 0;
        EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  &needed, &returned))
            << GetLastError();
        return testing::internal::GetCapturedStderr();
    }

    // After the spooler found the store damaged (report is what it said):
    // the store was named as moved aside, is kept whole beside the new one,
    // and the new one starts empty.
    void ExpectSetAside(const DamagedStore& test, const std::string& report)
    {
        // This would also match a name with a number added, such as spooler.db.damaged.2; reading
        // the plain name back below settles which one was used.
        EXPECT_NE(report.find("moved aside as " + m_directory + "/spooler.db.damaged"), std::string::npos)
            << test.Name << ": " << report;
        EXPECT_EQ(ReadFile("spooler.db.damaged"), test.Contents) << test.Name;
        EXPECT_TRUE(PrinterNames(PRINTER_ENUM_LOCAL).empty()) << test.Name;
    }

    // Runs work in a child process; its exit code (-1 when it did not exit).
    static int InChild(const std::function<int()>& work)
    {
        // The child starts with a copy of the parent's memory, the spooler's state included. It
        // leaves by _exit, which runs no destructors or exit handlers, so the fixture is not torn
        // down twice. Failed expectations in the child stay in the child: the exit code is what
        // the parent learns.
        pid_t child = fork();
        if (child == 0)
            _exit(work());
        int status = 0;
        // A child killed by a signal counts as -1 too, so it cannot be mistaken for one that
        // returned a code. Codes have to fit in 8 bits, since the exit status carries no more.
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
};

// --- The device ----------------------------------------------------------------------

TEST_F(EmbeddedSpooler, TheDevicePrintsJobsInTurnOverTimeInProportionToTheirSize)
{
    // 1000 bytes a second make one byte a millisecond: the first job prints from 0 to 2000 ms, and
    // the second from 2000 to 5000 ms.
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(1000));
    AddPrinters({"Laser"});
    JOB_INFO_2A first = JobRecord("first", "tester", 0, 0);   // size 0: the document's
    first.TotalPages = 4;
    JOB_INFO_2A second = JobRecord("second", "tester", 0, 0);
    second.TotalPages = 3;
    DWORD ids[2] = {};
    ASSERT_TRUE(PlatformSpoolerAddJobWithDocument("Laser", &first, std::string(2000, 'a').data(), 2000, &ids[0]));
    ASSERT_TRUE(PlatformSpoolerAddJobWithDocument("Laser", &second, std::string(3000, 'b').data(), 3000, &ids[1]));

    struct Expected
    {
        // PagesPrinted counts whole pages, rounded down from the share of the time passed. At 1999
        // ms the first job has 4 * 1999 / 2000, so 3 pages; at 4999 ms the second has 3 * 2999 /
        // 3000, so 2. Time is the milliseconds the job itself has printed.
        DWORD Id, Status, PagesPrinted, Time;
    };
    struct Moment
    {
        DWORD At;   // milliseconds after the jobs were added
        DWORD PrinterStatus;
        std::vector<Expected> Jobs;
    };
    // The second job starts when the first ends, not when someone looks:
    // nobody looks between 1999 and 4999.
    const Moment moments[] = {
        {0, PRINTER_STATUS_PRINTING, {{ids[0], JOB_STATUS_PRINTING, 0, 0}, {ids[1], 0, 0, 0}}},
        {500, PRINTER_STATUS_PRINTING, {{ids[0], JOB_STATUS_PRINTING, 1, 500}, {ids[1], 0, 0, 0}}},
        {1999, PRINTER_STATUS_PRINTING, {{ids[0], JOB_STATUS_PRINTING, 3, 1999}, {ids[1], 0, 0, 0}}},
        {4999, PRINTER_STATUS_PRINTING, {{ids[1], JOB_STATUS_PRINTING, 2, 2999}}},
        {5000, 0, {}},
        {90000, 0, {}},
    };
    // The table gives moments counted from the start, but the clock is moved by steps: from 1999
    // to 4999 it advances 3000 ms in one go.
    DWORD now = 0;
    for (const Moment& moment : moments) {
        PlatformAdvanceClock(moment.At - now);
        now = moment.At;
        EXPECT_EQ(ReadPrinter("Laser").Status, moment.PrinterStatus) << "at " << moment.At;
        std::vector<JobView> jobs = ListJobs("Laser");
        ASSERT_EQ(jobs.size(), moment.Jobs.size()) << "at " << moment.At;
        for (size_t index = 0; index < jobs.size(); ++index) {
            EXPECT_EQ(jobs[index].JobId, moment.Jobs[index].Id) << "at " << moment.At;
            EXPECT_EQ(jobs[index].StatusBits, moment.Jobs[index].Status) << "at " << moment.At;
            EXPECT_EQ(jobs[index].PagesPrinted, moment.Jobs[index].PagesPrinted) << "at " << moment.At;
            EXPECT_EQ(jobs[index].Time, moment.Jobs[index].Time) << "at " << moment.At;
            // Positions count from 1 and close up when a job leaves: the second job has position 2
            // at 1999 ms and position 1 at 4999 ms.
            EXPECT_EQ(jobs[index].Position, index + 1) << "at " << moment.At;
        }
    }
    // Printed jobs leave the queue; their output stays.
    EXPECT_EQ(StoredDocument(ids[0]), std::string(2000, 'a'));
    EXPECT_EQ(StoredDocument(ids[1]), std::string(3000, 'b'));
}

TEST_F(EmbeddedSpooler, PausingStopsTheDeviceAndResumingGoesOnFromThen)
{
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(1000));
    // Added paused, so that the job is still whole when the rate is changed below; the new rate
    // then holds for a job that was queued under the old one.
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    DWORD job = AddJobs("Laser", {"tester"})[0];   // 100 bytes: 100 ms of printing
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(100)); // now 1000 ms
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));

    // A paused printer keeps its queue however long it waits.
    PlatformAdvanceClock(3600 * 1000);
    ASSERT_EQ(ListJobs(printer.Get()).size(), 1u);
    EXPECT_EQ(ListJobs(printer.Get())[0].StatusBits, 0u);

    struct Step
    {
        const char* Name;
        DWORD Advance;       // before the command
        DWORD Command;       // printer command; 0: none
        // Not looked at in the step where the job is gone.
        DWORD Time;          // the job's printing time afterwards
        bool Printing;
        bool Gone;
    };
    // Printing time adds up only while the printer runs: 400 + 599 gives 999 ms, and 1 more
    // completes the 1000. The 50000 ms spent paused add nothing; if they did, the job would be
    // gone at the second resume.
    const Step steps[] = {
        {"resumed", 0, PRINTER_CONTROL_RESUME, 0, true, false},
        {"printed a while", 400, 0, 400, true, false},
        {"paused", 0, PRINTER_CONTROL_PAUSE, 400, false, false},
        {"paused for long", 50000, 0, 400, false, false},
        {"resumed again", 0, PRINTER_CONTROL_RESUME, 400, true, false},
        {"nearly done", 599, 0, 999, true, false},
        {"done", 1, 0, 0, false, true},
    };
    for (const Step& step : steps) {
        // The clock moves first, so the command takes effect at the end of the step. A step with a
        // command here advances by 0 and so acts at the very moment the step before it ended.
        PlatformAdvanceClock(step.Advance);
        if (step.Command) {
            // Level 0 with no record means that the last argument is a control command, not a
            // change of the printer's settings.
            ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, step.Command)) << step.Name;
        }
        std::vector<JobView> jobs = ListJobs(printer.Get());
        if (step.Gone) {
            EXPECT_TRUE(jobs.empty()) << step.Name;
            continue;
        }
        ASSERT_EQ(jobs.size(), 1u) << step.Name;
        EXPECT_EQ(jobs[0].JobId, job);
        EXPECT_EQ(jobs[0].Time, step.Time) << step.Name;
        // Compares the printing bit alone; other status bits of the job are left out of this
        // check.
        EXPECT_EQ((jobs[0].StatusBits & JOB_STATUS_PRINTING) != 0, step.Printing) << step.Name;
    }
}

TEST_F(EmbeddedSpooler, APausedJobIsPassedOverAndARestartedOneBeginsAgain)
{
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(100));   // 100-byte jobs take a second
    // Paused at first, so that the first job can be paused before the device takes it. On a
    // running printer it would start printing as soon as it was added.
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    std::vector<DWORD> ids = AddJobs("Laser", {"tester", "tester", "tester"});
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(SetJobA(printer.Get(), ids[0], 0, nullptr, JOB_CONTROL_PAUSE));
    ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_RESUME));

    // Lists the queue anew at each call, so the result shows the state at the clock's current
    // time.
    auto statuses = [&] {
        std::vector<std::pair<DWORD, DWORD>> result;
        for (const JobView& job : ListJobs(printer.Get()))
            result.push_back({job.JobId, job.StatusBits});
        return result;
    };
    using Jobs = std::vector<std::pair<DWORD, DWORD>>;
    EXPECT_EQ(statuses(), (Jobs{{ids[0], JOB_STATUS_PAUSED}, {ids[1], JOB_STATUS_PRINTING}, {ids[2], 0}}));

    // Pausing the running job hands the device to the next one.
    PlatformAdvanceClock(300);
    // By now the second job has printed 300 of its 1000 ms. The pause keeps that share, which is
    // why it needs just 700 ms more when it is resumed at the end.
    ASSERT_TRUE(SetJobA(printer.Get(), ids[1], 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ(statuses(),
              (Jobs{{ids[0], JOB_STATUS_PAUSED}, {ids[1], JOB_STATUS_PAUSED}, {ids[2], JOB_STATUS_PRINTING}}));
    EXPECT_EQ(ListJobs(printer.Get())[1].Time, 300u);

    // Restarting the running job begins it again from now.
    PlatformAdvanceClock(700);
    // The third job stands at 700 of 1000 ms here. Had the restart kept that, the next 700 ms
    // would finish it; that it is still listed, with a time of 700, shows that it began from 0.
    ASSERT_TRUE(SetJobA(printer.Get(), ids[2], 0, nullptr, JOB_CONTROL_RESTART));
    PlatformAdvanceClock(700);
    EXPECT_EQ(ListJobs(printer.Get())[2].Time, 700u);
    // 700 + 300 completes the restarted job. The two left are both paused, so the device stands
    // idle with jobs in the queue.
    PlatformAdvanceClock(300);
    EXPECT_EQ(statuses(), (Jobs{{ids[0], JOB_STATUS_PAUSED}, {ids[1], JOB_STATUS_PAUSED}}));

    // Resumed, the half-printed job finishes what it had left.
    ASSERT_TRUE(SetJobA(printer.Get(), ids[1], 0, nullptr, JOB_CONTROL_RESUME));
    // The second job had 1000 - 300 = 700 ms left: after 699 it is still there, and 1 ms later it
    // is gone.
    PlatformAdvanceClock(699);
    EXPECT_EQ(statuses().size(), 2u);
    PlatformAdvanceClock(1);
    EXPECT_EQ(statuses(), (Jobs{{ids[0], JOB_STATUS_PAUSED}}));
}

// A new document takes the printer's default priority and its place by
// it: behind the printing job and the waiting jobs of its priority or
// higher, ahead of the lower ones; and it prints in that order.
TEST_F(EmbeddedSpooler, ANewJobQueuesByItsPriority)
{
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(100));   // 100-byte jobs take a second
    PRINTER_INFO_2A record = PrinterRecord("Laser");
    // Taken by the documents printed below, which name no priority themselves. The jobs set up
    // from records keep the priority of their record.
    record.DefaultPriority = 5;
    record.Status = PRINTER_STATUS_PAUSED;
    ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1));
    std::vector<JOB_INFO_2A> jobs = {JobRecord("Low", "tester"), JobRecord("High", "tester"),
                                     JobRecord("Same", "tester"), JobRecord("Lower", "tester")};
    jobs[1].Priority = 9;
    jobs[2].Priority = 5;
    std::vector<DWORD> ids(jobs.size());
    ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", jobs.data(), static_cast<DWORD>(jobs.size()), ids.data()));

    auto queue = [] {
        std::vector<std::string> order;
        for (const JobView& job : ListJobs("Laser"))
            order.push_back(job.Document.value_or("") + " " + std::to_string(job.Priority) + " @" +
                            std::to_string(job.Position));
        return order;
    };
    using Order = std::vector<std::string>;
    // Set up as given: the queue is the order of the records.
    ASSERT_EQ(queue(), (Order{"Low 1 @1", "High 9 @2", "Same 5 @3", "Lower 1 @4"}));

    // The new job goes right behind the last one of priority 5 or higher, "Same", and ahead of
    // "Lower". It does not move ahead of "Low" at the front, although that has priority 1 as well:
    // jobs already queued in that order stay as they are.
    PrintDocument("Laser", std::string(100, 'n'), "New");
    EXPECT_EQ(queue(), (Order{"Low 1 @1", "High 9 @2", "Same 5 @3", "New 5 @4", "Lower 1 @5"}));

    // Printing, the first job keeps the device; a new one of priority 5
    // again goes behind its equals, ahead of the low ones.
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    // Resuming starts "Low", the job at the front, in spite of its priority; the device takes the
    // queue by position.
    ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_RESUME));
    PrintDocument("Laser", std::string(100, 'm'), "Newer");
    EXPECT_EQ(queue(), (Order{"Low 1 @1", "High 9 @2", "Same 5 @3", "New 5 @4", "Newer 5 @5", "Lower 1 @6"}));

    // Reloaded, the store keeps that order, and the device drains it.
    Reload();
    EXPECT_EQ(queue(), (Order{"Low 1 @1", "High 9 @2", "Same 5 @3", "New 5 @4", "Newer 5 @5", "Lower 1 @6"}));
    // At a second a job, 3000 ms take "Low", "High" and "Same" off the front, and the other three
    // move up to positions 1 to 3.
    PlatformAdvanceClock(3000);
    EXPECT_EQ(queue(), (Order{"New 5 @1", "Newer 5 @2", "Lower 1 @3"}));
}

TEST_F(EmbeddedSpooler, ASubmittedDocumentPrintsOnceItsSpoolingEnds)
{
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(1000));
    AddPrinters({"Laser"});
    PrinterHolder printer(OpenWith("Laser", 0));
    DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
    // Returns the job's id, or 0 on failure. The record goes in as a byte pointer because the
    // level, 1 here, tells which structure it is.
    DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    std::string bytes(1500, 'z');
    ASSERT_TRUE(WritePrinter(printer.Get(), bytes.data(), 1500, &written));
    // The 1500 bytes would need 1500 ms, so a device that took unfinished documents would have
    // printed this one long ago.
    PlatformAdvanceClock(10000);
    // Still being spooled: the device does not take it.
    ASSERT_EQ(ListJobs(printer.Get()).size(), 1u);
    EXPECT_EQ(ListJobs(printer.Get())[0].StatusBits, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    ASSERT_TRUE(EndDocPrinter(printer.Get()));
    // The job's time starts at the end of its spooling, not at its first byte: the 10000 ms spent
    // waiting count for nothing, and it still takes the full 1500 ms.
    EXPECT_EQ(ListJobs(printer.Get())[0].StatusBits, static_cast<DWORD>(JOB_STATUS_PRINTING));
    PlatformAdvanceClock(1500);
    EXPECT_TRUE(ListJobs(printer.Get()).empty());
    EXPECT_EQ(StoredDocument(job), bytes);
}

TEST_F(EmbeddedSpooler, HeldDevicesLeaveQueuesAsTheyWereSetUp)
{
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(1000));
    ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
    AddPrinters({"Laser"}, PRINTER_STATUS_TONER_LOW);
    // Two jobs marked as printing on one printer are a state the device would not bring about
    // itself. The hold has to keep it exactly as given.
    std::vector<DWORD> ids = AddJobs("Laser", {"tester", "guest"}, JOB_STATUS_PRINTING);   // 100 ms each

    PlatformAdvanceClock(24 * 3600 * 1000);
    Reload();   // the hold is part of the state
    EXPECT_EQ(ReadPrinter("Laser").Status, static_cast<DWORD>(PRINTER_STATUS_TONER_LOW));
    std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].StatusBits, static_cast<DWORD>(JOB_STATUS_PRINTING));
    EXPECT_EQ(jobs[1].StatusBits, static_cast<DWORD>(JOB_STATUS_PRINTING));

    // Let go, the device works through the queue from now on.
    ASSERT_TRUE(PlatformSpoolerHoldDevices(FALSE));
    EXPECT_EQ(ReadPrinter("Laser").Status, static_cast<DWORD>(PRINTER_STATUS_TONER_LOW | PRINTER_STATUS_PRINTING));
    // The day spent on hold counts as no printing: the first job still needs its full 100 ms from
    // the release, and the second another 100.
    PlatformAdvanceClock(100);
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{ids[1]});
    PlatformAdvanceClock(100);
    EXPECT_TRUE(JobIds("Laser").empty());
    EXPECT_EQ(ReadPrinter("Laser").Status, static_cast<DWORD>(PRINTER_STATUS_TONER_LOW));

    // A reset lets the devices work too.
    ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
    // The reset drops the printers as well as the hold, so "Laser" can be added again under the
    // same name; its job then prints at once.
    ASSERT_TRUE(PlatformSpoolerReset());
    AddPrinters({"Laser"});
    AddJobs("Laser", {"tester"});
    EXPECT_EQ(ListJobs("Laser")[0].StatusBits, static_cast<DWORD>(JOB_STATUS_PRINTING));
}

// --- Persistence -----------------------------------------------------------------------------

TEST_F(EmbeddedSpooler, EveryFieldSurvivesAReloadWhateverItsText)
{
    // A variable of its own because the table below keeps a plain pointer to its characters, which
    // has to stay valid until the last comparison.
    const std::string longText(20000, 'x');
    const char* texts[] = {
        "plain",          "",  "%41 is not A", "line\nbreak\r\n", "tab\there", "\x7f\x01\x1f", "  spaced  ",
        "key=value",      "[Job]", "# not a comment", "\xE9\xFC\xA0 high", longText.c_str(), nullptr,
    };
    std::vector<PRINTER_INFO_2A> printers;
    // Filled completely before the loop below takes pointers into it. Growing the vector moves its
    // strings, and the characters of a short string may lie inside the string object itself, so
    // pointers taken along the way could be left dangling.
    std::vector<std::string> names;
    for (size_t index = 0; index < std::size(texts); ++index)
        names.push_back("Printer " + std::to_string(index));
    for (size_t index = 0; index < std::size(texts); ++index) {
        PRINTER_INFO_2A record = {};
        record.pPrinterName = Writable(names[index].c_str());
        // The name is numbered because two printers cannot share one. The other text fields take
        // the same awkward text, so each text is tried in each of these fields.
        record.pServerName = record.pShareName = record.pPortName = record.pDriverName = record.pComment =
            record.pLocation = record.pSepFile = record.pPrintProcessor = record.pDatatype = record.pParameters =
                Writable(texts[index]);
        record.Attributes = 0x40 + static_cast<DWORD>(index);
        record.Priority = 99;
        record.DefaultPriority = 3;
        record.StartTime = 60;
        record.UntilTime = 1380;
        // Differs from row to row, like the attributes, so that records coming back in the wrong
        // order or mixed up would show. The paused bit keeps the device from touching the jobs of
        // "Printer 1".
        record.Status = PRINTER_STATUS_PAUSED | (static_cast<DWORD>(index) << 8);
        record.AveragePPM = 0xFFFFFFFF;
        printers.push_back(record);
    }
    ASSERT_TRUE(PlatformSpoolerAddPrinters(printers.data(), static_cast<DWORD>(printers.size())));
    std::vector<JOB_INFO_2A> jobs;
    for (size_t index = 0; index < std::size(texts); ++index) {
        JOB_INFO_2A job = {};
        job.pMachineName = job.pUserName = job.pDocument = job.pNotifyName = job.pDatatype = job.pPrintProcessor =
            job.pParameters = job.pDriverName = job.pStatus = Writable(texts[index]);
        // Jobs that are paused are not taken by the device, so the time of 5 and the one page
        // printed can be expected back unchanged.
        job.Status = JOB_STATUS_PAUSED | JOB_STATUS_ERROR;
        job.Priority = 7;
        job.StartTime = 1;
        job.UntilTime = 2;
        job.TotalPages = 3;
        job.Size = 4;
        job.Time = 5;
        job.PagesPrinted = 1;
        // Every part is at or near the end of its range, where a wrong conversion would spill over
        // into the year 2000. No weekday is given; the one checked after the reload follows from
        // the date.
        job.Submitted = MakeTime(1999, 12, 31, 23, 59, 58, 999);
        jobs.push_back(job);
    }
    ASSERT_TRUE(PlatformSpoolerAddJobs("Printer 1", jobs.data(), static_cast<DWORD>(jobs.size()), nullptr));
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("Printer 3"));

    // Taken before the reload, so that some fields are compared with what the spooler itself
    // reported earlier and others with the text that was put in.
    std::vector<PrinterView> printersBefore = ListPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS);
    std::vector<JobView> jobsBefore = ListJobs("Printer 1");
    Reload();
    std::vector<PrinterView> printersAfter = ListPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS);
    std::vector<JobView> jobsAfter = ListJobs("Printer 1");

    ASSERT_EQ(printersAfter.size(), std::size(texts));
    ASSERT_EQ(jobsAfter.size(), std::size(texts));
    for (size_t index = 0; index < std::size(texts); ++index) {
        const PrinterView& printer = printersAfter[index];
        EXPECT_EQ(printer.Comment, TextOf(texts[index])) << index;
        EXPECT_EQ(printer.SepFile, TextOf(texts[index])) << index;
        EXPECT_EQ(printer.Parameters, printersBefore[index].Parameters) << index;
        EXPECT_EQ(printer.Attributes, printersBefore[index].Attributes) << index;
        EXPECT_EQ(printer.Status, printersBefore[index].Status) << index;
        EXPECT_EQ(printer.AveragePPM, 0xFFFFFFFFu) << index;
        EXPECT_EQ(printer.UntilTime, 1380u) << index;
        // The jobs were all added to "Printer 1", the row with index 1; a job tied to the wrong
        // printer by the reload would change two of these counts.
        EXPECT_EQ(printer.Jobs, index == 1 ? std::size(texts) : 0u) << index;

        const JobView& job = jobsAfter[index];
        EXPECT_EQ(job.JobId, jobsBefore[index].JobId) << index;
        EXPECT_EQ(job.Document, TextOf(texts[index])) << index;
        EXPECT_EQ(job.Status, TextOf(texts[index])) << index;
        EXPECT_EQ(job.MachineName, TextOf(texts[index])) << index;
        EXPECT_EQ(job.StatusBits, static_cast<DWORD>(JOB_STATUS_PAUSED | JOB_STATUS_ERROR)) << index;
        EXPECT_EQ(job.Time, 5u) << index;
        EXPECT_EQ(job.PagesPrinted, 1u) << index;
        EXPECT_EQ(job.Submitted.wYear, 1999) << index;
        EXPECT_EQ(job.Submitted.wMilliseconds, 999) << index;
        EXPECT_EQ(job.Submitted.wDayOfWeek, 5) << index;   // a Friday
    }
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{"Printer 3"});

    // A person can read what the spooler holds.
    std::string state = StateText();
    EXPECT_NE(state.find("[Printer]\n"), std::string::npos);
    EXPECT_NE(state.find("Name=Printer 0\n"), std::string::npos);
    // Line breaks inside a value are written as percent codes, "\n" as %0A and "\r\n" as %0D%0A. A
    // value thus stays on one line and cannot be taken for a further key or section.
    EXPECT_NE(state.find("Comment=line%0Abreak%0D%0A\n"), std::string::npos);
    EXPECT_NE(state.find("Default=Printer 3\n"), std::string::npos);
}

TEST_F(EmbeddedSpooler, APrintingJobGoesOnAcrossAReload)
{
    ASSERT_TRUE(PlatformSpoolerSetDrainRate(1000));
    AddPrinters({"Laser"});
    DWORD job = AddJobs("Laser", {"tester"})[0];   // 100 ms
    // 40 of the 100 ms pass before the first reload and 60 after it. The job finishes at exactly
    // 100 in all, so the reload neither restarts it nor loses time.
    PlatformAdvanceClock(40);
    Reload();
    ASSERT_EQ(ListJobs("Laser").size(), 1u);
    EXPECT_EQ(ListJobs("Laser")[0].Time, 40u);
    PlatformAdvanceClock(60);
    Reload();
    EXPECT_TRUE(ListJobs("Laser").empty());
    // No value at all is different from an empty document: a job spooled without a byte has a
    // document of length 0.
    EXPECT_FALSE(StoredDocument(job).has_value());   // set up without a document
}

// --- Documents -------------------------------------------------------------------------------

TEST_F(EmbeddedSpooler, ManySmallWritesAreBufferedAndStoredExactlyAtThePageEnd)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    PrinterHolder printer(OpenWith("Laser", 0));
    DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
    DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(StartPagePrinter(printer.Get()));

    std::string expected;
    // The pieces come to 10 * 2 + 90 * 3 + 900 * 4 = 3890 bytes, far below the 256 KB buffer, so a
    // full buffer cannot force them out before the page ends.
    for (int index = 0; index < 1000; ++index) {
        std::string piece = std::to_string(index) + ";";
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(printer.Get(), piece.data(), static_cast<DWORD>(piece.size()), &written));
        ASSERT_EQ(written, piece.size());
        expected += piece;
    }
    // Nothing reached the file yet: the writes stayed in the spooler.
    EXPECT_EQ(StoredDocument(job), std::string());
    // The size in the queue counts the bytes already stored, so it stays 0 as long as they are in
    // the buffer.
    EXPECT_EQ(ListJobs(printer.Get())[0].Size, 0u);
    ASSERT_TRUE(EndPagePrinter(printer.Get()));
    EXPECT_EQ(StoredDocument(job), expected);
    EXPECT_EQ(ListJobs(printer.Get())[0].Size, expected.size());
    ASSERT_TRUE(EndDocPrinter(printer.Get()));
    // Ending the document must not store the page's bytes a second time: the buffer was emptied at
    // the page end.
    EXPECT_EQ(StoredDocument(job), expected);
}

TEST_F(EmbeddedSpooler, DocumentsKeepEveryByteWhateverTheWriteSizes)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // A fixed seed gives the same bytes and the same pieces in every run, so a failure can be
    // repeated.
    std::mt19937 random(12345);
    struct Case
    {
        const char* Name;
        size_t Total;
        // The upper limit for the random length of a write. It has to be at least 1, even for the
        // empty document, as lengths are drawn modulo this number.
        size_t LargestWrite;
    };
    const Case cases[] = {
        {"empty", 0, 1},
        {"one byte", 1, 1},
        {"small pieces", 70000, 100},
        // Pieces up to 256 bytes are copied by the spooler's own moves,
        // longer ones by memcpy.
        {"pieces on both sides of the inline copy", 200000, 600},
        // The spooler buffers 256 KB: pieces that fill it, overflow it and
        // outgrow it.
        {"pieces around the buffer size", 3 << 20, 300000},
        {"one huge piece", 1 << 20, 1 << 20},
    };
    for (const Case& test : cases) {
        std::string bytes(test.Total, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        PrinterHolder printer(OpenWith("Laser", 0));
        DOC_INFO_1A info = {Writable(test.Name), nullptr, Writable("RAW")};
        DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(job, 0u) << test.Name;
        // The empty document skips this loop, so it is started and ended without a single write.
        for (size_t done = 0; done < bytes.size();) {
            // With a limit of 600 the lengths run from 1 to 600. The last piece is cut to what is
            // left, so the pieces add up to exactly the total.
            size_t piece = std::min<size_t>(bytes.size() - done, 1 + random() % test.LargestWrite);
            DWORD written = 0;
            ASSERT_TRUE(WritePrinter(printer.Get(), &bytes[done], static_cast<DWORD>(piece), &written)) << test.Name;
            ASSERT_EQ(written, piece) << test.Name;
            done += piece;
        }
        ASSERT_TRUE(EndDocPrinter(printer.Get())) << test.Name;
        // Compared inside EXPECT_TRUE, a mismatch prints the name of the case; EXPECT_EQ would
        // print megabytes of random bytes.
        EXPECT_TRUE(StoredDocument(job) == bytes) << test.Name;
        // The paused printer keeps the jobs of the earlier cases, and the newest one is last in
        // the queue.
        EXPECT_EQ(ListJobs(printer.Get()).back().Size, bytes.size()) << test.Name;
    }
}

TEST_F(EmbeddedSpooler, AFailedStoreFailsTheWritesAndMarksTheJob)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // In a child whose files may not grow beyond 150000 bytes.
    int result = InChild([] {
        // The limit holds for the whole process and would hamper the tests after this one, so it
        // is set in a child. It applies to each file by itself, not to their sum.
        rlimit limit = {150000, 150000};
        // By default this signal ends a process that writes beyond the limit. Ignored, it lets the
        // write fail with an error, which the spooler can then report.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        HANDLE printer = OpenWith("Laser", 0);
        DOC_INFO_1A info = {Writable("big"), nullptr, Writable("RAW")};
        if (!printer || StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0)
            return 11;
        // 1 MB in all, well beyond what the spooler buffers (256 KB), so
        // that the writes themselves meet the limit.
        const int pieces = 100;
        std::string piece(10000, 'p');
        // firstFailure starts at the number of pieces, which means no failure; the final check
        // then rejects a run in which everything succeeded.
        int failures = 0, firstFailure = pieces;
        DWORD firstError = 0;
        for (int index = 0; index < pieces; ++index) {
            DWORD written = 0;
            if (!WritePrinter(printer, piece.data(), 10000, &written)) {
                if (failures++ == 0) {
                    firstError = GetLastError();
                    firstFailure = index;
                }
                // A failed write has to report 0 bytes, so that a caller does not believe a part
                // of the piece was taken.
                if (written != 0)
                    return 12;
            }
        }
        bool ended = EndDocPrinter(printer);
        ClosePrinter(printer);
        // Every write after the first failure fails too, and so does the end.
        if (firstError != ERROR_DISK_FULL)
            return 13;
        // The whole condition decides between 0 and 14. If the first failure came at index 26, for
        // example, there must be 100 - 26 = 74 failures: not one later write may succeed, since
        // that would leave a hole in the document.
        return firstFailure < pieces && failures == pieces - firstFailure && !ended ? 0 : 14;
    });
    ASSERT_EQ(result, 0);
    std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].StatusBits, static_cast<DWORD>(JOB_STATUS_ERROR));
    std::optional<std::string> stored = StoredDocument(jobs[0].JobId);
    ASSERT_TRUE(stored.has_value());
    // How much was stored depends on when the buffer was written out, so the test sets an upper
    // limit and checks that what is there is an unbroken start of the document.
    EXPECT_LE(stored->size(), 150000u);
    EXPECT_EQ(*stored, std::string(stored->size(), 'p'));
    EXPECT_EQ(jobs[0].Size, stored->size());
}

// --- Processes -----------------------------------------------------------------------------

TEST_F(EmbeddedSpooler, ProcessesPrintingAtOnceLoseNothing)
{
    AddPrinters({"Shared"}, PRINTER_STATUS_PAUSED);
    EXPECT_TRUE(ListJobs("Shared").empty());   // the parent has read the state before
    const int children = 3, documents = 25;
    std::vector<pid_t> pids;
    for (int child = 0; child < children; ++child) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child's exit code is its number of failures, at most 25, which fits into the 8
            // bits of an exit status.
            int failures = 0;
            for (int document = 0; document < documents; ++document) {
                std::string name = "child " + std::to_string(child) + " document " + std::to_string(document);
                if (PrintDocument("Shared", name + " contents", name.c_str()) == 0)
                    ++failures;
            }
            // Leaving here also keeps the child out of the outer loop, where it would fork
            // children of its own, and out of the checks meant for the parent.
            _exit(failures);
        }
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    // Waiting starts after the last child was forked, so the three can run side by side; waiting
    // inside the loop above would run them one after another.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    std::vector<JobView> jobs = ListJobs("Shared");
    ASSERT_EQ(jobs.size(), static_cast<size_t>(children * documents));
    std::set<DWORD> ids;
    std::set<std::string> names;
    for (const JobView& job : jobs) {
        ids.insert(job.JobId);
        ASSERT_TRUE(job.Document.has_value());
        names.insert(*job.Document);
        // The contents repeat the job's name, so bytes that ended up in another job's document are
        // noticed, not just lost ones.
        EXPECT_EQ(StoredDocument(job.JobId), *job.Document + " contents");
        EXPECT_EQ(job.StatusBits, 0u);
    }
    // Sets drop duplicates: fewer than 75 ids would mean that two processes were given the same
    // one, and fewer than 75 names that a document was recorded twice.
    EXPECT_EQ(ids.size(), jobs.size());
    EXPECT_EQ(names.size(), jobs.size());
}

TEST_F(EmbeddedSpooler, ACrashBeforeARequestIsCommittedLeavesTheStateBeforeIt)
{
    AddPrinters({"Before"});
    int result = InChild([this] {
        // Armed inside the child, so the parent's copy of the spooler is not affected. The next
        // request that saves, here adding "Lost", ends the process with the special exit code.
        PlatformSpoolerCrashDuringNextSave();
        AddPrinters({"Lost"});
        return 0;   // not reached
    });
    EXPECT_EQ(result, PLATFORM_SPOOLER_CRASH_EXIT_CODE);

    Reload();
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), std::vector<std::string>{"Before"});
    // Shows more than that the old state can be read: the store also accepts changes again after a
    // process died in the middle of one.
    AddPrinters({"After"});
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), (std::vector<std::string>{"Before", "After"}));
}

TEST_F(EmbeddedSpooler, AJobWhoseWriterIsGoneIsMarkedAsAnErrorAndKeepsItsBytes)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // The writer stores "stored " at its page end and writes "buffered",
    // then goes without ending the document: its process ends (the buffer
    // lost with it), or dies while the end is recorded, or the end cannot
    // be recorded, the store's log being unable to grow (a full disk): the
    // buffer is stored then, and the end fails.
    enum class Ending { ProcessEnds, CrashAtTheEnd, StoreFull };
    struct Case
    {
        const char* Name;
        Ending End;
        int ExitCode;
        // The document as it must be found afterwards; the job's size has to match it, 7 bytes for
        // "stored " and 15 for both parts.
        std::string Stored;
    };
    const Case cases[] = {
        {"the process ended", Ending::ProcessEnds, 0, "stored "},
        {"the end could not be recorded", Ending::CrashAtTheEnd, PLATFORM_SPOOLER_CRASH_EXIT_CODE, "stored buffered"},
        {"the disk was full at the end", Ending::StoreFull, 0, "stored buffered"},
    };
    for (const Case& test : cases) {
        int result = InChild([&] {
            PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
            DOC_INFO_1A info = {const_cast<char*>(test.Name), nullptr, nullptr};
            DWORD written = 0;
            // The page end between the two writes makes the difference: it stores the first 7
            // bytes, while the 8 after it stay in the buffer. The calls are chained by ||, so the
            // first failure skips the rest.
            if (StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)) == 0 ||
                !StartPagePrinter(printer.Get()) || !WritePrinter(printer.Get(), Writable("stored "), 7, &written) ||
                !EndPagePrinter(printer.Get()) || !WritePrinter(printer.Get(), Writable("buffered"), 8, &written))
                return 1;
            if (test.End == Ending::CrashAtTheEnd) {
                // Set just before the end of the document, so that the save it hits is the one
                // recording that end. The buffered bytes are stored before that save, so they
                // survive the crash.
                PlatformSpoolerCrashDuringNextSave();
                EndDocPrinter(printer.Get());
            } else if (test.End == Ending::StoreFull) {
                // Room for the document's bytes, none for a page of the log.
                signal(SIGXFSZ, SIG_IGN);
                // 64 bytes leave room for the 15 of the document. The log is written in far larger
                // pieces, so recording the end fails although storing the buffer worked.
                rlimit limit = {64, 64};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 2;
                // Without the marker, an ERROR_DISK_FULL left over from an earlier call could pass
                // for the result of this one.
                ArmLastError();
                if (EndDocPrinter(printer.Get()) || GetLastError() != ERROR_DISK_FULL)
                    return 3;
            }
            // A plain return would run the destructor of the printer holder. Leaving by _exit
            // skips it, so the writer disappears with its document still open.
            _exit(0);
        });
        ASSERT_EQ(result, test.ExitCode) << test.Name;
        std::vector<JobView> jobs = ListJobs("Laser");
        ASSERT_FALSE(jobs.empty()) << test.Name;
        const JobView& job = jobs.back();
        EXPECT_EQ(job.Document, std::string(test.Name));
        EXPECT_EQ(job.StatusBits, static_cast<DWORD>(JOB_STATUS_ERROR)) << test.Name;
        EXPECT_EQ(job.Size, test.Stored.size()) << test.Name;
        EXPECT_EQ(StoredDocument(job.JobId), test.Stored) << test.Name;
        // It stays as marked, and goes when cancelled.
        Reload();
        EXPECT_EQ(ListJobs("Laser").back().StatusBits, static_cast<DWORD>(JOB_STATUS_ERROR)) << test.Name;
        PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
        // Cancelling also empties the queue for the next case, and lets the check after the loop
        // expect no jobs at all.
        EXPECT_TRUE(SetJobA(printer.Get(), job.JobId, 0, nullptr, JOB_CONTROL_CANCEL)) << test.Name;
    }
    EXPECT_TRUE(ListJobs("Laser").empty());
}

TEST_F(EmbeddedSpooler, AJobWhoseWriterLivesStaysSpoolingInEveryProcess)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // Two one-way channels replace waiting by time: on one the child says that its page is stored,
    // on the other the parent lets it finish the document.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    if (child == 0) {
        PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
        DOC_INFO_1A info = {const_cast<char*>("slow"), nullptr, nullptr};
        DWORD written = 0;
        bool ok = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)) != 0 &&
                  StartPagePrinter(printer.Get()) && WritePrinter(printer.Get(), Writable("abc"), 3, &written) &&
                  EndPagePrinter(printer.Get());
        char go = ok ? 'y' : 'n';
        // The child sends its byte and then blocks in read. Until the parent answers, it is alive
        // with an open document, which is the state the parent wants to look at.
        if (write(toParent[1], &go, 1) != 1 || read(toChild[0], &go, 1) != 1)
            _exit(2);
        ok = ok && EndDocPrinter(printer.Get());
        _exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    char ready = 0;
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'y');
    // The first look must not change anything, which is what the second one checks: had the first
    // marked the job as abandoned in the store, the next reload would show the error.
    for (int look = 0; look < 2; ++look) {
        Reload();
        std::vector<JobView> jobs = ListJobs("Laser");
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].StatusBits, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    }
    char go = 'y';
    EXPECT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    // Waiting for the child first makes sure that the end of the document is recorded before the
    // queue is read again.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
    std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].StatusBits, 0u);
    EXPECT_EQ(StoredDocument(jobs[0].JobId), std::string("abc"));
}

TEST_F(EmbeddedSpooler, ADamagedOrForeignStoreIsReportedOnceSetAsideAndStartedAnew)
{
    AddPrinters({"Laser", "Other"});
    AddJobs("Laser", {"tester", "tester"});
    const std::string good = ClosedStore();
    // The case with the damaged page overwrites bytes from offset 2 * 4096 on, within the third
    // page, so the file has to be longer than three pages of 4096 bytes.
    ASSERT_GT(good.size(), 3 * 4096u);
    // Overwrites bytes in place, so the file keeps its length and the rest of it stays sound.
    auto patched = [&](size_t offset, std::string bytes) {
        std::string file = good;
        file.replace(offset, bytes.size(), bytes);
        return file;
    };
    // In an SQLite file the 4 bytes at offset 60 are the user version and those at 68 the
    // application id, both big-endian: 0x63 in the last byte reads as 99. The strings are built
    // with a length because their zero bytes would otherwise end them.
    const DamagedStore cases[] = {
        {"garbage", std::string(8192, 'x'), "file is not a database"},
        {"a text file", "[Spooler]\nVersion=1\n[End]\n", "file is not a database"},
        {"another program's database", patched(68, std::string("\0\0\0\7", 4)), "not a job store of this spooler"},
        {"a newer schema", patched(60, std::string("\0\0\0\x63", 4)), "schema version 99"},
        {"a damaged page of printers", patched(2 * 4096, std::string(4000, '\xA5')), "damaged"},
        {"cut short", good.substr(0, good.size() / 2), ""},
    };
    for (const DamagedStore& test : cases) {
        // This file is SQLite's shared index to the log of the store used before. It does not
        // belong to the contents about to be written as spooler.db.
        std::filesystem::remove(m_directory + "/spooler.db-shm");
        WriteFile("spooler.db", test.Contents);
        std::string report = FirstRequestReports();
        EXPECT_NE(report.find(m_directory + "/spooler.db: "), std::string::npos) << test.Name << ": " << report;
        EXPECT_NE(report.find(test.Reason), std::string::npos) << test.Name << ": " << report;
        ExpectSetAside(test, report);

        // Once: the new store is sound, and works.
        EXPECT_EQ(FirstRequestReports(), "") << test.Name;
        // Adding a printer and reloading shows that the new store really is written to disk, not
        // just kept in memory.
        AddPrinters({"New"});
        Reload();
        EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), std::vector<std::string>{"New"}) << test.Name;
        // Makes the plain name free again. With the file left in place, the next case would be
        // moved to a numbered name and ExpectSetAside would read the wrong contents.
        std::filesystem::remove(m_directory + "/spooler.db.damaged");
    }
    // What was set aside before is never overwritten.
    WriteFile("spooler.db.damaged", "first");
    WriteFile("spooler.db", "second, not a database either");
    EXPECT_NE(FirstRequestReports().find("spooler.db.damaged.2"), std::string::npos);
    EXPECT_EQ(ReadFile("spooler.db.damaged"), "first");
    EXPECT_EQ(ReadFile("spooler.db.damaged.2"), "second, not a database either");
}

// The jobs are not read when a store is opened, only as a request needs
// them: damage there is found by the request that reads it, which then
// runs again on a new store, the damaged one set aside.
TEST_F(EmbeddedSpooler, DamagedJobsAreFoundWhenReadAndSetTheStoreAside)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    AddJobs("Laser", {"tester", "tester"});
    const std::string good = ClosedStore();
    // Makes a store that SQLite itself finds in order but whose records the spooler cannot accept.
    // It starts from the good copy each time, so changes do not add up, and closes the database
    // before reading the file, so that the change is in it and not in a log.
    auto changed = [&](const char* sql) {
        WriteFile("spooler.db", good);
        sqlite3* database = nullptr;
        EXPECT_EQ(sqlite3_open((m_directory + "/spooler.db").c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
        sqlite3_close(database);
        return ReadFile("spooler.db");
    };
    auto jobsPage = [&] {
        WriteFile("spooler.db", good);
        sqlite3* database = nullptr;
        EXPECT_EQ(sqlite3_open((m_directory + "/spooler.db").c_str(), &database), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        // Asks the store itself where the table begins, so the test does not depend on the order
        // in which the tables were created.
        sqlite3_prepare_v2(database, "SELECT rootpage FROM sqlite_master WHERE name = 'Jobs'", -1, &statement, nullptr);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const size_t page = static_cast<size_t>(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(database);
        std::string file = good;
        // SQLite numbers its pages from 1, so page 5, for example, starts at 4 * 4096 = 16384. The
        // bytes overwritten include the page's header, which is what makes the page unreadable.
        file.replace((page - 1) * 4096, 4000, std::string(4000, '\xA5'));
        return file;
    };
    const DamagedStore cases[] = {
        {"a job's submission time that is none", changed("UPDATE Jobs SET Submitted = 'soon' WHERE Id = 2"),
         "job 2: a record out of range"},
        {"a damaged page of jobs", jobsPage(), "database disk image is malformed"},
    };
    for (const DamagedStore& test : cases) {
        std::filesystem::remove(m_directory + "/spooler.db-shm");
        WriteFile("spooler.db", test.Contents);
        Reload();
        PrinterHolder printer(OpenWith("Laser", 0));
        // Opening the printer has to work in spite of the damage, because it needs no jobs. The
        // capture starts after it, so the report must come from listing them.
        ASSERT_TRUE(printer.IsOpen()) << test.Name << ": " << GetLastError();
        testing::internal::CaptureStderr();
        DWORD needed = 0, returned = 0;
        // A call without a buffer also fails on a sound store that holds jobs, for want of room.
        // It is the error code checked next that tells the two apart.
        EXPECT_FALSE(EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned)) << test.Name;
        // The request ran again on the new store, where the printer is gone.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED)) << test.Name;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(m_directory + "/spooler.db: " + test.Reason), std::string::npos)
            << test.Name << ": " << report;
        ExpectSetAside(test, report);
        std::filesystem::remove(m_directory + "/spooler.db.damaged");
    }
}

TEST_F(EmbeddedSpooler, AStoreOfAnEarlierSchemaIsBroughtForward)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    AddJobs("Laser", {"tester", "guest"});
    // The expected result of the upgrade: the text of the state has to be the same afterwards,
    // character for character.
    const std::string before = StateText();
    // Called for its effect, not for the contents it returns: the spooler lets go of the file, so
    // the statements below work on a store nobody else has open.
    ClosedStore();
    // What the first version of the store held: no network model, no
    // ports, no finished jobs.
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((m_directory + "/spooler.db").c_str(), &database), SQLITE_OK);
    // Takes away what later schemas added and sets the version back to 1. The version is what the
    // spooler goes by when it opens the file; with the current number left in it, the tables would
    // be missing without an upgrade being started.
    EXPECT_EQ(sqlite3_exec(database,
                           "DROP TABLE NetworkResources; ALTER TABLE Spooler DROP COLUMN NetworkSet; "
                           "DROP TABLE Ports; ALTER TABLE Spooler DROP COLUMN PortsSet; "
                           "ALTER TABLE Jobs DROP COLUMN HasDocument; ALTER TABLE Jobs DROP COLUMN FinishedAt; "
                           "ALTER TABLE Spooler DROP COLUMN StoreId; ALTER TABLE Spooler DROP COLUMN Commits; "
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);

    // Bringing a store forward is no damage, so it happens without a word. This is also the
    // request that does it, before the state is compared.
    EXPECT_EQ(FirstRequestReports(), "");
    EXPECT_EQ(StateText(), before);
    PlatformSetDemoNetwork();
    EXPECT_TRUE(AddPrinterConnectionA(Writable("\\\\FILESERVER\\Labels")));
    const char* ports[] = {"USB001"};
    EXPECT_TRUE(PlatformSpoolerSetPorts(ports, 1));
    // The connection and the port go into tables the upgrade had to create. After the reload they
    // can come from nowhere but the store.
    Reload();
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_CONNECTIONS), std::vector<std::string>{"\\\\FILESERVER\\Labels"});
    // The ports and the slow server came through the new columns too.
    const std::string after = StateText();
    EXPECT_NE(after.find("Ports=1\nPort=USB001\n"), std::string::npos) << after;
    EXPECT_NE(after.find("DelayMs=2000\n"), std::string::npos) << after;
}

TEST_F(EmbeddedSpooler, AnOldStateFileIsLeftAsItIsAndNamedOnce)
{
    AddPrinters({"Laser"});
    AddJobs("Laser", {"tester"});
    const std::string text = StateText();

    // A state folder holding a sound old state file and no store.
    const std::string root = m_directory;
    // The file helpers and Reload go by m_directory, so changing it moves the whole fixture to the
    // subfolder until it is set back at the end.
    m_directory = root + "/old";
    std::filesystem::create_directories(m_directory);
    WriteFile("state.txt", text);
    const std::string report = FirstRequestReports();
    // Compares the whole output, so a second line or a repeated message fails the test as well.
    EXPECT_EQ(report, "Quillet spooler: " + m_directory + "/state.txt: an old state file, no longer read; left as it is\n");
    EXPECT_TRUE(PrinterNames(PRINTER_ENUM_LOCAL).empty());
    EXPECT_EQ(ReadFile("state.txt"), text);
    // Neither name may appear: the file is not moved aside as taken over, nor as damaged.
    EXPECT_FALSE(Exists("state.txt.migrated"));
    EXPECT_FALSE(Exists("state.txt.damaged"));

    // The store it was named beside does not name it again.
    EXPECT_EQ(FirstRequestReports(), "");
    EXPECT_EQ(ReadFile("state.txt"), text);
    // The spooler has to leave the subfolder too, hence the Reload after the name is set back;
    // what follows the test then finds the fixture's own directory in use.
    m_directory = root;
    Reload();
}

// --- Set-up hooks and the demo ----------------------------------------------------------------

TEST_F(EmbeddedSpooler, SetUpJobsTakeTheirIdsAndPlacesAsGiven)
{
    AddPrinters({"Laser", "Other"}, PRINTER_STATUS_PAUSED);
    JOB_INFO_2A records[3] = {JobRecord("a", "u"), JobRecord("b", "u"), JobRecord("c", "u")};
    // The two records after it give no id, and get the ones that follow: 501 and 502.
    records[0].JobId = 500;
    DWORD ids[3] = {};
    ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", records, 3, ids));
    EXPECT_EQ(ids[0], 500u);
    EXPECT_EQ(ids[1], 501u);
    EXPECT_EQ(ids[2], 502u);

    JOB_INFO_2A inserted = JobRecord("first now", "u");
    // Positions count from 1, so this goes ahead of the three jobs already there. Its id is still
    // the next free one, 503: ids follow the order of adding, not the place in the queue.
    inserted.Position = 1;
    ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", &inserted, 1, nullptr));
    EXPECT_EQ(JobIds("Laser"), (std::vector<DWORD>{503, 500, 501, 502}));

    // An id in use anywhere is refused, and nothing of the call is kept.
    JOB_INFO_2A clash[2] = {JobRecord("new", "u"), JobRecord("clash", "u")};
    // The record before it is fine by itself and stands first, so an implementation that adds
    // records one by one would leave it in the queue when this one is refused. The id is taken on
    // "Laser" although the call is for "Other".
    clash[1].JobId = 501;
    ArmLastError();
    EXPECT_FALSE(PlatformSpoolerAddJobs("Other", clash, 2, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The refused call must not use up an id either: 503 was the last one given, so the document
    // printed next gets 504.
    EXPECT_TRUE(JobIds("Other").empty());

    // Printed documents get the next id after all of them.
    EXPECT_EQ(PrintDocument("Other", "x"), 504u);

    // Printer names are compared without regard to case, so the second record repeats the first.
    // The refusal covers the whole call, and "New" is not kept either.
    PRINTER_INFO_2A twice[2] = {PrinterRecord("New"), PrinterRecord("NEW")};
    ArmLastError();
    EXPECT_FALSE(PlatformSpoolerAddPrinters(twice, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), (std::vector<std::string>{"Laser", "Other"}));
}

TEST_F(EmbeddedSpooler, TheDemoHasAnIdlePrinterAPausedOneWithJobsAndAConnection)
{
    ASSERT_TRUE(PlatformSpoolerCreateDemo());
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), (std::vector<std::string>{"Office Laser", "Draft Printer"}));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_CONNECTIONS), std::vector<std::string>{"\\\\PRINTSERVER\\Plotter"});
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{"Office Laser"});
    EXPECT_EQ(ReadPrinter("Office Laser").Status, 0u);
    EXPECT_EQ(ReadPrinter("Draft Printer").Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));

    // A whole day passes, enough to empty the queue of a running printer. The demo's jobs are
    // still there because their printer is paused.
    PlatformAdvanceClock(24 * 3600 * 1000);
    std::vector<JobView> jobs = ListJobs("Draft Printer");
    ASSERT_EQ(jobs.size(), 3u);
    for (const JobView& job : jobs) {
        std::optional<std::string> stored = StoredDocument(job.JobId);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->size(), job.Size);
    }
    char device[256];
    // The entry holds the default printer as name, driver and port separated by commas, which is
    // how Windows programs look it up in the profile.
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_STREQ(device, "Office Laser,winspool,LPT1:");

    // The demo network holds the connection's share.
    PlatformSetDemoNetwork();
    EXPECT_TRUE(AddPrinterConnectionA(Writable("\\\\FILESERVER\\Labels")));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_CONNECTIONS),
              (std::vector<std::string>{"\\\\PRINTSERVER\\Plotter", "\\\\FILESERVER\\Labels"}));
}

TEST_F(EmbeddedSpooler, TheStateDirectoryComesFromTheEnvironment)
{
    const std::string root = m_directory + "-environment";
    // Clears what an earlier, interrupted run may have left, since an old spooler.db in one of the
    // folders would let the check below pass by itself.
    std::filesystem::remove_all(root);
    struct Saved
    {
        const char* Name;
        // No value means that the variable was not set, which is not the same as set but empty;
        // restoring has to tell the two apart. The text is copied because a later setenv may
        // invalidate the pointer getenv returned.
        std::optional<std::string> Value;
    };
    std::vector<Saved> saved;
    for (const char* name : {PLATFORM_SPOOLER_ENV, "XDG_STATE_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }

    struct Case
    {
        const char* Name;
        // Null in this and the next two fields means that the variable is removed for the case.
        const char* Spooler;
        const char* State;
        const char* Home;
        std::string Expected;
    };
    // The table below keeps pointers into these strings, so they have to live as long as it does.
    const std::string chosen = root + "/chosen", state = root + "/state", home = root + "/home";
    const Case cases[] = {
        {"the spooler variable first", chosen.c_str(), state.c_str(), home.c_str(), chosen},
        {"then the state home", nullptr, state.c_str(), home.c_str(), state + "/quillet/spooler"},
        {"then the home folder", nullptr, nullptr, home.c_str(), home + "/.local/state/quillet/spooler"},
    };
    for (const Case& test : cases) {
        // All three variables are handled in each case, by setting or removing them, so a value
        // from the case before cannot decide where the store goes.
        auto set = [](const char* name, const char* value) {
            value ? setenv(name, value, 1) : unsetenv(name);
        };
        set(PLATFORM_SPOOLER_ENV, test.Spooler);
        set("XDG_STATE_HOME", test.State);
        set("HOME", test.Home);
        // Null makes the spooler look for its directory again; the environment therefore has to be
        // in place before this call.
        ASSERT_TRUE(PlatformSpoolerSetDirectory(nullptr));
        AddPrinters({test.Name});
        EXPECT_TRUE(std::filesystem::exists(test.Expected + "/spooler.db")) << test.Name;
    }
    for (const Saved& entry : saved)
        entry.Value ? setenv(entry.Name, entry.Value->c_str(), 1) : unsetenv(entry.Name);
    // Moves the spooler back to its private directory before the test folders are deleted, so it
    // does not have a store open in a folder that is going away.
    ASSERT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
    std::filesystem::remove_all(root);
}

} // namespace
