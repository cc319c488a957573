// The printer level's list, read by the host through GetFindData.
#include <cstring>

#include "LanguageMessages.h"
#include "MessageText.h"
#include "PackedValue.h"
#include "PanelFixture.h"

namespace {

FILETIME TestFileTime()
{
    const SYSTEMTIME time = PanelTestTime();
    FILETIME fileTime = {};
    SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
}

bool SameTime(FILETIME a, FILETIME b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

class PrinterListTest : public PanelTest
{
};

TEST_F(PrinterListTest, ItemsCarryNameDriverStatusJobCountAndKind)
{
    struct Case
    {
        PrinterSpec Printer;
        int Jobs;
        uint32_t UserData;
        Msg StatusMessage;
    };
    // The connection is added first: connections still follow the locals.
    // Printers with jobs are halted, so that they do not start printing.
    const Case cases[] = {
        {{"\\\\SERVER\\Plotter", "Generic PostScript Printer", PRINTER_STATUS_OFFLINE}, 1, 4, Msg::PrinterOffline},
        {{"Office Laser", "Generic PCL Laser", PRINTER_STATUS_DOOR_OPEN}, 2, 2, Msg::PrinterDoorOpen},
        {{"Draft", "Generic / Text Only", 0}, 0, 2, Msg::PrinterReady},
    };
    for (const Case& c : cases) {
        AddPrinter(c.Printer);
        for (int job = 0; job < c.Jobs; ++job)
            AddJobs(c.Printer.Name, {{"Document " + std::to_string(job)}});
    }
    OpenPanel();

    EXPECT_EQ(UnsortedNames(), (std::vector<std::string>{"..", "Office Laser", "Draft", "\\\\SERVER\\Plotter"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printer.Name);
        const PanelItem& item = ItemNamed(c.Printer.Name);
        EXPECT_STREQ(item.Owner, c.Printer.Driver.c_str());
        EXPECT_STREQ(item.Description, TextOf(Host(), c.StatusMessage).c_str());
        EXPECT_EQ(Value(item.NumberOfLinks), c.Printer.Status);
        EXPECT_EQ(Value(item.SizeLow), static_cast<uint32_t>(c.Jobs));
        EXPECT_EQ(Value(item.SizeHigh), 0u);
        EXPECT_EQ(Value(item.UserData), c.UserData);
        EXPECT_EQ(Value(item.Attributes), 0u);
        EXPECT_TRUE(SameTime(item.CreationTime, TestFileTime()));
        EXPECT_TRUE(SameTime(item.LastAccessTime, TestFileTime()));
        EXPECT_TRUE(SameTime(item.LastWriteTime, TestFileTime()));
        EXPECT_EQ(Value(item.CustomColumnCount), 0);
        EXPECT_EQ(Value(item.CustomColumnData), nullptr);
        EXPECT_STREQ(item.ShortName, "");
    }
    EXPECT_TRUE(Host().MessageBoxes().empty());
}

TEST_F(PrinterListTest, WholeStatusWordChoosesTheStatusText)
{
    struct Case
    {
        DWORD Status;
        Msg Message;
    };
    const Case cases[] = {
        {PRINTER_STATUS_PAUSED, Msg::PrinterPaused},
        {PRINTER_STATUS_ERROR, Msg::PrinterError},
        {PRINTER_STATUS_PENDING_DELETION, Msg::PrinterDeleting},
        {PRINTER_STATUS_PAPER_JAM, Msg::PrinterPaperJam},
        {PRINTER_STATUS_PAPER_OUT, Msg::PrinterPaperOut},
        {PRINTER_STATUS_MANUAL_FEED, Msg::PrinterManualFeed},
        {PRINTER_STATUS_PAPER_PROBLEM, Msg::PrinterPaperProblem},
        {PRINTER_STATUS_OFFLINE, Msg::PrinterOffline},
        {PRINTER_STATUS_IO_ACTIVE, Msg::PrinterIoActive},
        {PRINTER_STATUS_BUSY, Msg::PrinterBusy},
        {PRINTER_STATUS_PRINTING, Msg::PrinterPrinting},
        {PRINTER_STATUS_OUTPUT_BIN_FULL, Msg::PrinterOutputBinFull},
        {PRINTER_STATUS_NOT_AVAILABLE, Msg::PrinterNotAvailable},
        {PRINTER_STATUS_WAITING, Msg::PrinterWaiting},
        {PRINTER_STATUS_PROCESSING, Msg::PrinterProcessing},
        {PRINTER_STATUS_INITIALIZING, Msg::PrinterInitializing},
        {PRINTER_STATUS_WARMING_UP, Msg::PrinterWarmingUp},
        {PRINTER_STATUS_TONER_LOW, Msg::PrinterTonerLow},
        {PRINTER_STATUS_NO_TONER, Msg::PrinterNoToner},
        {PRINTER_STATUS_PAGE_PUNT, Msg::PrinterPagePunt},
        {PRINTER_STATUS_USER_INTERVENTION, Msg::PrinterUserIntervention},
        {PRINTER_STATUS_OUT_OF_MEMORY, Msg::PrinterOutOfMemory},
        {PRINTER_STATUS_DOOR_OPEN, Msg::PrinterDoorOpen},
        {0, Msg::PrinterReady},  // no bit
        {PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE, Msg::PrinterReady},  // two bits
        {0x00800000, Msg::PrinterReady},  // a bit of no name
    };
    // A printer pending deletion goes as soon as its queue is empty; a
    // paused job keeps it, and does not make it print.
    JobSpec waiting{"Waiting"};
    waiting.Status = JOB_STATUS_PAUSED;
    for (const Case& c : cases) {
        const std::string name = "Status " + std::to_string(c.Status);
        AddPrinter({name});
        AddJobs(name, {waiting});
        SetPrinterStatus(name, c.Status);
    }
    OpenPanel();

    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.Status));
        const PanelItem& item = ItemNamed("Status " + std::to_string(c.Status));
        EXPECT_STREQ(item.Description, TextOf(Host(), c.Message).c_str());
        EXPECT_EQ(Value(item.NumberOfLinks), c.Status);
    }
}

