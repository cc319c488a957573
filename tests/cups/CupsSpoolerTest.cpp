// The CUPS back-end where CUPS is what matters: status bits from the
// server's state reasons beside what lpstat shows, the server's own
// refusals, no server at all, a server that goes away or hangs in the
// middle of a listing and of a print, one that restarts between two
// prints, a document that is never ended, and printers added and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "InterruptingProxy.h"
#include "SpoolerTestSupport.h"
#include "SpoolerWorlds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Timeouts short enough that a hanging server costs a test a second.
constexpr DWORD ShortTimeoutMs = 1000;

// Gives each test a CUPS world of its own with one queue, "Laser", already on it. Tests change the
// server through command line tools run by m_world, call the Win32 functions under test, and
// compare the result with what lpstat reports.
class CupsSpooler : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.SetUp();
        // A fatal assertion inside m_world.SetUp() returns from that function only, so the failure
        // has to be looked for here before a queue is added to a server that may not be there.
        if (!HasFatalFailure())
            m_world.AddPrinter({"Laser"});
    }
    void TearDown() override
    {
        // Some tests shorten the timeouts. This is done here and not at the end of those tests
        // because TearDown also runs when a fatal assertion leaves a test early.
        PlatformCupsSetTimeouts(0, 0);
        m_world.TearDown();
    }

    // What lpstat says of the server.
    std::string Lpstat(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {"lpstat"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return m_world.Run(command).Output;
    }

    // Sets a queue's printer-state-reasons as a back-end reporting them
    // would (lpadmin passes them on to the server as they are).
    void SetReasons(const std::string& queue, const std::vector<const char*>& reasons)
    {
        // All reasons go into one comma-separated option value: {"toner-low-report", "door-open"}
        // becomes "toner-low-report,door-open".
        std::string list;
        for (const char* reason : reasons)
            list += std::string(list.empty() ? "" : ",") + reason;
        ProgramResult result = m_world.Run({"lpadmin", "-p", queue, "-o", "printer-state-reasons=" + list});
        // A fatal assertion in a helper leaves only the helper; the calling test is marked failed
        // but goes on.
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
    }

    CupsWorld m_world;
};

TEST_F(CupsSpooler, StateReasonsBecomeTheStatusBitsLpstatShowsThemAs)
{
    struct Case
    {
        std::vector<const char*> Reasons;
        DWORD Status;
    };
    // The severity suffix matters: "-error" adds PRINTER_STATUS_ERROR to the bit of the reason
    // itself, while "-warning" and "-report" add nothing. So "media-jam-error" expects two bits
    // and "media-empty-warning" one, and "other-error", which has no bit of its own, expects the
    // error bit alone.
    const Case cases[] = {
        {{"none"}, 0},
        {{"media-jam-error"}, PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_ERROR},
        {{"media-empty-warning"}, PRINTER_STATUS_PAPER_OUT},
        {{"media-needed"}, PRINTER_STATUS_PAPER_OUT},
        {{"toner-low-report", "door-open"}, PRINTER_STATUS_TONER_LOW | PRINTER_STATUS_DOOR_OPEN},
        {{"marker-supply-empty-error"}, PRINTER_STATUS_NO_TONER | PRINTER_STATUS_ERROR},
        {{"cover-open"}, PRINTER_STATUS_DOOR_OPEN},
        {{"offline-report"}, PRINTER_STATUS_OFFLINE},
        {{"output-area-full-warning"}, PRINTER_STATUS_OUTPUT_BIN_FULL},
        {{"other-error"}, PRINTER_STATUS_ERROR},
        {{"connecting-to-device"}, 0},   // nothing Windows has a bit for
    };
    for (const Case& test : cases) {
        // Joined with blanks, unlike the commas SetReasons sends, because the text is searched for
        // in lpstat's "Alerts:" line: the toner and door case looks for "Alerts: toner-low-report
        // door-open".
        std::string joined;
        for (const char* reason : test.Reasons)
            joined += std::string(joined.empty() ? "" : " ") + reason;
        SCOPED_TRACE(joined);
        SetReasons("Laser", test.Reasons);
        EXPECT_EQ(ReadPrinter("Laser").Status, test.Status);
        // The cases that expect no bit are not looked up in lpstat; for them the zero status is
        // the whole check.
        if (test.Status != 0) {
            EXPECT_NE(Lpstat({"-l", "-p", "Laser"}).find("Alerts: " + joined), std::string::npos)
                << Lpstat({"-l", "-p", "Laser"});
        }
    }

    // Stopped by its operator, with a reason of its own beside.
    ASSERT_EQ(m_world.Run({"cupsdisable", "Laser"}).ExitCode, 0);
    SetReasons("Laser", {"paused", "media-needed"});
    // Being paused and being out of paper are separate bits, and neither may hide the other.
    EXPECT_EQ(ReadPrinter("Laser").Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED | PRINTER_STATUS_PAPER_OUT));
    EXPECT_NE(Lpstat({"-p", "Laser"}).find("disabled"), std::string::npos);
}

