// The plug-in's panels over a private cupsd, beside what `lpstat -p -o -l`
// says of the same server: the printers, which of them is paused and the
// default, then a queue's jobs in order with their ids, owners and sizes;
// and what a person sees when the server goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "PackedValue.h"
#include "PanelFixture.h"
#include "SpoolerWorlds.h"

namespace {

// Prints bytes as one raw document under a title; the job id, 0 on failure.
DWORD PrintDocumentAs(const char* printerName, const std::string& bytes, const char* title)
{
    HANDLE printer = nullptr;
    char datatype[] = "RAW";
    PRINTER_DEFAULTSA defaults = {datatype, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterA(const_cast<char*>(printerName), &printer, &defaults))
        return 0;
    DOC_INFO_1A info = {const_cast<char*>(title), nullptr, datatype};
    DWORD job = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    DWORD written = 0;
    const bool ok = job != 0 &&
                    WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
                    EndDocPrinter(printer);
    ClosePrinter(printer);
    return ok ? job : 0;
}

class CupsPanelTest : public PanelTest
{
protected:
    void SetUp() override
    {
        m_world.SetUp(m_options);
        ASSERT_FALSE(HasFatalFailure());
        PanelTest::SetUp();
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        m_world.TearDown();
    }

    // lpstat's printer lines: name and whether it is disabled (paused).
    std::vector<std::pair<std::string, bool>> LpstatPrinters()
    {
        const std::string output = m_world.Run({"lpstat", "-l", "-p"}).Output;
        std::vector<std::pair<std::string, bool>> printers;
        const std::regex line(R"(^printer (\S+) (is idle|now printing|disabled))");
        std::istringstream lines(output);
        for (std::string text; std::getline(lines, text);) {
            std::smatch match;
            if (std::regex_search(text, match, line))
                printers.push_back({match[1], match[2] == "disabled"});
        }
        return printers;
    }

    // lpstat's job lines of one queue, in its order: id, owner, size.
    struct LpstatJob
    {
        uint32_t Id;
        std::string Owner;
        uint32_t Size;
        bool operator==(const LpstatJob& other) const
        {
            return Id == other.Id && Owner == other.Owner && Size == other.Size;
        }
    };
    std::vector<LpstatJob> LpstatJobs(const std::string& queue)
    {
        const std::string output = m_world.Run({"lpstat", "-l", "-o", queue}).Output;
        std::vector<LpstatJob> jobs;
        const std::regex line("^" + queue + R"(-(\d+)\s+(\S+)\s+(\d+)\s)");
        std::istringstream lines(output);
        for (std::string text; std::getline(lines, text);) {
            std::smatch match;
            if (std::regex_search(text, match, line))
                jobs.push_back({static_cast<uint32_t>(std::stoul(match[1])), match[2],
                                static_cast<uint32_t>(std::stoul(match[3]))});
        }
        return jobs;
    }

    CupsWorld m_world;
    WorldOptions m_options;
};

// Over a server that keeps its completed jobs.
class CupsHistoryPanelTest : public CupsPanelTest
{
protected:
    CupsHistoryPanelTest() { m_options.JobsFinish = true; }

    // F3 on the named item: the lines of the view.
    std::vector<std::string> Properties(const std::string& name)
    {
        Panel().SetCurrent(IndexOf(name));
        Host().ClearRecords();
        EXPECT_EQ(Host().PressKey(HostKey::F3), 1);
        std::vector<std::string> lines;
        if (Host().Viewers().size() != 1)
            return lines;
        std::istringstream text(Host().Viewers()[0].Contents);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line.substr(0, line.size() - (!line.empty() && line.back() == '\r')));
        return lines;
    }

    // The value of the line with the label of a message.
    std::string Value(const std::vector<std::string>& lines, Msg label)
    {
        const std::string prefix = Host().Text(MessageNumber(label));
        for (const std::string& line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size());
        return "(no line)";
    }

