// What the winspool calls do the same on every print system behind them:
// the embedded spooler and CUPS run the same cases (SpoolerWorlds.h).
// Printing, the printer list and the default printer, a paused queue and
// its jobs, job commands, use rights.
#include <gtest/gtest.h>


#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SpoolerTestSupport.h"
#include "SpoolerWorlds.h"

namespace {

// Runs each test body twice, once per world type, against real winspool calls. The fixture holds a
// world that adds printers, sets the default and hands back printed bytes, while the tests do the
// rest through printer handles. Most tests pause the queue before they print, so that jobs stay
// waiting and can be listed, reordered, held or cancelled without a race against the device. Job
// ids gathered at printing are then compared with what the listing calls return. Refused calls are
// checked for their error code, and in several tests also for having changed nothing.
template <class World>
class SpoolerBackends : public testing::Test
{
protected:
    // No options are passed, so JobsFinish stays false: the embedded devices start held and CUPS
    // drops its finished jobs. A fatal failure in here makes googletest skip the test body, but
    // TearDown still runs, so a world must bear being undone half set up.
    void SetUp() override { m_world.SetUp(); }
    void TearDown() override { m_world.TearDown(); }

    // Pauses a printer through a handle that may administer it.
    static void Pause(const char* name, bool paused)
    {
        // The ASSERT macros return from this function only. The calling test goes on after a
        // failed pause, with the failure recorded.
        PrinterHolder printer(OpenWith(name, PRINTER_ALL_ACCESS));
        ASSERT_TRUE(printer.IsOpen()) << GetLastError();
        ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, paused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME))
            << GetLastError();
    }

    // googletest builds a new fixture object for every test, so no world outlives its test. Tests
    // write this->m_world because the base class depends on the type parameter, and a bare name
    // would not be looked up there.
    World m_world;
};

using Worlds = testing::Types<EmbeddedWorld, CupsWorld>;
// Must stand before the first TYPED_TEST of the suite. WorldNames puts the world's name in place
// of an index, as in SpoolerBackends/Embedded.
TYPED_TEST_SUITE(SpoolerBackends, Worlds, WorldNames);

// Bytes of every value, in a pattern that does not repeat within a page.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits by design. The first round gives 3554416254;
        // shifted right by 23 that is 423, and the cast keeps the low eight bits, 167. The high
        // bits are taken because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 23);
    }
    return bytes;
}

// Prints bytes as one document, in pieces of the sizes given in turn (the
// last size repeating), a page for every pageBytes bytes; the job id.
DWORD PrintInPieces(const char* printerName, const std::string& bytes, const std::vector<size_t>& pieces,
                    size_t pageBytes, const char* document)
{
    PrinterHolder printer(OpenWith(printerName, PRINTER_ACCESS_USE));
    EXPECT_TRUE(printer.IsOpen()) << GetLastError();
    // The null output file sends the document to the printer's port, and RAW asks for the bytes to
    // be passed on as they are, which a byte-for-byte comparison relies on.
    DOC_INFO_1A info = {Writable(document), nullptr, Writable("RAW")};
    DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(job, 0u) << GetLastError();
    // This function returns a value, so the ASSERT macros, which need a void function, cannot end
    // it. The explicit return keeps the page and write calls from running without a document.
    if (job == 0)
        return 0;
    size_t offset = 0, piece = 0, pageStart = 0;
    EXPECT_TRUE(StartPagePrinter(printer.Get()));
    while (offset < bytes.size()) {
        // With pieces {7, 1, 22, 2} the writes are 7, 1 and 22 bytes, then 2 each time, the final
        // one cut to what is left. The list must not be empty, and its last size must not be 0, or
        // offset would stop advancing.
        const size_t size = std::min(pieces[std::min(piece++, pieces.size() - 1)], bytes.size() - offset);
        DWORD written = 0;
        if (!WritePrinter(printer.Get(), const_cast<char*>(bytes.data() + offset), static_cast<DWORD>(size), &written) ||
            written != size) {
            ADD_FAILURE() << "WritePrinter at " << offset << ": " << GetLastError();
            // Leaves only the loop, so the page and the document are still ended below and no open
            // job stays behind for the next case.
            break;
        }
        offset += size;
        // Pages break only between pieces, so a page can exceed pageBytes. With pieces {1, 4093,
        // 65537, 300000} and 1048576 bytes a page, the first break comes at 69631 + 4 * 300000 =
        // 1269631. The second condition avoids starting an empty page after the last byte.
        if (offset - pageStart >= pageBytes && offset < bytes.size()) {
            EXPECT_TRUE(EndPagePrinter(printer.Get()) && StartPagePrinter(printer.Get()));
            pageStart = offset;
        }
    }
    EXPECT_TRUE(EndPagePrinter(printer.Get()));
    EXPECT_TRUE(EndDocPrinter(printer.Get())) << GetLastError();
    return job;
}

