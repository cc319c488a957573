// The finished jobs a printer keeps while it has "keep printed documents"
// (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS), the same on every print system
// behind the winspool calls (SpoolerWorlds.h): printed, failed and
// cancelled jobs stay with their outcome; the oldest leave past the
// limits; a restart prints the kept document again, byte for byte; a
// removal takes the job and its document.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SpoolerTestSupport.h"
#include "SpoolerWorlds.h"
#include "spooler/HistoryLimits.h"

namespace {

constexpr DWORD Finished = JOB_STATUS_RETAINED | JOB_STATUS_COMPLETE;

template <class World>
class SpoolerHistory : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.SetUp(WorldOptions{true});
        m_world.AddPrinter({"Laser"});
    }
    void TearDown() override { m_world.TearDown(); }

    // Switches "keep printed documents" through the printer's level 2
    // record, as the plug-in does.
    static void KeepPrinted(bool keep)
    {
        PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
        ASSERT_TRUE(printer.IsOpen()) << GetLastError();
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterA(printer.Get(), 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
        auto* record = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
        record->Attributes = keep ? record->Attributes | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS
                                  : record->Attributes & ~PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
        ASSERT_TRUE(SetPrinterA(printer.Get(), 2, buffer.data(), 0)) << GetLastError();
        EXPECT_EQ((ReadPrinter("Laser").Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0, keep);
    }

    static void Pause(bool paused)
    {
        PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
        ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, paused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME))
            << GetLastError();
    }

    // The queue; one that changes between the size asked and the read
    // (a job that ends meanwhile) is read again, as a program does.
    static std::vector<JobView> Queue()
    {
        PrinterHolder printer(OpenWith("Laser", 0));
        for (int attempt = 0; attempt < 20; ++attempt) {
            DWORD needed = 0, returned = 0;
            EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned);
            std::vector<BYTE> buffer(needed + 1);
            if (!EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, buffer.data(), needed, &needed, &returned)) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
                continue;
            }
            std::vector<JobView> jobs;
            for (DWORD index = 0; index < returned; ++index)
                jobs.push_back(ViewOf(reinterpret_cast<const JOB_INFO_2A*>(buffer.data())[index]));
            return jobs;
        }
        ADD_FAILURE() << "the queue changed at every read";
        return {};
    }

    // The queue once a condition on it holds, or as it is after the time
    // a print may take.
    static std::vector<JobView> QueueWhen(const std::function<bool(const std::vector<JobView>&)>& holds)
    {
        const auto deadline = std::chrono::steady_clock::now() + PrintTimeout;
        std::vector<JobView> jobs = Queue();
        while (!holds(jobs) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            jobs = Queue();
        }
        return jobs;
    }

    // The queue once every job in it has finished.
    static std::vector<JobView> FinishedQueue(size_t count)
    {
        return QueueWhen([count](const std::vector<JobView>& jobs) {
            size_t finished = 0;
            for (const JobView& job : jobs)
                finished += (job.StatusBits & Finished) == Finished;
            return jobs.size() == count && finished == count;
        });
    }

    // Prints a document and waits until it has printed (the queue holds
    // only finished jobs again); its id.
    DWORD PrintAndFinish(const std::string& bytes, const char* name)
    {
        const DWORD job = PrintDocument("Laser", bytes, name);
        EXPECT_NE(job, 0u) << GetLastError();
        QueueWhen([](const std::vector<JobView>& jobs) {
            for (const JobView& queued : jobs)
                if ((queued.StatusBits & Finished) != Finished)
                    return false;
            return !jobs.empty();
        });
        return job;
    }

    static DWORD Command(DWORD jobId, DWORD command)
    {
        PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
        ArmLastError();
        return SetJobA(printer.Get(), jobId, 0, nullptr, command) ? ERROR_SUCCESS : GetLastError();
    }

    World m_world;
};

using Worlds = testing::Types<EmbeddedWorld, CupsWorld>;
TYPED_TEST_SUITE(SpoolerHistory, Worlds, WorldNames);

const JobView* Named(const std::vector<JobView>& jobs, const std::string& document)
{
    for (const JobView& job : jobs)
        if (job.Document == document)
            return &job;
    return nullptr;
}

// When a finished job finished: its submission and its time, in seconds
// since 1970.
int64_t EndOf(const JobView& job)
{
    FILETIME submitted = {};
    SystemTimeToFileTime(&job.Submitted, &submitted);
    const uint64_t ticks = (uint64_t(submitted.dwHighDateTime) << 32) | submitted.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000u) - 11644473600 + job.Time / 1000;
}