    // The date and time lpstat gives for the queue's job, in the form the
    // properties show it.
    std::string LpstatTime(const std::vector<std::string>& command, const std::string& job)
    {
        const std::string output = m_world.Run(command).Output;
        const std::regex line("^" + job + R"(\s+\S+\s+\d+\s+(.+\d{4})\s*$)");
        std::istringstream lines(output);
        for (std::string text; std::getline(lines, text);) {
            std::smatch match;
            if (!std::regex_search(text, match, line))
                continue;
            std::tm time = {};
            if (!strptime(match[1].str().c_str(), "%a %b %d %H:%M:%S %Y", &time))
                return "(unreadable: " + match[1].str() + ")";
            char shown[80];
            std::snprintf(shown, sizeof shown, "%02d/%02d/%04d %02d:%02d:%02d", time.tm_mon + 1, time.tm_mday,
                          time.tm_year + 1900, time.tm_hour, time.tm_min, time.tm_sec);
            return shown;
        }
        return "(not listed: " + output + ")";
    }
};

TEST_F(CupsPanelTest, PrinterAndJobListsMatchLpstat)
{
    m_world.AddPrinter({"Draft", "Proofs"});
    m_world.AddPrinter({"Laser", "Second floor", "Room 214"});
    m_world.AddPrinter({"Plotter"});
    m_world.SetDefault("Laser");
    ASSERT_EQ(m_world.Run({"cupsdisable", "Draft"}).ExitCode, 0);
    const std::string document(3000, 'x');
    for (const char* name : {"Report.txt", "Letter.doc"})
        ASSERT_NE(PrintDocumentAs("Draft", document, name), 0u);
    m_world.AddForeignJob("Draft", "visitor", "Visitor's notes");
    ASSERT_NE(PrintDocumentAs("Draft", "short\n", "Short"), 0u);

    OpenPanel();
    std::vector<std::pair<std::string, bool>> shown;
    for (int32_t index = 1; index < Panel().ItemCount(); ++index) {
        const PanelItem& item = Panel().Item(index);
        shown.push_back({item.Name, std::string(item.Description) == Host().Text(MessageNumber(Msg::PrinterPaused))});
    }
    EXPECT_EQ(shown, LpstatPrinters());
    // The default is the read-only item, as lpstat -d names it.
    EXPECT_NE(m_world.Run({"lpstat", "-d"}).Output.find("Laser"), std::string::npos);
    EXPECT_EQ(Value(ItemNamed("Laser").Attributes), static_cast<uint32_t>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Value(ItemNamed("Draft").Attributes), 0u);

    EnterPrinter("Draft");
    std::vector<LpstatJob> listed;
    for (int32_t index = 1; index < Panel().ItemCount(); ++index) {
        const PanelItem& item = Panel().Item(index);
        listed.push_back({static_cast<uint32_t>(item.UserData), item.Owner ? item.Owner : "", item.SizeLow});
    }
    const std::vector<LpstatJob> expected = LpstatJobs("Draft");
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_TRUE(listed == expected);
    EXPECT_EQ(ItemNames(),
              (std::vector<std::string>{"..", "Report.txt", "Letter.doc", "Visitor's notes", "Short"}));
}