TEST_F(CupsSpooler, SharingShowsAsTheShareNameAndAttribute)
{
    struct Case
    {
        const char* Shared;
        Text ShareName;
        std::vector<std::string> SharedList;
    };
    // std::nullopt expects no share name at all, which is not the same as an empty one.
    const Case cases[] = {
        {"true", std::string("Laser"), {"Laser"}},
        {"false", std::nullopt, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Shared);
        ASSERT_EQ(m_world.Run({"lpadmin", "-p", "Laser", "-o", std::string("printer-is-shared=") + test.Shared}).ExitCode, 0);
        const PrinterView laser = ReadPrinter("Laser");
        EXPECT_EQ(laser.ShareName, test.ShareName);
        // The share name and the attribute bit have to agree: either both are there or neither is.
        EXPECT_EQ((laser.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0, test.ShareName.has_value());
        EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL | PRINTER_ENUM_SHARED), test.SharedList);
    }
}

TEST_F(CupsSpooler, ServerRefusalsAreAccessDenied)
{
    // Another user's job, even to a handle that may administer the printer:
    // the server keeps jobs to their owners.
    ASSERT_EQ(m_world.Run({"cupsdisable", "Laser"}).ExitCode, 0);
    m_world.AddForeignJob("Laser", "visitor", "Visitor's letter");
    PrinterHolder administer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(administer.IsOpen());
    const std::vector<JobView> jobs = ListJobs(administer.Get());
    // The queue was disabled before the job was sent, so the job is still waiting here and cannot
    // have been printed and left the list.
    ASSERT_EQ(jobs.size(), 1u);
    ArmLastError();
    EXPECT_FALSE(SetJobA(administer.Get(), jobs[0].JobId, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The job has to be on the server still: a refusal that had cancelled it all the same would
    // show here.
    EXPECT_NE(Lpstat({"-o", "Laser"}).find("visitor"), std::string::npos);

    // A queue whose pausing asks a password nobody can give: refused at
    // once, nothing asked on the terminal.
    RawListener guardedDevice;
    ASSERT_TRUE(m_world.Cupsd().AddQueue("Guarded", guardedDevice.DeviceUri(), {"-o", "printer-op-policy=authenticated"}))
        << m_world.Cupsd().Failure();
    PrinterHolder guarded(OpenWith("Guarded", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(guarded.IsOpen());
    // A password prompt would block the call, so the time is measured too: the refusal has to come
    // within five seconds.
    const Clock::time_point start = Clock::now();
    ArmLastError();
    EXPECT_FALSE(SetPrinterA(guarded.Get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // lpstat calls a paused queue "disabled", so "idle" shows that the refused pause changed
    // nothing.
    EXPECT_NE(Lpstat({"-p", "Guarded"}).find("idle"), std::string::npos);

    // A user the queue no longer lets print (nor see it in the list).
    PrinterHolder use(OpenWith("Guarded", PRINTER_ACCESS_USE));
    ASSERT_TRUE(use.IsOpen());
    // The handle was opened before the user is denied, so the refusal is met by StartDocPrinterA
    // and not already by the opening.
    ASSERT_EQ(m_world.Run({"lpadmin", "-p", "Guarded", "-u", std::string("deny:") + WorldUser}).ExitCode, 0);
    DOC_INFO_1A info = {Writable("Refused"), nullptr, Writable("RAW")};
    ArmLastError();
    EXPECT_EQ(StartDocPrinterA(use.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The refused document must leave no empty job behind in the queue.
    EXPECT_EQ(Lpstat({"-o", "Guarded"}), "");
}

TEST_F(CupsSpooler, NoServerAnsweringFailsEveryCallClearly)
{
    // Opened while the server still answers, so that GetPrinterA and StartDocPrinterA below can be
    // tried on a valid handle once it is gone.
    PrinterHolder opened(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(opened.IsOpen());
    m_world.Cupsd().Kill();

    // Start values no correct answer would give: returned being 0 afterwards proves that the
    // failing call wrote it.
    DWORD needed = 99, returned = 99;
    ArmLastError();
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(returned, 0u);
    PrinterHolder printer;
    ArmLastError();
    EXPECT_FALSE(OpenPrinterA(Writable("Laser"), printer.Out(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    ArmLastError();
    EXPECT_FALSE(GetPrinterA(opened.Get(), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    DOC_INFO_1A info = {Writable("Lost"), nullptr, Writable("RAW")};
    ArmLastError();
    EXPECT_EQ(StartDocPrinterA(opened.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    char entry[256];
    // With no server to name a default printer, the caller's default text "none" is copied, and
    // the result is its length without the terminator, 4.
    EXPECT_EQ(GetProfileStringA("windows", "device", "none", entry, sizeof entry), 4u);

    // And a back-end name that names none refuses rather than pick one.
    EnvironmentScope mistyped(PLATFORM_SPOOLER_BACKEND_ENV, "cupz");
    ArmLastError();
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    // The server is still down here, yet the error is not RPC_S_SERVER_UNAVAILABLE: the back-end's
    // name is judged before any server is asked.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
}

TEST_F(CupsSpooler, ServerGoneOrHangingInTheMiddleOfAListing)
{
    // A disabled queue keeps its jobs, so the count of 20 stays the same through all the listings
    // below.
    ASSERT_EQ(m_world.Run({"cupsdisable", "Laser"}).ExitCode, 0);
    for (int index = 0; index < 20; ++index)
        ASSERT_NE(PrintDocument("Laser", "job\n", ("Job " + std::to_string(index)).c_str()), 0u);
    InterruptingProxy proxy(m_world.Cupsd().Port());
    // Set before the printer is opened, so that the handle's requests go through the proxy and can
    // be cut.
    EnvironmentScope throughProxy("CUPS_SERVER", proxy.Server());
    PlatformCupsSetTimeouts(ShortTimeoutMs, ShortTimeoutMs);
    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(printer.IsOpen());

    // How much a whole listing answers, to cut it at points inside
    // (ListJobs lists twice: for the size, then into the buffer).
    const uint64_t before = proxy.AnswerBytes();
    ASSERT_EQ(ListJobs(printer.Get()).size(), 20u);
    // The byte count covers both passes of ListJobs, hence the half. If the two passes answered
    // 40000 bytes, one listing is 20000 and the cuts below fall after 0, 2000, 10000 and 18000
    // bytes.
    const uint64_t listing = (proxy.AnswerBytes() - before) / 2;

    struct Case
    {
        const char* Name;
        uint64_t Pass;
        InterruptingProxy::Cut Cut;
    };
    const Case cases[] = {
        {"closed before answering", 0, InterruptingProxy::Cut::Close},
        {"closed early in the answers", listing / 10, InterruptingProxy::Cut::Close},
        {"closed halfway", listing / 2, InterruptingProxy::Cut::Close},
        {"closed near the end", listing * 9 / 10, InterruptingProxy::Cut::Close},
        {"hanging halfway", listing / 2, InterruptingProxy::Cut::Stall},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        proxy.CutAnswersAfter(test.Pass, test.Cut);
        DWORD needed = 0, returned = 99;
        // One MiB is far more than 20 jobs need, so the call cannot fail for want of room and the
        // cut is the only reason left.
        std::vector<BYTE> buffer(1 << 20);
        const Clock::time_point start = Clock::now();
        ArmLastError();
        EXPECT_FALSE(EnumJobsA(printer.Get(), 0, 100, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                               &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
        EXPECT_EQ(returned, 0u);
        // The stalled case ends only through the timeout of one second; the limit leaves room for
        // a slow machine but not for a call that waits on.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        // The server back, the same handle lists again.
        proxy.PassAll();
        EXPECT_EQ(ListJobs(printer.Get()).size(), 20u);
    }
}

// A queue whose answer takes many reads from the connection (titles of
// 200 characters: some 60 KB a read holds a hundred jobs) lists every job
// in order, and the connection serves the next request after it.
TEST_F(CupsSpooler, QueueLongerThanOneReadListsWholeAndInOrder)
{
    ASSERT_EQ(m_world.Run({"cupsdisable", "Laser"}).ExitCode, 0);
    std::vector<std::string> titles;
    std::vector<DWORD> ids;
    for (int index = 0; index < 400; ++index) {
        titles.push_back(std::to_string(index) + " " + std::string(196, 'a' + index % 26));
        ids.push_back(PrintDocument("Laser", "job\n", titles.back().c_str()));
        ASSERT_NE(ids.back(), 0u);
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<JobView> jobs = ListJobs("Laser");
        ASSERT_EQ(jobs.size(), titles.size());
        for (size_t index = 0; index < jobs.size(); ++index) {
            EXPECT_EQ(jobs[index].JobId, ids[index]);
            EXPECT_EQ(jobs[index].Document, Text(titles[index]));
            EXPECT_EQ(jobs[index].Position, index + 1);
        }
    }
}

TEST_F(CupsSpooler, ServerGoneOrHangingInTheMiddleOfAPrint)
{
    PlatformCupsSetTimeouts(ShortTimeoutMs, ShortTimeoutMs);
    const std::string piece(64 * 1024, 'p');
    // Writes until one fails: the kernel takes some after the server is
    // gone, but not a whole document's worth.
    auto writeUntilFailure = [&](HANDLE printer) {
        // 2048 pieces of 64 KiB are 128 MiB. The bound keeps the loop finite if no write ever
        // fails; ERROR_SUCCESS is returned then, and the callers' comparison reports it.
        for (int index = 0; index < 2048; ++index) {
            DWORD written = 0;
            if (!WritePrinter(printer, const_cast<char*>(piece.data()), static_cast<DWORD>(piece.size()), &written)) {
                // A failed write has to report that nothing was taken, whatever earlier pieces
                // went through.
                EXPECT_EQ(written, 0u);
                return GetLastError();
            }
        }
        return DWORD(ERROR_SUCCESS);
    };
    DOC_INFO_1A info = {Writable("Interrupted"), nullptr, Writable("RAW")};

    {
        SCOPED_TRACE("server gone");
        PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
        ASSERT_TRUE(printer.IsOpen());
        ASSERT_NE(StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
        DWORD written = 0;
        // This write has to succeed, so that the server is lost in the middle of a document and
        // not before its first byte.
        ASSERT_TRUE(WritePrinter(printer.Get(), const_cast<char*>(piece.data()), 1000, &written));
        m_world.Cupsd().Kill();
        EXPECT_EQ(writeUntilFailure(printer.Get()), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
        // The failure sticks to the document; ending it says so too.
        ArmLastError();
        EXPECT_FALSE(WritePrinter(printer.Get(), const_cast<char*>(piece.data()), 10, &written));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
        EXPECT_FALSE(EndDocPrinter(printer.Get()));
        // Although EndDocPrinter returned FALSE, it has to let go of the document: a failed one
        // must not stay open in the back-end.
        EXPECT_EQ(PlatformCupsOpenDocuments(), 0u);
    }
    // The first block killed the server; the second needs a running one to start its document on.
    ASSERT_TRUE(m_world.Cupsd().Restart()) << m_world.Cupsd().Failure();
    {
        SCOPED_TRACE("server hanging");
        PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
        ASSERT_TRUE(printer.IsOpen());
        ASSERT_NE(StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
        // A frozen server does not close its connections, so no error arrives from the other side
        // and only the timeout can end the write.
        m_world.Cupsd().Freeze(true);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(writeUntilFailure(printer.Get()), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(EndDocPrinter(printer.Get()));
        // Let go on before the checks below: a server that is still frozen could print nothing,
        // and the empty printer would prove nothing.
        m_world.Cupsd().Freeze(false);
    }
    // Neither half document was printed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Something that must not happen cannot be waited for, so the fixed pause above gives the
    // server half a second in which a document kept by mistake could still come out.
    EXPECT_EQ(m_world.Printer("Laser").Jobs().size(), 0u);
    EXPECT_EQ(m_world.Printer("Laser").BytesReceived(), 0u);
}

// The system's message for the thread's last error, as a report shows it.
std::string LastErrorMessage()
{
    const DWORD code = GetLastError();
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    return text;
}

// Holds the server stopped (SIGSTOP): it takes connections and never
// answers. It goes on again on every way out of the test.
class FrozenServer
{
public:
    explicit FrozenServer(PrivateCupsd& cupsd) : m_cupsd(cupsd) { m_cupsd.Freeze(true); }
    ~FrozenServer() { m_cupsd.Freeze(false); }
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;

private:
    PrivateCupsd& m_cupsd;
};

// A stopped server costs each action one deadline in all, not one per
// request: a listing (the printers and the default, for the locals and
// again for the connections), the start of a print (the printer, then
// the job) and a job command (the printer, its queue, then the command).
// The failure names the server and the time waited, and once the
// server goes on the next action works.
TEST_F(CupsSpooler, StoppedServerCostsEachActionOneDeadline)
{
    using namespace std::chrono;
    constexpr auto Deadline = milliseconds(1000);
    EnvironmentScope deadline(PLATFORM_CUPS_DEADLINE_ENV, "1");
    ASSERT_EQ(m_world.Run({"cupsdisable", "Laser"}).ExitCode, 0);
    ASSERT_NE(PrintDocument("Laser", "held\n", "Held"), 0u);
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(printer.IsOpen());
    const std::vector<JobView> jobs = ListJobs(printer.Get());
    ASSERT_EQ(jobs.size(), 1u);
    const std::string server = m_world.Cupsd().Server();

    struct Case
    {
        const char* Name;
        std::function<bool()> Action;   // true when every call worked
    };
    const Case cases[] = {
        {"a listing",
         [] {
             DWORD needed = 0, returned = 0;
             std::vector<BYTE> buffer(1 << 16);
             const DWORD size = static_cast<DWORD>(buffer.size());
             return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), size, &needed, &returned) &&
                    EnumPrintersA(PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), size, &needed, &returned);
         }},
        {"the start of a print",
         [&] {
             PrinterHolder opened(OpenWith("Laser", PRINTER_ACCESS_USE));
             DOC_INFO_1A info = {Writable("Frozen"), nullptr, Writable("RAW")};
             return opened.IsOpen() && StartDocPrinterA(opened.Get(), 1, reinterpret_cast<LPBYTE>(&info)) != 0;
         }},
        {"a job command", [&] { return SetJobA(printer.Get(), jobs[0].JobId, 0, nullptr, JOB_CONTROL_PAUSE) != 0; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        {
            FrozenServer frozen(m_world.Cupsd());
            std::this_thread::sleep_for(milliseconds(PLATFORM_CUPS_ACTION_PAUSE_MS));
            const Clock::time_point start = Clock::now();
            ArmLastError();
            EXPECT_FALSE(test.Action());
            const Clock::duration took = Clock::now() - start;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
            const std::string message = LastErrorMessage();
            EXPECT_NE(message.find("the CUPS server " + server + " gave no answer within 1 s"), std::string::npos)
                << message;
            EXPECT_GE(took, Deadline - milliseconds(100));
            EXPECT_LT(took, Deadline * 2);
        }
        // Going on, the server answers the next action in full.
        std::this_thread::sleep_for(milliseconds(PLATFORM_CUPS_ACTION_PAUSE_MS));
        EXPECT_EQ(ListJobs(printer.Get()).size(), 1u);
    }
}

TEST_F(CupsSpooler, RestartBetweenTwoPrints)
{
    // This one handle serves both prints, so the test also covers whether a handle outlives the
    // server process it was opened on.
    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    ASSERT_TRUE(printer.IsOpen());
    auto print = [&](const std::string& bytes) {
        DOC_INFO_1A info = {Writable("Document"), nullptr, Writable("RAW")};
        DWORD written = 0;
        // The && chain stops at the first call that fails, so GetLastError() in the assertions
        // below belongs to that call.
        return StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)) != 0 &&
               WritePrinter(printer.Get(), const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
               EndDocPrinter(printer.Get());
    };
    ASSERT_TRUE(print("before the restart\f")) << GetLastError();
    EXPECT_EQ(m_world.PrintedBytes("Laser", 0), "before the restart\f");
    // A job still finishing when the server stops is printed again after
    // its start, as CUPS does: the restart comes once it is done.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    // Asks every 20 ms until the list is empty. When the ten seconds run out the loop just ends,
    // and the test goes on to the restart without failing here.
    while (!ListJobs(printer.Get()).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(m_world.Cupsd().Restart()) << m_world.Cupsd().Failure();
    ASSERT_TRUE(print("after the restart\f")) << GetLastError();
    EXPECT_EQ(m_world.PrintedBytes("Laser", 0), "after the restart\f");
    EXPECT_EQ(ReadPrinter(printer.Get()).PrinterName, "Laser");
}

TEST_F(CupsSpooler, DocumentNeverEndedIsNotPrinted)
{
    // A job cancelled from outside while its document streams: the end
    // reports it, and nothing reaches the printer.
    {
        PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
        DOC_INFO_1A info = {Writable("Cancelled"), nullptr, Writable("RAW")};
        // The job id is kept because the cancel command below names the job by queue and id, such
        // as "Laser-12".
        const DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(job, 0u);
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(printer.Get(), Writable("first half"), 10, &written));
        // The server keeps jobs to their owners, so the command has to give the name the job was
        // started under.
        ASSERT_EQ(m_world.Run({"cancel", "-U", WorldUser, "Laser-" + std::to_string(job)}).ExitCode, 0);
        // The result is left unchecked on purpose: the cancellation may show at this write or only
        // at the end, and the test asks only that EndDocPrinter reports it.
        WritePrinter(printer.Get(), Writable("second half"), 11, &written);
        ArmLastError();
        EXPECT_FALSE(EndDocPrinter(printer.Get()));
        // Which error it is stays open; the call only has to set one.
        EXPECT_NE(GetLastError(), LastErrorMarker);
    }

    // A process that ends in the middle of a document.
    const ProgramResult abandoned = RunProgram({QUILLET_ABANDON_DOCUMENT_PATH, "Laser"},
                                               {std::string(PLATFORM_SPOOLER_BACKEND_ENV) + "=cups",
                                                "CUPS_SERVER=" + m_world.Cupsd().Server()});
    // Exit code 0 means that the document was started and half of it written. Without this check,
    // a helper that never reached the server would also leave the printer empty, and the test
    // would pass for the wrong reason.
    ASSERT_EQ(abandoned.ExitCode, 0) << abandoned.Output;

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(m_world.Printer("Laser").BytesReceived(), 0u);
    // The abandoned job may still be listed, as long as it is neither being printed nor marked as
    // printed.
    for (const JobView& job : ListJobs("Laser"))
        EXPECT_FALSE(job.StatusBits & (JOB_STATUS_PRINTING | JOB_STATUS_PRINTED)) << job.Document.value_or("");
}

TEST_F(CupsSpooler, ServerNamedByItsSocket)
{
    // CUPS takes a server name that is a path as a local socket, so both the listing and the
    // printing below run without a host and port.
    EnvironmentScope bySocket("CUPS_SERVER", m_world.Cupsd().SocketPath());
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), std::vector<std::string>{"Laser"});
    ASSERT_NE(PrintDocument("Laser", "through the socket\n"), 0u);
    EXPECT_EQ(m_world.PrintedBytes("Laser", 0), "through the socket\n");
}

// The drivers are "raw" and the server's models, as lpinfo -m lists them.
std::vector<std::string> DriverNames()
{
    std::vector<std::string> names;
    DWORD needed = 0, returned = 0;
    // Called without a buffer only to learn the size; its failure is expected and so not checked.
    EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &returned);
    // One byte more than needed, so that data() is a real address even when needed is 0; the call
    // is still told the exact size.
    std::vector<BYTE> buffer(needed + 1);
    if (!EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &returned)) {
        ADD_FAILURE() << "EnumPrinterDriversA: " << GetLastError();
        return names;
    }
    const auto* records = reinterpret_cast<const DRIVER_INFO_1A*>(buffer.data());
    // The pName pointers lead into the buffer, so each name is copied into a string before the
    // buffer goes.
    for (DWORD index = 0; index < returned; ++index)
        names.push_back(records[index].pName);
    return names;
}

TEST_F(CupsSpooler, PrintersAddedAndDeletedOnTheServer)
{
    // lpinfo -m: "ppd-name make-and-model", one model a line; the
    // server's model "raw" is the driver "raw", and "everywhere" is
    // lpinfo's own (lpadmin builds that driver from the printer itself).
    std::vector<std::string> models = {"raw"};
    std::istringstream lines(m_world.Run({"lpinfo", "-m"}).Output);
    for (std::string line; std::getline(lines, line);) {
        // Only the first blank separates: "a.ppd Some Model" gives the name "a.ppd" and the model
        // "Some Model". A line without a blank is skipped by the test below.
        const size_t blank = line.find(' ');
        const std::string name = line.substr(0, blank);
        // Several entries can share one make-and-model. Only the first is kept, in lpinfo's order,
        // because the comparison with DriverNames() checks order as well as content.
        if (blank != std::string::npos && name != "raw" && name != "everywhere" &&
            std::find(models.begin(), models.end(), line.substr(blank + 1)) == models.end())
            models.push_back(line.substr(blank + 1));
    }
    EXPECT_EQ(DriverNames(), models);

    RawListener device;
    // The record holds bare pointers, and pPortName leads into this string, so it has to live as
    // long as the record and its copies are used.
    const std::string port = device.DeviceUri();
    PRINTER_INFO_2A record = {};
    record.pPrinterName = Writable("Added");
    record.pPortName = const_cast<char*>(port.c_str());
    record.pDriverName = Writable("raw");
    record.pPrintProcessor = Writable("raw");
    record.pDatatype = Writable("RAW");
    record.pComment = Writable("Added from here");
    record.pLocation = Writable("Hall");

    struct Refusal
    {
        const char* Name;
        const char* Field;
        const char* Value;
        DWORD Error;
    };
    // Each row spoils one field and names the error for it. "laser" is refused although the queue
    // is called "Laser", since printer names are compared without regard to case.
    const Refusal refusals[] = {
        {"no name", "name", "", ERROR_INVALID_PRINTER_NAME},
        {"a comma", "name", "Add,ed", ERROR_INVALID_PRINTER_NAME},
        {"a blank", "name", "Add ed", ERROR_INVALID_PRINTER_NAME},
        {"a name taken", "name", "laser", ERROR_PRINTER_ALREADY_EXISTS},
        {"a port that is no device", "port", "LPT1:", ERROR_UNKNOWN_PORT},
        {"a device the server has no back-end for", "port", "nosuch://device", ERROR_UNKNOWN_PORT},
        {"a driver the server lacks", "driver", "No Such Model", ERROR_UNKNOWN_PRINTER_DRIVER},
        {"another processor", "processor", "WinPrint", ERROR_UNKNOWN_PRINTPROCESSOR},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.Name);
        // A fresh copy for each row keeps the other fields valid, so the error can only come from
        // the one that is changed. For "a comma" only pPrinterName differs, "Add,ed" instead of
        // "Added"; a Field that is not name, port or driver falls through to pPrintProcessor.
        PRINTER_INFO_2A changed = record;
        char* value = const_cast<char*>(refusal.Value);
        (std::strcmp(refusal.Field, "name") == 0 ? changed.pPrinterName
         : std::strcmp(refusal.Field, "port") == 0 ? changed.pPortName
         : std::strcmp(refusal.Field, "driver") == 0 ? changed.pDriverName
                                                     : changed.pPrintProcessor) = value;
        ArmLastError();
        EXPECT_EQ(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&changed)), nullptr);
        EXPECT_EQ(GetLastError(), refusal.Error);
    }
    // None of the refused calls may leave a half-made queue behind.
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), std::vector<std::string>{"Laser"});

    PrinterHolder added(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&record)));
    ASSERT_TRUE(added.IsOpen()) << GetLastError();
    // lpstat shows the record's pComment as "Description" and its pLocation as "Location", so both
    // fields are followed to the server.
    const std::string listed = Lpstat({"-l", "-p", "Added"});
    EXPECT_NE(listed.find("printer Added is idle.  enabled"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Description: Added from here"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Location: Hall"), std::string::npos) << listed;
    ASSERT_NE(PrintDocument("Added", "to the added printer\n"), 0u);
    ASSERT_TRUE(device.WaitForJobs(1, PrintTimeout));
    EXPECT_EQ(device.Jobs()[0], "to the added printer\n");

    // A model of the server's, when it offers one.
    if (models.size() > 1) {
        // models[0] is always "raw", so models[1] is the first model that came from the server.
        // The copy keeps the other fields of the record that was just accepted.
        PRINTER_INFO_2A modelled = record;
        modelled.pPrinterName = Writable("Modelled");
        modelled.pDriverName = const_cast<char*>(models[1].c_str());
        PrinterHolder printer(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&modelled)));
        ASSERT_TRUE(printer.IsOpen()) << GetLastError();
        EXPECT_EQ(ReadPrinter(printer.Get()).DriverName, models[1]);
        EXPECT_TRUE(DeletePrinter(printer.Get())) << GetLastError();
    }

    // Deleting needs the delete right, which a handle for use lacks.
    PrinterHolder use(OpenWith("Added", PRINTER_ACCESS_USE));
    ArmLastError();
    EXPECT_FALSE(DeletePrinter(use.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Uses the handle AddPrinterA returned, which has the right; it works only if the refused
    // attempt above left the printer in place.
    EXPECT_TRUE(DeletePrinter(added.Get())) << GetLastError();
    // lpstat may name the queue in an error message, so the search is for "printer Added", the
    // start of its line for an existing printer.
    EXPECT_EQ(Lpstat({"-p", "Added"}).find("printer Added"), std::string::npos);
    DWORD needed = 0;
    ArmLastError();
    // The handle is still open after the deletion, and calls on it have to say that the printer is
    // deleted, not that the handle is invalid.
    EXPECT_FALSE(GetPrinterA(added.Get(), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
}

} // namespace