TEST_F(PrinterListTest, DefaultPrinterAloneIsMarkedReadOnly)
{
    struct Case
    {
        const char* Default;   // null: no default printer
        const char* Marked;    // null: no item marked
    };
    const Case cases[] = {
        {"Beta", "Beta"},
        {"\\\\SERVER\\Gamma", "\\\\SERVER\\Gamma"},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Default ? c.Default : "no default");
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinters({"Alpha", "Beta", "\\\\SERVER\\Gamma"});
        ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter(c.Default));
        Host().CloseAllPanels();
        OpenPanel();
        for (int32_t index = 1; index < Panel().ItemCount(); ++index) {
            const bool marked = c.Marked && Panel().ItemName(index) == c.Marked;
            EXPECT_EQ(Value(Panel().Item(index).Attributes), marked ? FileAttributeReadOnly : 0u)
                << Panel().ItemName(index);
        }
    }
}

TEST_F(PrinterListTest, ConnectionsAreListedOnlyOnWindowsNT)
{
    struct Case
    {
        DWORD Platform;
        std::vector<std::string> Names;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, {"..", "Local", "\\\\SERVER\\Shared"}},
        {VER_PLATFORM_WIN32_WINDOWS, {"..", "Local"}},
    };
    AddPrinters({"\\\\SERVER\\Shared", "Local"});
    for (const Case& c : cases) {
        SCOPED_TRACE("platform " + std::to_string(c.Platform));
        PlatformSetPlatformId(c.Platform);
        Host().CloseAllPanels();
        OpenPanel();
        EXPECT_EQ(UnsortedNames(), c.Names);
    }
}

// A print server with hundreds of queues outgrows the first enumeration
// buffer; every printer is still listed, in the spooler's order.
TEST_F(PrinterListTest, ManyPrintersAreAllListed)
{
    std::vector<std::string> names;
    for (int index = 0; index < 700; ++index) {
        char name[80];
        std::snprintf(name, sizeof name, "Queue %04d of the print server in building seven", index);
        names.push_back(name);
    }
    AddPrinters(names);
    OpenPanel();

    std::vector<std::string> expected = {".."};
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(UnsortedNames(), expected);
}