// Only my jobs over CUPS: the server records the plug-in's jobs for the
// name GetUserNameA gives, and lp's for cupsUser(), the login name of the
// same account; a visitor's job is left out.
TEST_F(CupsPanelTest, MyJobsAreTheAccountsAsTheServerRecordsThem)
{
    PlatformSetUserName(nullptr);
    ClearPrinterSettings("Draft");
    m_world.AddPrinter({"Draft"});
    ASSERT_EQ(m_world.Run({"cupsdisable", "Draft"}).ExitCode, 0);
    ASSERT_NE(PrintDocumentAs("Draft", "mine\n", "Mine.txt"), 0u);
    m_world.AddForeignJob("Draft", "visitor", "Visitor's notes");
    const std::string file = m_world.Cupsd().Folder() + "/own.txt";
    std::ofstream(file) << "printed with lp\n";
    const ProgramResult lp = m_world.Run({"lp", "-d", "Draft", "-o", "raw", "-t", "From lp", file});
    ASSERT_EQ(lp.ExitCode, 0) << lp.Output;

    OpenPanel();
    EnterPrinter("Draft");
    ASSERT_EQ(ItemNames(), (std::vector<std::string>{"..", "Mine.txt", "Visitor's notes", "From lp"}));
    EXPECT_EQ(std::string(ItemNamed("Visitor's notes").Owner), "visitor");
    EXPECT_EQ(Host().PressKey(HostKey::F4, HostKey::Alt | HostKey::Shift), 1);
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Mine.txt", "From lp"}));
    EXPECT_TRUE(BoxTitles().empty());
}

TEST_F(CupsPanelTest, ServerGoneWhileThePanelIsOpen)
{
    m_world.AddPrinter({"Laser"});
    OpenPanel();
    ASSERT_EQ(ItemNames(), (std::vector<std::string>{"..", "Laser"}));
    m_world.Cupsd().Kill();
    Host().ClearRecords();

    // Entering the printer reports why it cannot be opened.
    EnterPrinter("Laser");
    ASSERT_EQ(BoxTitles(), std::vector<std::string>{ReportTitle("PreparePrinter")});
    std::string text;
    for (const std::string& line : Host().MessageBoxes().front().Text())
        text += line + " ";
    EXPECT_NE(text.find("The server that provides this service is not available"), std::string::npos) << text;
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});

    // The printer list read again is empty.
    Host().CloseAllPanels();
    OpenPanel();
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
}

// The text of the first report box, its lines joined by blanks.
std::string FirstBoxText(const std::vector<MessageBoxRecord>& boxes)
{
    std::string text;
    if (!boxes.empty())
        for (const std::string& line : boxes.front().Text())
            text += line + " ";
    return text;
}

// A printer list that cannot be read is not an empty one: the panel says
// why, naming what was tried. A server stopped (SIGSTOP) costs the read
// one deadline and is said once, the idle refreshes after it stay silent,
// and Ctrl+R says it again; a spooler choice that names none is said by
// its name.
TEST_F(CupsPanelTest, UnreadablePrinterListIsReportedWithTheServer)
{
    using namespace std::chrono;
    m_world.AddPrinter({"Laser"});
    WriteInterfaceSetting("Monitor", "1");
    Restart(HostOptions());
    EnvironmentScope deadline(PLATFORM_CUPS_DEADLINE_ENV, "1");
    OpenPanel();
    ASSERT_EQ(ItemNames(), (std::vector<std::string>{"..", "Laser"}));
    const std::string report = ReportTitle("EnumPrinters");
    {
        SCOPED_TRACE("server stopped");
        m_world.Cupsd().Freeze(true);
        struct Thaw
        {
            PrivateCupsd& Cupsd;
            ~Thaw() { Cupsd.Freeze(false); }
        } thaw{m_world.Cupsd()};
        Host().ClearRecords();
        std::this_thread::sleep_for(milliseconds(PLATFORM_CUPS_ACTION_PAUSE_MS));
        const auto start = steady_clock::now();
        Host().RefreshPanel();
        EXPECT_LT(steady_clock::now() - start, seconds(2));
        EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
        ASSERT_EQ(BoxTitles(), std::vector<std::string>{report});
        const std::string text = FirstBoxText(Host().MessageBoxes());
        EXPECT_NE(text.find("Code: 1722"), std::string::npos) << text;
        EXPECT_NE(text.find("the CUPS server " + m_world.Cupsd().Server() + " gave no answer within 1 s"),
                  std::string::npos)
            << text;

        for (int idle = 0; idle < 2; ++idle)
            EXPECT_EQ(Host().SendIdle(), 0);
        EXPECT_EQ(BoxTitles().size(), 1u);
        EXPECT_EQ(Host().PressKey(HostKey::R, HostKey::Ctrl), 1);
        EXPECT_EQ(BoxTitles(), (std::vector<std::string>{report, report}));
    }
    {
        SCOPED_TRACE("no such spooler");
        EnvironmentScope mistyped(PLATFORM_SPOOLER_BACKEND_ENV, "cupz");
        Host().ClearRecords();
        Host().CloseAllPanels();
        OpenPanel();
        EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
        ASSERT_EQ(BoxTitles(), std::vector<std::string>{report});
        const std::string text = FirstBoxText(Host().MessageBoxes());
        EXPECT_NE(text.find("Code: 1805"), std::string::npos) << text;
        EXPECT_NE(text.find(PLATFORM_SPOOLER_BACKEND_ENV " \"cupz\" names no print system"), std::string::npos)
            << text;
    }
    // The server going on, the list is back without a word.
    std::this_thread::sleep_for(milliseconds(PLATFORM_CUPS_ACTION_PAUSE_MS));
    Host().ClearRecords();
    Host().RefreshPanel();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Laser"}));
    EXPECT_TRUE(BoxTitles().empty());
}