TYPED_TEST(SpoolerBackends, PrintedDocumentsArriveByteForByte)
{
    this->m_world.AddPrinter({"Laser"});
    std::string text;
    for (int line = 0; line < 200; ++line)
        text += "Line " + std::to_string(line) + "\tof the report\r\n" + (line % 60 == 59 ? "\f" : "");
    struct Case
    {
        const char* Name;
        std::string Bytes;
        std::vector<size_t> Pieces;
        size_t PageBytes;
    };
    const Case cases[] = {
        {"one byte", "x", {1}, 4096},
        {"every byte value once", Pattern(256), {256}, 4096},
        {"text with line ends, tabs and form feeds, line by line", text, {7, 1, 22, 2}, 1500},
        {"three megabytes in odd pieces across pages", Pattern(3 * 1024 * 1024 + 17), {1, 4093, 65537, 300000}, 1 << 20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const DWORD job = PrintInPieces("Laser", test.Bytes, test.Pieces, test.PageBytes, test.Name);
        // CupsWorld ignores the job id and returns the next document its device received. Each
        // case must therefore read its own document exactly once, before the next one is read.
        std::optional<std::string> printed = this->m_world.PrintedBytes("Laser", job);
        // Fatal on purpose: the optional is dereferenced below, and a later case could otherwise
        // be compared with this case's late document.
        ASSERT_TRUE(printed.has_value());
        EXPECT_EQ(printed->size(), test.Bytes.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data;
        // the sizes are reported separately above.
        EXPECT_TRUE(*printed == test.Bytes);
    }
}

TYPED_TEST(SpoolerBackends, PrinterListShowsEachPrinterWithItsTexts)
{
    this->m_world.AddPrinter({"Draft"});
    this->m_world.AddPrinter({"Laser", "Second floor", "Room 214"});

    // The comparison includes the order. Draft is both added first and first by name, so the test
    // does not settle which of the two decides.
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), (std::vector<std::string>{"Draft", "Laser"}));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_CONNECTIONS), std::vector<std::string>{});
    const PrinterView laser = ReadPrinter("laser");   // names are found whatever their case
    EXPECT_EQ(laser.PrinterName, "Laser");
    EXPECT_EQ(laser.Comment, "Second floor");
    EXPECT_EQ(laser.Location, "Room 214");
    EXPECT_TRUE(laser.Attributes & PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_FALSE(laser.Attributes & PRINTER_ATTRIBUTE_NETWORK);
    EXPECT_EQ(laser.Status, 0u);
    EXPECT_EQ(laser.Jobs, 0u);
    // EmbeddedWorld puts its printers on LPT1: and CupsWorld on a listener's device address, so
    // only the presence of a port name can be compared.
    EXPECT_TRUE(laser.PortName.has_value());

    // Names of no printer, also those that would lead elsewhere as a path.
    for (const char* name : {"No Such Printer", "Laser/../Draft", "../printers/Laser", "Laser/"}) {
        SCOPED_TRACE(name);
        PrinterHolder missing;
        ArmLastError();
        EXPECT_FALSE(OpenPrinterA(Writable(name), missing.Out(), nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    }
}

TYPED_TEST(SpoolerBackends, DefaultPrinterIsListedAndNamedInTheDeviceEntry)
{
    this->m_world.AddPrinter({"Draft"});
    this->m_world.AddPrinter({"Laser"});
    char entry[512] = {};
    // The returned count leaves out the terminating null, hence 4 for the fallback "none".
    EXPECT_EQ(GetProfileStringA("windows", "device", "none", entry, sizeof entry), 4u);
    EXPECT_STREQ(entry, "none");
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{});

    this->m_world.SetDefault("Laser");
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{"Laser"});
    const PrinterView laser = ReadPrinter("Laser");
    GetProfileStringA("windows", "device", "none", entry, sizeof entry);
    // The entry has the form name, driver, port. A printer on LPT1: gives "Laser,winspool,LPT1:".
    EXPECT_EQ(std::string(entry), "Laser,winspool," + laser.PortName.value_or(""));
}