TEST_F(PrinterListTest, LongNamesAreCutToTheFieldAndMissingTextsReadEmpty)
{
    const std::string longName(300, 'N');
    const std::string longDriver(5000, 'D');
    AddPrinter({longName, longDriver});
    AddPrinter({"No Driver", ""});
    OpenPanel();

    ASSERT_EQ(Panel().ItemCount(), 3);
    const PanelItem& cut = Panel().Item(1);
    EXPECT_EQ(std::string(cut.Name, strnlen(cut.Name, sizeof cut.Name)), longName.substr(0, 259));
    EXPECT_STREQ(cut.Owner, longDriver.c_str());

    const PanelItem& bare = ItemNamed("No Driver");
    ASSERT_NE(Value(bare.Owner), nullptr);
    EXPECT_STREQ(bare.Owner, "");
}

// The item's status and job count come from the printer itself; when it
// does not answer, the enumeration's values stand and nothing is reported.
TEST_F(PrinterListTest, PrinterThatDoesNotAnswerKeepsTheEnumerationValues)
{
    const char* const failing[] = {"OpenPrinterA", "GetPrinterA"};
    for (const char* function : failing) {
        SCOPED_TRACE(function);
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinter({"Busy One", "Driver", PRINTER_STATUS_OFFLINE});
        AddJobs("Busy One", {{"a"}, {"b"}, {"c"}});
        Host().CloseAllPanels();
        Host().ClearRecords();
        PlatformSpoolerFailCall(function, 1, ERROR_ACCESS_DENIED);
        OpenPanel();
        PlatformSpoolerFailCall(nullptr, 0, 0);

        const PanelItem& item = ItemNamed("Busy One");
        EXPECT_EQ(Value(item.SizeLow), 3u);
        EXPECT_EQ(item.NumberOfLinks, static_cast<uint32_t>(PRINTER_STATUS_OFFLINE));
        EXPECT_STREQ(item.Description, TextOf(Host(), Msg::PrinterOffline).c_str());
        EXPECT_TRUE(Host().MessageBoxes().empty());
    }
}

// A failed enumeration lists nothing of its kind and is reported, so that
// it is not taken for a machine without printers.
TEST_F(PrinterListTest, FailedEnumerationListsNothingOfItsKindAndIsReported)
{
    struct Case
    {
        DWORD Nth;     // which EnumPrintersA call fails: 1 local, 2 connections
        std::vector<std::string> Names;
    };
    const Case cases[] = {
        {1, {"..", "\\\\SERVER\\Shared"}},
        {2, {"..", "Local"}},
    };
    AddPrinters({"Local", "\\\\SERVER\\Shared"});
    for (const Case& c : cases) {
        SCOPED_TRACE("call " + std::to_string(c.Nth));
        Host().CloseAllPanels();
        Host().ClearRecords();
        PlatformSpoolerFailCall("EnumPrintersA", c.Nth, ERROR_NOT_ENOUGH_MEMORY);
        OpenPanel();
        PlatformSpoolerFailCall(nullptr, 0, 0);
        EXPECT_EQ(ItemNames(), c.Names);
        ASSERT_EQ(BoxTitles(), std::vector<std::string>{ReportTitle("EnumPrinters")});
        EXPECT_EQ(Host().MessageBoxes()[0].Text()[0], "Win32 Error.  Code: 8.");
    }
}