TYPED_TEST(SpoolerHistory, PrintedFailedAndCancelledJobsStayWithTheirOutcome)
{
    TestFixture::KeepPrinted(true);
    const auto before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 2;
    this->PrintAndFinish("printed\n", "Printed");
    this->m_world.FailJob("Laser");
    TestFixture::Pause(true);
    const DWORD cancelled = PrintDocument("Laser", "cancelled\n", "Cancelled");
    ASSERT_EQ(TestFixture::Command(cancelled, JOB_CONTROL_CANCEL), static_cast<DWORD>(ERROR_SUCCESS));
    const auto after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + 2;

    const std::vector<JobView> jobs = TestFixture::FinishedQueue(3);
    struct Case
    {
        const char* Document;
        DWORD Outcome;
    };
    for (const Case& c : {Case{"Printed", JOB_STATUS_PRINTED}, Case{"Abandoned", JOB_STATUS_ERROR},
                          Case{"Cancelled", JOB_STATUS_DELETED}}) {
        SCOPED_TRACE(c.Document);
        const JobView* job = Named(jobs, c.Document);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->StatusBits & (Finished | JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED),
                  Finished | c.Outcome);
        EXPECT_GE(EndOf(*job), before);
        EXPECT_LE(EndOf(*job), after);
    }
    EXPECT_EQ(ReadPrinter("Laser").Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS,
              static_cast<DWORD>(PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS));

    // A printer that no longer keeps printed jobs lists none.
    TestFixture::KeepPrinted(false);
    EXPECT_EQ(TestFixture::Queue().size(), 0u);
}

// The oldest finished jobs leave first, past either limit: CUPS counts
// sizes in whole kilobytes, so three of 1000 bytes pass 2500 either way.
TYPED_TEST(SpoolerHistory, TheOldestFinishedJobsLeavePastTheLimits)
{
    TestFixture::KeepPrinted(true);
    struct Case
    {
        const char* Name;
        const char* Jobs;
        const char* Bytes;
    };
    const Case cases[] = {{"two jobs", "2", "50M"}, {"2500 bytes", "100", "2500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EnvironmentScope jobs(PLATFORM_SPOOLER_KEEP_JOBS_ENV, c.Jobs);
        EnvironmentScope bytes(PLATFORM_SPOOLER_KEEP_BYTES_ENV, c.Bytes);
        std::vector<DWORD> ids;
        for (const char* name : {"First", "Second", "Third"})
            ids.push_back(this->PrintAndFinish(std::string(1000, 'x'), name));
        const std::vector<JobView> kept = TestFixture::FinishedQueue(2);
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].JobId, ids[1]);
        EXPECT_EQ(kept[1].JobId, ids[2]);
        for (const JobView& job : kept)
            EXPECT_EQ(TestFixture::Command(job.JobId, JOB_CONTROL_DELETE), static_cast<DWORD>(ERROR_SUCCESS));
    }
}

TYPED_TEST(SpoolerHistory, RestartReprintsTheKeptDocumentAndRemovalTakesIt)
{
    TestFixture::KeepPrinted(true);
    std::string bytes;
    for (int value = 0; value < 3000; ++value)
        bytes += static_cast<char>(value * 7 + value / 256);
    const DWORD job = this->PrintAndFinish(bytes, "Report");
    ASSERT_EQ(this->m_world.PrintedBytes("Laser", job), bytes);
    EXPECT_TRUE(this->m_world.DocumentKept(job));

    // The same job prints again, and is finished again.
    ASSERT_EQ(TestFixture::Command(job, JOB_CONTROL_RESTART), static_cast<DWORD>(ERROR_SUCCESS));
    const std::vector<JobView> again = TestFixture::QueueWhen([job](const std::vector<JobView>& jobs) {
        return jobs.size() == 1 && jobs[0].JobId == job && (jobs[0].StatusBits & Finished) == Finished;
    });
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].StatusBits & JOB_STATUS_PRINTED, static_cast<DWORD>(JOB_STATUS_PRINTED));
    const std::optional<std::string> reprinted = this->m_world.PrintedBytes("Laser", job);
    ASSERT_TRUE(reprinted.has_value());
    EXPECT_TRUE(*reprinted == bytes) << reprinted->size() << " bytes";

    // Removed, it is gone with its document.
    ASSERT_EQ(TestFixture::Command(job, JOB_CONTROL_CANCEL), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(TestFixture::QueueWhen([](const std::vector<JobView>& jobs) { return jobs.empty(); }).empty());
    EXPECT_FALSE(this->m_world.DocumentKept(job));
    EXPECT_EQ(TestFixture::Command(job, JOB_CONTROL_RESTART), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