// SetDefaultPrinterA changes the default every later call sees; a name of
// no printer is refused and changes nothing.
TYPED_TEST(SpoolerBackends, SetDefaultPrinterChangesTheDefault)
{
    this->m_world.AddPrinter({"Draft"});
    this->m_world.AddPrinter({"Laser"});
    this->m_world.SetDefault("Laser");

    // Given in lower case, yet the list below must show the printer's own spelling, "Draft".
    EXPECT_TRUE(SetDefaultPrinterA("draft"));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{"Draft"});
    char entry[512] = {};
    GetProfileStringA("windows", "device", "none", entry, sizeof entry);
    EXPECT_EQ(std::string(entry), "Draft,winspool," + ReadPrinter("Draft").PortName.value_or(""));

    for (const char* name : {"No Such Printer", ""}) {
        SCOPED_TRACE(name);
        ArmLastError();
        EXPECT_FALSE(SetDefaultPrinterA(name));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
        EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{"Draft"});
    }
}

// A record of level 1 or 2 changes a job's priority; the waiting jobs
// stand in the order of it, the highest first. A priority outside 1 to 99
// is refused.
TYPED_TEST(SpoolerBackends, JobPriorityOrdersTheWaitingJobs)
{
    this->m_world.AddPrinter({"Laser"});
    // Paused before anything prints, so that all three jobs are still waiting when their order is
    // changed.
    TestFixture::Pause("Laser", true);
    std::vector<DWORD> ids;
    for (const char* name : {"First", "Second", "Third"})
        ids.push_back(PrintDocument("Laser", Pattern(10), name));
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(printer.IsOpen());
    // Reads the whole record, changes Priority alone and writes it back, so the other fields
    // return as they were read. The record's strings lie in the same buffer, which must therefore
    // live until SetJobA returns.
    auto setPriority = [&](DWORD level, DWORD jobId, DWORD priority) {
        std::vector<BYTE> buffer(4096);
        DWORD needed = 0;
        EXPECT_TRUE(GetJobA(printer.Get(), jobId, level, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
        if (level == 1)
            reinterpret_cast<JOB_INFO_1A*>(buffer.data())->Priority = priority;
        else
            reinterpret_cast<JOB_INFO_2A*>(buffer.data())->Priority = priority;
        return SetJobA(printer.Get(), jobId, level, buffer.data(), 0);
    };

    // Read instead of assumed. The order expected below needs this starting value to be lower than
    // 70.
    const DWORD before = ListJobs("Laser")[0].Priority;
    // Raising Third to 80 puts it ahead of First and Second; raising Second to 70 then lifts it
    // over First. The queue ends as Third, Second, First.
    EXPECT_TRUE(setPriority(2, ids[2], 80));
    EXPECT_TRUE(setPriority(1, ids[1], 70));
    std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].JobId, ids[2]);
    EXPECT_EQ(jobs[0].Priority, 80u);
    EXPECT_EQ(jobs[1].JobId, ids[1]);
    EXPECT_EQ(jobs[1].Priority, 70u);
    EXPECT_EQ(jobs[2].JobId, ids[0]);

    // 0 and 100 are the nearest values outside the range, tried through both record levels on the
    // one job whose priority is still the original.
    for (const DWORD level : {1u, 2u})
        for (const DWORD wrong : {0u, 100u}) {
            SCOPED_TRACE(std::to_string(level) + ": " + std::to_string(wrong));
            ArmLastError();
            EXPECT_FALSE(setPriority(level, ids[0], wrong));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
    EXPECT_EQ(ListJobs("Laser")[2].Priority, before);
}

TYPED_TEST(SpoolerBackends, PausedPrinterKeepsItsJobsInOrder)
{
    this->m_world.AddPrinter({"Laser"});
    TestFixture::Pause("Laser", true);
    EXPECT_TRUE(ReadPrinter("Laser").Status & PRINTER_STATUS_PAUSED);

    const std::vector<std::pair<const char*, size_t>> documents = {{"First", 10}, {"Second", 5000}, {"Third", 1}};
    std::vector<DWORD> ids;
    // The times are compared in whole seconds, so the two seconds on either side make room for
    // dropped fractions.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
    for (const auto& [name, size] : documents)
        ids.push_back(PrintDocument("Laser", Pattern(size), name));
    const auto after = std::chrono::system_clock::now() + std::chrono::seconds(2);

    const std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), documents.size());
    for (size_t index = 0; index < jobs.size(); ++index) {
        SCOPED_TRACE(documents[index].first);
        EXPECT_EQ(jobs[index].JobId, ids[index]);
        EXPECT_EQ(jobs[index].Document, documents[index].first);
        EXPECT_EQ(jobs[index].UserName, WorldUser);
        EXPECT_EQ(jobs[index].Position, index + 1);
        EXPECT_EQ(jobs[index].StatusBits & (JOB_STATUS_PRINTING | JOB_STATUS_PRINTED | JOB_STATUS_ERROR), 0u);
        // CUPS counts sizes in whole kilobytes.
        EXPECT_GE(jobs[index].Size, documents[index].second);
        // Rounding up to a kilobyte adds at most 1023 bytes: 1 byte becomes 1024, just under the
        // limit of 1025, and 5000 become 5120, under 6024.
        EXPECT_LT(jobs[index].Size, documents[index].second + 1024);
        FILETIME submitted = {};
        SystemTimeToFileTime(&jobs[index].Submitted, &submitted);
        const uint64_t ticks = (uint64_t(submitted.dwHighDateTime) << 32) | submitted.dwLowDateTime;
        // FILETIME counts 100-nanosecond ticks from 1601. Dividing by ten million gives seconds,
        // and the subtraction moves the start to 1970: the first moment of 2000 is 12591158400 -
        // 11644473600 = 946684800. No time zone is applied, so Submitted has to be in UTC.
        const auto seconds = static_cast<int64_t>(ticks / 10000000u) - 11644473600;
        EXPECT_GE(seconds, std::chrono::system_clock::to_time_t(before));
        EXPECT_LE(seconds, std::chrono::system_clock::to_time_t(after));
    }
    EXPECT_EQ(ReadPrinter("Laser").Jobs, documents.size());

    // Only the pause bit is checked after this. CUPS may start printing at once, while the
    // embedded devices are still held, so the queues may now differ.
    TestFixture::Pause("Laser", false);
    EXPECT_FALSE(ReadPrinter("Laser").Status & PRINTER_STATUS_PAUSED);
}