// The properties of a job over CUPS against lpstat: submitted at its
// time-at-creation while it waits, finished at its time-at-completed once
// the queue keeps printed jobs (job-retain-until-default) and it printed,
// with the pages the server counted. Times in the user's local time, as
// lpstat gives them.
TEST_F(CupsHistoryPanelTest, PropertiesTimesAndPagesMatchLpstat)
{
    m_world.AddPrinter({"Laser"});
    ASSERT_EQ(m_world.Run({"lpadmin", "-p", "Laser", "-o", "job-retain-until-default=indefinite"}).ExitCode, 0);
    ASSERT_EQ(m_world.Run({"cupsdisable", "Laser"}).ExitCode, 0);
    const DWORD job = PrintDocumentAs("Laser", "a page\f", "Report.txt");
    ASSERT_NE(job, 0u);
    const std::string name = "Laser-" + std::to_string(job);

    OpenPanel();
    std::vector<std::string> printer = Properties("Laser");
    EXPECT_EQ(Value(printer, Msg::PrinterKeepPrintedProperty), Host().Text(MessageNumber(Msg::KeepPrintedOn)));
    EnterPrinter("Laser");
    std::vector<std::string> waiting = Properties("Report.txt");
    EXPECT_EQ(Value(waiting, Msg::JobSubmittedProperty), LpstatTime({"lpstat", "-o", "Laser"}, name));
    EXPECT_EQ(Value(waiting, Msg::JobPagesOfProperty), Host().Text(MessageNumber(Msg::UnknownValue)));
    EXPECT_EQ(Value(waiting, Msg::JobPrintingTimeProperty), "0:00:00");

    // Finished a second or more later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(m_world.Run({"cupsenable", "Laser"}).ExitCode, 0);
    ASSERT_TRUE(m_world.Printer("Laser").WaitForJobs(1, PrintTimeout));
    const auto deadline = std::chrono::steady_clock::now() + PrintTimeout;
    while (m_world.Run({"lpstat", "-W", "completed", "-o", "Laser"}).Output.find(name) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Host().RefreshPanel();
    const std::vector<std::string> finished = Properties("Report.txt");
    EXPECT_EQ(Value(finished, Msg::JobSubmittedProperty), Value(waiting, Msg::JobSubmittedProperty));
    EXPECT_EQ(Value(finished, Msg::JobFinishedProperty), LpstatTime({"lpstat", "-W", "completed", "-o", "Laser"}, name));
    EXPECT_NE(Value(finished, Msg::JobFinishedProperty), Value(finished, Msg::JobSubmittedProperty));
    EXPECT_EQ(Value(finished, Msg::JobPagesOfProperty), "1 of 1");
}

} // namespace