// The same failure is said once: the monitor refresh and the host's
// re-reads after it stay silent, Ctrl+R says it again, another error is
// said at once, and after a listing that works the next failure is new.
TEST_F(PrinterListTest, RepeatedEnumerationFailureIsReportedOnce)
{
    WriteInterfaceSetting("Monitor", "1");
    AddPrinters({"Local"});
    Restart(HostOptions());
    OpenPanel();
    Host().ClearRecords();
    const std::string report = ReportTitle("EnumPrinters");

    struct Step
    {
        const char* Name;
        DWORD Error;           // the local enumeration fails with it; 0: it works
        int Read;              // 0 idle refresh, 1 host re-read, 2 Ctrl+R
        size_t Reports;        // reports so far
    };
    const Step steps[] = {
        {"first failure", ERROR_ACCESS_DENIED, 0, 1},
        {"same at the next idle moment", ERROR_ACCESS_DENIED, 0, 1},
        {"same on a host re-read", ERROR_ACCESS_DENIED, 1, 1},
        {"Ctrl+R", ERROR_ACCESS_DENIED, 2, 2},
        {"idle after Ctrl+R", ERROR_ACCESS_DENIED, 0, 2},
        {"another error", RPC_S_SERVER_UNAVAILABLE, 0, 3},
        {"the list works", 0, 0, 3},
        {"the first error again", ERROR_ACCESS_DENIED, 0, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        PlatformSpoolerFailCall("EnumPrintersA", step.Error ? 1 : 0, step.Error);
        if (step.Read == 0)
            EXPECT_EQ(Host().SendIdle(), 0);
        else if (step.Read == 1)
            Host().RefreshPanel();
        else
            EXPECT_EQ(Host().PressKey(HostKey::R, HostKey::Ctrl), 1);
        EXPECT_EQ(BoxTitles(), std::vector<std::string>(step.Reports, report));
        PlatformSpoolerFailCall(nullptr, 0, 0);
        EXPECT_EQ(ItemNames(), step.Error ? std::vector<std::string>{".."} : (std::vector<std::string>{"..", "Local"}));
    }
}

TEST_F(PrinterListTest, NoPrintersGiveAnEmptyList)
{
    OpenPanel();
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
    EXPECT_TRUE(Host().MessageBoxes().empty());
}

// A list that cannot be built whole is reported and none of it is kept:
// the host, refused the list, never gives it back.
TEST_F(PrinterListTest, ListThatRunsOutOfMemoryIsReportedAndReleased)
{
    AddPrinters({"Alpha", "Beta", "Gamma"});
    OpenPanel();
    Host().ClearRecords();
    // The first allocations of a read are the reading title, the first
    // enumeration buffer and the first item's texts; a later one fails.
    PlatformFailHeapAllocation(6);
    Host().RefreshPanel();
    PlatformFailHeapAllocation(0);

    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    EXPECT_NE(Host().MessageBoxes()[0].Title().find("GetFindData"), std::string::npos)
        << Host().MessageBoxes()[0].Title();
    EXPECT_EQ(ItemNames(), std::vector<std::string>{".."});
    // The panel's name came back: the title is the plug-in's again.
    Host().RefreshPanel();
    EXPECT_EQ(Panel().Info.PanelTitle, TextOf(Host(), Msg::PluginTitle));
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "Alpha", "Beta", "Gamma"}));
}

// Names and texts beyond ASCII: the spooler's are in the Windows code page
// (1252 here), the panel's in the console code page (437). The lists turn
// them into the console page; the commands, the queue and the properties
// turn a panel name back before they open the printer.
TEST_F(PrinterListTest, TextsBeyondAsciiCrossBetweenTheCodePages)
{
    const CodePageScope pages(437, 1252);
    // e acute is 0xE9 in 1252 and 0x82 in 437; u umlaut 0xFC and 0x81.
    AddPrinter({"Caf\xE9", "Pilote \xE9"});
    AddPrinter({"Plain"});
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("Caf\xE9"));
    JobSpec job{"R\xE9sum\xE9", "J\xFCrgen"};
    job.StatusText = "Bourrage \xE9";
    AddJobs("Caf\xE9", {job});
    OpenPanel();

    const PanelItem& printer = ItemNamed("Caf\x82");
    EXPECT_STREQ(printer.Owner, "Pilote \x82");
    EXPECT_EQ(Value(printer.Attributes), FileAttributeReadOnly);
    EXPECT_EQ(Value(printer.SizeLow), 1u);

    Host().ClearRecords();
    Panel().SetCurrent(IndexOf("Caf\x82"));
    EXPECT_EQ(Host().PressKey(HostKey::F6), 1);
    EXPECT_TRUE(Host().MessageBoxes().empty());
    const auto state = PrinterState("Caf\xE9");
    ASSERT_TRUE(state);
    EXPECT_NE(state->Status & PRINTER_STATUS_PAUSED, 0u);

    EnterPrinter("Caf\x82");
    EXPECT_TRUE(Host().MessageBoxes().empty());
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"..", "R\x82sum\x82"}));
    const PanelItem& item = ItemNamed("R\x82sum\x82");
    EXPECT_STREQ(item.Owner, "J\x81rgen");
    EXPECT_STREQ(item.Description, "Bourrage \x82");
}

} // namespace