TYPED_TEST(SpoolerBackends, JobCommandsHoldReleaseRestartAndCancel)
{
    this->m_world.AddPrinter({"Laser"});
    TestFixture::Pause("Laser", true);
    const DWORD kept = PrintDocument("Laser", "kept\n", "Kept");
    const DWORD cancelled = PrintDocument("Laser", "cancelled\n", "Cancelled");
    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(printer.IsOpen());

    auto statusOf = [&](DWORD id) -> DWORD {
        for (const JobView& job : ListJobs(printer.Get()))
            if (job.JobId == id)
                return job.StatusBits;
        // A job that has left the queue yields every bit set, so a check that a bit is clear fails
        // for it.
        return ~0u;
    };
    ASSERT_TRUE(SetJobA(printer.Get(), kept, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    EXPECT_TRUE(statusOf(kept) & JOB_STATUS_PAUSED);
    ASSERT_TRUE(SetJobA(printer.Get(), kept, 0, nullptr, JOB_CONTROL_RESUME)) << GetLastError();
    EXPECT_FALSE(statusOf(kept) & JOB_STATUS_PAUSED);
    // A job still waiting restarts where it is: at its beginning.
    ASSERT_TRUE(SetJobA(printer.Get(), kept, 0, nullptr, JOB_CONTROL_RESTART)) << GetLastError();
    // The order matters here: the restarted job must not move behind the one printed after it.
    EXPECT_EQ(JobIds("Laser"), (std::vector<DWORD>{kept, cancelled}));
    EXPECT_FALSE(statusOf(kept) & (JOB_STATUS_PAUSED | JOB_STATUS_ERROR));

    ASSERT_TRUE(SetJobA(printer.Get(), cancelled, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{kept});
    DWORD needed = 0;
    ArmLastError();
    // A listed job would also fail with no buffer, but for its size. The error code shows that the
    // id itself is unknown.
    EXPECT_FALSE(GetJobA(printer.Get(), cancelled, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Purging needs the administer right and empties the queue.
    ArmLastError();
    EXPECT_FALSE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_PURGE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Access is settled when a handle is opened, so the purge needs a second one. The kept job is
    // still waiting on the paused printer, which gives the purge something to remove.
    PrinterHolder administer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(SetPrinterA(administer.Get(), 0, nullptr, PRINTER_CONTROL_PURGE)) << GetLastError();
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{});
}

// A job its user held and then restarts starts again from its beginning
// but stays held: it prints only once released, on a printer that runs.
TYPED_TEST(SpoolerBackends, HeldJobRestartedStaysHeld)
{
    this->m_world.AddPrinter({"Laser"});
    TestFixture::Pause("Laser", true);
    const DWORD held = PrintDocument("Laser", "held\n", "Held");
    ASSERT_NE(held, 0u);
    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(printer.IsOpen());
    auto statusOf = [&](DWORD id) -> DWORD {
        for (const JobView& job : ListJobs(printer.Get()))
            if (job.JobId == id)
                return job.StatusBits;
        return ~0u;
    };
    // Held while the printer is still paused. Were the printer running first, the job could print
    // before the hold took effect.
    ASSERT_TRUE(SetJobA(printer.Get(), held, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    TestFixture::Pause("Laser", false);
    // From here the hold is the only thing that keeps the job from printing. CupsWorld has nothing
    // to do at this step.
    this->m_world.RunDevices();

    ASSERT_TRUE(SetJobA(printer.Get(), held, 0, nullptr, JOB_CONTROL_RESTART)) << GetLastError();
    // Long enough for a job let go to reach the printer.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{held});
    EXPECT_TRUE(statusOf(held) & JOB_STATUS_PAUSED);

    ASSERT_TRUE(SetJobA(printer.Get(), held, 0, nullptr, JOB_CONTROL_RESUME)) << GetLastError();
    // A steady clock keeps the limit right if the system time is changed. A timeout only ends the
    // loop; the check after it reports the failure.
    const auto deadline = std::chrono::steady_clock::now() + PrintTimeout;
    while (!JobIds("Laser").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{});
    EXPECT_EQ(this->m_world.PrintedBytes("Laser", held), std::optional<std::string>("held\n"));
}

TYPED_TEST(SpoolerBackends, UseOnlyHandleTouchesOnlyItsUsersJobs)
{
    this->m_world.AddPrinter({"Laser"});
    TestFixture::Pause("Laser", true);
    // Added before the user's own job, so it stands first in the queue and is found at index 0
    // below.
    this->m_world.AddForeignJob("Laser", "visitor", "Visitor's letter");
    const DWORD own = PrintDocument("Laser", "mine\n", "Mine");
    const std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].UserName, "visitor");
    EXPECT_EQ(jobs[0].Document, "Visitor's letter");
    const DWORD foreign = jobs[0].JobId;

    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(printer.IsOpen());
    for (DWORD command : {JOB_CONTROL_PAUSE, JOB_CONTROL_CANCEL, JOB_CONTROL_RESTART}) {
        SCOPED_TRACE(command);
        ArmLastError();
        EXPECT_FALSE(SetJobA(printer.Get(), foreign, 0, nullptr, command));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    ArmLastError();
    EXPECT_FALSE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_RESUME));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Reads the state again to show that the refused resume had no effect.
    EXPECT_TRUE(ReadPrinter("Laser").Status & PRINTER_STATUS_PAUSED);

    // The same handle succeeds here, so the refusals above came from the job's owner and not from
    // the handle.
    EXPECT_TRUE(SetJobA(printer.Get(), own, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    EXPECT_EQ(JobIds("Laser"), std::vector<DWORD>{foreign});
}

TYPED_TEST(SpoolerBackends, EnumJobsListsTheWindowAskedFor)
{
    this->m_world.AddPrinter({"Laser"});
    TestFixture::Pause("Laser", true);
    std::vector<DWORD> ids;
    for (int index = 0; index < 5; ++index)
        ids.push_back(PrintDocument("Laser", "job\n", ("Job " + std::to_string(index)).c_str()));
    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(printer.IsOpen());

    struct Case
    {
        DWORD First, Count;
        std::vector<size_t> Expected;   // indexes into ids
        // Unused when Expected is empty, since the loop over the jobs then does not run; those
        // cases carry 0.
        DWORD FirstPosition;
    };
    // First counts from 0, positions from 1. {3, 100} asks beyond the end and gets the last two
    // jobs, at positions 4 and 5; {5, 1} starts just past the last job and gets none.
    const Case cases[] = {
        {0, 5, {0, 1, 2, 3, 4}, 1}, {1, 2, {1, 2}, 2}, {3, 100, {3, 4}, 4}, {5, 1, {}, 0}, {9, 1, {}, 0}, {0, 0, {}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.First) + "+" + std::to_string(test.Count));
        std::vector<JobView> jobs = EnumeratedViews<JobView, JOB_INFO_2A>(
            "EnumJobsA", [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
                // The level must stay 2 to match JOB_INFO_2A, the record type the views are read
                // from.
                return EnumJobsA(printer.Get(), test.First, test.Count, 2, buffer, size, needed, returned);
            });
        ASSERT_EQ(jobs.size(), test.Expected.size());
        for (size_t index = 0; index < jobs.size(); ++index) {
            EXPECT_EQ(jobs[index].JobId, ids[test.Expected[index]]);
            // Position counts within the whole queue, not the window: {1, 2} returns positions 2
            // and 3.
            EXPECT_EQ(jobs[index].Position, test.FirstPosition + index);
        }
    }
}

} // namespace
