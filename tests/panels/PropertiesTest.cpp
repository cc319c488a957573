// F3: every property of a printer or a job as a text in the host viewer,
// written to a temporary file that is gone when the viewer has returned.
#include <cstdlib>
#include <filesystem>

#include "LanguageMessages.h"
#include "MessageText.h"
#include "PanelFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The records of the spooler take writable char pointers, so this hands out the string's own
// storage. The string must outlive each use of the record and must not be reassigned or grown
// meanwhile. An empty string still gives a valid pointer, to its NUL.
char* Text(std::string& text)
{
    return &text[0];
}

class PropertiesTest : public PanelTest
{
protected:
    // The files in the temporary folder.
    static std::vector<std::string> TemporaryFiles()
    {
        std::vector<std::string> names;
        // The iterator throws when the folder does not exist, so the scratch directory must
        // already have its "tmp". The order of the names is unspecified; the tests only ask
        // whether there are any.
        for (const auto& entry : std::filesystem::directory_iterator(TestScratchDirectory() + "/tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // F3 on the named item; the viewer's text split into lines (CR LF).
    Lines ShowProperties(const std::string& name)
    {
        const int32_t index = IndexOf(name);
        // Expectations that do not return are used here, because the fatal ASSERT forms only
        // compile in functions returning void.
        EXPECT_GT(index, 0) << name;
        Panel().SetCurrent(index);
        // Cleared right before the key, so that the viewers and message boxes counted below all
        // come from this one F3.
        Host().ClearRecords();
        EXPECT_EQ(Host().PressKey(HostKey::F3), 1);
        // The first record is indexed below, so any other count ends the helper with no lines.
        if (Host().Viewers().size() != 1) {
            ADD_FAILURE() << "viewers shown: " << Host().Viewers().size();
            return {};
        }
        const ViewerRecord& viewer = Host().Viewers()[0];
        EXPECT_EQ(viewer.Title, name);
        // Together with the empty folder checked below, this pins the life of the file: there
        // while the viewer had it, gone once the key press has returned.
        EXPECT_TRUE(viewer.FileExisted);
        EXPECT_EQ(viewer.X1, 0);
        EXPECT_EQ(viewer.Y1, 0);
        EXPECT_EQ(viewer.X2, -1);
        EXPECT_EQ(viewer.Y2, -1);
        EXPECT_EQ(viewer.Flags, 1u);
        EXPECT_TRUE(TemporaryFiles().empty()) << JoinLines(TemporaryFiles());
        EXPECT_TRUE(Host().MessageBoxes().empty());

        Lines lines;
        const std::string& contents = viewer.Contents;
        size_t start = 0;
        // "a\r\nb\r\n" gives "a" with start moving from 0 to 3, then "b" with start moving to 6,
        // the size, which ends the loop. Empty contents give no lines at all, which the tests for
        // vanished items rely on; an empty line in between is kept as an empty string.
        while (start < contents.size()) {
            const size_t end = contents.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "last line without CR LF: " << contents.substr(start);
                break;
            }
            lines.push_back(contents.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The label of a message followed by its value.
    std::string Line(Msg label, const std::string& value = "") { return TextOf(Host(), label) + value; }
};

// Each case builds its printer in a freshly reset spooler and compares the whole view at once, so
// a missing, extra or misplaced line fails as much as a wrong value.
TEST_F(PropertiesTest, PrinterLinesInTableOrder)
{
    struct Case
    {
        const char* Name;
        bool NullTexts;          // every text field left null
        size_t LongFields;       // 0, or the length of comment, location and parameters
        bool IsDefault;          // the system's default printer
        bool KeepsPrinted;       // "keep printed documents"
    };
    const Case cases[] = {
        {"Full", false, 0, true, true},
        {"Bare", true, 0, false, false},
        // Larger than the first buffer the information is read into.
        {"Verbose", false, 6000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(PlatformSpoolerReset());
        // The record only points into these strings, so they are declared in the loop body, where
        // they live until the printer has been added and the expected lines are built.
        std::string name = c.Name, share = "share", port = "LPT1:", driver = "Generic PCL Laser";
        std::string comment = c.LongFields ? std::string(c.LongFields, 'c') : "Duplex";
        std::string location = c.LongFields ? std::string(c.LongFields, 'l') : "Room 204";
        std::string separator = "sep.txt", processor = "WinPrint", datatype = "RAW";
        std::string parameters = c.LongFields ? std::string(c.LongFields, 'p') : "-x";
        PRINTER_INFO_2A record = {};
        record.pPrinterName = Text(name);
        // The record starts zeroed, so skipping this block leaves these pointers null. The name is
        // set in every case, since the item is looked up by it.
        if (!c.NullTexts) {
            record.pShareName = Text(share);
            record.pPortName = Text(port);
            record.pDriverName = Text(driver);
            record.pComment = Text(comment);
            record.pLocation = Text(location);
            record.pSepFile = Text(separator);
            record.pPrintProcessor = Text(processor);
            record.pDatatype = Text(datatype);
            record.pParameters = Text(parameters);
        }
        record.Priority = 7;
        // Stored as 0xFFFFFFFD and expected as "-3" below: the view has to write this unsigned
        // field as a signed number.
        record.DefaultPriority = static_cast<DWORD>(-3);
        record.Status = PRINTER_STATUS_PAUSED;
        record.AveragePPM = 24;
        record.Attributes = PRINTER_ATTRIBUTE_LOCAL | (c.KeepsPrinted ? PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS : 0);
        ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1));
        // These two jobs are the "2" of the jobs line; the record's own cJobs stays zero.
        AddJobs(c.Name, {{"a"}, {"b"}});
        if (c.IsDefault) {
            ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter(c.Name));
        }
        // The panel of the previous case is still open at this point; it is closed so that the new
        // one lists the printer just added.
        Host().CloseAllPanels();
        OpenPanel();

        // With null texts the expected line is the label alone, the same as for an empty value.
        const auto text = [&](const std::string& value) { return c.NullTexts ? std::string() : value; };
        // Eighteen lines in the order of the view. The server line has no value in any case,
        // because pServerName is never set.
        const Lines expected = {
            Line(Msg::PrinterServerProperty),
            Line(Msg::PrinterNameProperty, c.Name),
            Line(Msg::PrinterShareNameProperty, text(share)),
            Line(Msg::PrinterPortProperty, text(port)),
            Line(Msg::PrinterDriverProperty, text(driver)),
            Line(Msg::PrinterCommentProperty, text(comment)),
            Line(Msg::PrinterLocationProperty, text(location)),
            Line(Msg::PrinterSeparatorFileProperty, text(separator)),
            Line(Msg::PrinterProcessorProperty, text(processor)),
            Line(Msg::PrinterDataTypeProperty, text(datatype)),
            Line(Msg::PrinterParametersProperty, text(parameters)),
            Line(Msg::PrinterPriorityProperty, "7"),
            Line(Msg::PrinterDefaultPriorityProperty, "-3"),
            Line(Msg::PrinterStatusProperty, TextOf(Host(), Msg::PrinterPaused)),
            Line(Msg::PrinterJobsProperty, "2"),
            Line(Msg::PrinterPagesPerMinuteProperty, "24"),
            Line(Msg::PrinterDefaultProperty,
                 TextOf(Host(), c.IsDefault ? Msg::PrinterIsDefaultValue : Msg::PrinterIsNotDefaultValue)),
            Line(Msg::PrinterKeepPrintedProperty, TextOf(Host(), c.KeepsPrinted ? Msg::KeepPrintedOn : Msg::KeepPrintedOff)),
        };
        EXPECT_EQ(ShowProperties(c.Name), expected);
    }
}

TEST_F(PropertiesTest, JobLinesInTableOrder)
{
    struct Case
    {
        const char* Document;
        DWORD Status;
        // Without a value pStatus stays null and the status word decides the line. With one the
        // text wins: "Told.txt" is paused, yet shows "Toner low".
        std::optional<std::string> StatusText;
        std::string StatusLine;      // empty: the status message of the word
        // Looked up only when StatusLine is empty; in the other cases Blank merely fills the
        // field. "Mixed.txt" does use it: two status bits at once are expected to show the text of
        // Blank.
        Msg StatusMessage;
        DWORD TotalPages, PagesPrinted;
        // In every case the sum of the two counts before it: 3 and 1 give "4", 10 and 10 give
        // "20".
        std::string PagesLine;
        // Shown as hours, minutes and seconds with the rest cut off, not rounded: 3723999 ms is
        // 3723 s and 999 ms, thus 3600 + 120 + 3 s, or "1:02:03".
        DWORD Time;                  // milliseconds
        std::string PagesOf;         // the pages printed of all; empty: unknown
        Msg TimeLabel;               // printing for, or finished
        std::string TimeLine;
    };
    // A job with these three bits shows the moment it finished, in the status line and in the last
    // line, whose label changes from printing time to finished.
    const DWORD finished = JOB_STATUS_RETAINED | JOB_STATUS_COMPLETE | JOB_STATUS_PRINTED;
    const Case cases[] = {
        {"Plain.txt", JOB_STATUS_PAUSED, std::nullopt, "", Msg::JobPaused, 3, 1, "4", 0, "1 of 3",
         Msg::JobPrintingTimeProperty, "0:00:00"},
        {"Told.txt", JOB_STATUS_PAUSED, std::string("Toner low"), "Toner low", Msg::Blank, 0, 0, "0", 3723999, "",
         Msg::JobPrintingTimeProperty, "1:02:03"},
        {"Mixed.txt", JOB_STATUS_PAUSED | JOB_STATUS_PRINTING, std::nullopt, "", Msg::Blank, 10, 10, "20", 59000,
         "10 of 10", Msg::JobPrintingTimeProperty, "0:00:59"},
        {"Long.txt", 0, std::string(9000, 's'), std::string(9000, 's'), Msg::Blank, 1, 0, "1", 0, "0 of 1",
         Msg::JobPrintingTimeProperty, "0:00:00"},
        // Submitted at 09:30:12 UTC, finished 90 s later.
        {"Done.txt", finished, std::nullopt, "Printed 03/14/2024 10:31:42", Msg::Blank, 2, 2, "4", 90000, "2 of 2",
         Msg::JobFinishedProperty, "03/14/2024 10:31:42"},
    };
    // A failing ASSERT returns from the test at once; the destructor still puts the real time zone
    // back for the tests that follow. With the bias of 60, 09:30:12 UTC is shown as 10:30:12, and
    // 90 s later is 10:31:42.
    struct ZoneScope
    {
        ZoneScope() { PlatformSetTimeZoneBias(60); }   // an hour east of UTC
        ~ZoneScope() { PlatformSetTimeZoneBias(PLATFORM_REAL_TIME_ZONE); }
    } zone;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Document);
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinter({"Laser"});
        // Queued first, so that the job under test stands at position 2, as its position line
        // expects.
        AddJobs("Laser", {{"Ahead of it"}});
        std::string machine = "\\\\DESK", user = "tester", document = c.Document, notify = "tester";
        std::string datatype = "RAW", processor = "WinPrint", parameters = "", driver = "Generic PCL Laser";
        std::string status = c.StatusText.value_or("");
        JOB_INFO_2A record = {};
        record.JobId = 4711;
        record.pMachineName = Text(machine);
        record.pUserName = Text(user);
        record.pDocument = Text(document);
        record.pNotifyName = Text(notify);
        record.pDatatype = Text(datatype);
        record.pPrintProcessor = Text(processor);
        record.pParameters = Text(parameters);
        record.pDriverName = Text(driver);
        // Null and empty are kept apart here: a case without a status text passes no pointer
        // rather than an empty string.
        record.pStatus = c.StatusText ? Text(status) : nullptr;
        record.Status = c.Status;
        record.Priority = 1;
        record.Size = 123456;
        record.TotalPages = c.TotalPages;
        record.PagesPrinted = c.PagesPrinted;
        record.Time = c.Time;
        ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", &record, 1, nullptr));
        Host().CloseAllPanels();
        OpenPanel();
        EnterPrinter("Laser");

        // Nineteen lines in the order of the view; the last one takes its label from the case.
        const Lines expected = {
            Line(Msg::JobIdProperty, "4711"),
            Line(Msg::JobPrinterNameProperty, "Laser"),
            Line(Msg::JobMachineProperty, machine),
            Line(Msg::JobUserProperty, user),
            Line(Msg::JobDocumentProperty, c.Document),
            Line(Msg::JobNotifyProperty, notify),
            Line(Msg::JobDataTypeProperty, datatype),
            Line(Msg::JobProcessorProperty, processor),
            Line(Msg::JobParametersProperty, parameters),
            Line(Msg::JobDriverProperty, driver),
            Line(Msg::JobStatusProperty,
                 c.StatusLine.empty() ? TextOf(Host(), c.StatusMessage) : c.StatusLine),
            Line(Msg::JobPriorityProperty, "1"),
            Line(Msg::JobSizeProperty, "123456"),
            Line(Msg::JobPositionProperty, "2"),
            Line(Msg::JobPagesProperty, c.PagesLine),
            Line(Msg::JobPagesPrintedProperty, std::to_string(c.PagesPrinted)),
            Line(Msg::JobSubmittedProperty, "03/14/2024 10:30:12"),
            Line(Msg::JobPagesOfProperty, c.PagesOf.empty() ? TextOf(Host(), Msg::UnknownValue) : c.PagesOf),
            Line(c.TimeLabel, c.TimeLine),
        };
        EXPECT_EQ(ShowProperties(c.Document), expected);
    }
}

TEST_F(PropertiesTest, NullJobTextsGiveTheLabelAlone)
{
    AddPrinter({"Laser"});
    JOB_INFO_2A record = {};
    std::string document = "Anonymous";
    // The one text that is set, because ShowProperties finds the job by its document name.
    record.pDocument = Text(document);
    record.Size = 100;
    ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", &record, 1, nullptr));
    OpenPanel();
    EnterPrinter("Laser");

    const Lines lines = ShowProperties("Anonymous");
    // Fatal, since the loop below indexes the lines by computed positions.
    ASSERT_EQ(lines.size(), 19u);
    for (const Msg label : {Msg::JobMachineProperty, Msg::JobUserProperty, Msg::JobNotifyProperty,
                            Msg::JobProcessorProperty, Msg::JobParametersProperty, Msg::JobDriverProperty}) {
        // The position comes from the message numbers, so the job labels must be numbered
        // consecutively in the order of the lines. The machine's label, third in the view, is two
        // above JobIdProperty and gives index 2.
        const int32_t line = MessageNumber(label) - MessageNumber(Msg::JobIdProperty);
        EXPECT_EQ(lines[static_cast<size_t>(line)], Line(label)) << "label " << MessageNumber(label);
    }
}

// What has gone from the spooler since the list was read shows an empty
// view, without a message.
TEST_F(PropertiesTest, ItemGoneFromTheSpoolerShowsAnEmptyView)
{
    AddPrinters({"Stays", "Goes"});
    AddJobs("Stays", {{"Cancelled meanwhile"}});
    OpenPanel();
    // Removed only after the panel has read its list, so the item can still be selected. The
    // helper still expects one viewer, a file that existed and no message box; only the contents
    // are empty.
    RemovePrinter("Goes");
    EXPECT_EQ(ShowProperties("Goes"), Lines{});

    EnterPrinter("Stays");
    // The identifier is taken from the spooler after the panel has listed the job, and the
    // cancellation then goes straight to the spooler, so the panel keeps showing the job.
    const std::vector<QueuedJob> queue = Queue("Stays");
    ASSERT_EQ(queue.size(), 1u);
    HANDLE printer = nullptr;
    std::string name = "Stays";
    ASSERT_TRUE(OpenPrinterA(Text(name), &printer, nullptr));
    EXPECT_TRUE(SetJobA(printer, queue[0].Id, 0, nullptr, JOB_CONTROL_CANCEL));
    ClosePrinter(printer);
    EXPECT_EQ(ShowProperties("Cancelled meanwhile"), Lines{});
}

// Without a temporary name there is nothing to show and nothing to report.
TEST_F(PropertiesTest, NoTemporaryFolderShowsNothing)
{
    AddPrinter({"Laser"});
    OpenPanel();
    // Copied into a string, because the setenv below may invalidate the storage that getenv points
    // to.
    const std::string saved = std::getenv("QUILLET_TEMP");
    setenv("QUILLET_TEMP", (TestScratchDirectory() + "/no such folder").c_str(), 1);
    // The steps of ShowProperties are written out here, since that helper counts a missing viewer
    // as a failure.
    Panel().SetCurrent(IndexOf("Laser"));
    Host().ClearRecords();
    EXPECT_EQ(Host().PressKey(HostKey::F3), 1);
    setenv("QUILLET_TEMP", saved.c_str(), 1);

    EXPECT_TRUE(Host().Viewers().empty());
    EXPECT_TRUE(Host().MessageBoxes().empty());
}

// A failure while the file is written is reported under "ProcessKey" once
// the file has been closed and deleted; no viewer opens.
TEST_F(PropertiesTest, FailureWhileWritingLeavesNoFile)
{
    AddPrinter({"Laser"});
    OpenPanel();
    Panel().SetCurrent(IndexOf("Laser"));
    Host().ClearRecords();
    // The one allocation of the view is the printer information's block.
    PlatformFailHeapAllocation(1);
    // The failure is armed just before the key and disarmed just after it, so that only
    // allocations made by the key press can be hit. An allocation added ahead of the printer
    // information's block would take the failure in its place.
    EXPECT_EQ(Host().PressKey(HostKey::F3), 1);
    PlatformFailHeapAllocation(0);

    EXPECT_TRUE(Host().Viewers().empty());
    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    EXPECT_NE(Host().MessageBoxes()[0].Title().find("ProcessKey"), std::string::npos);
    EXPECT_TRUE(TemporaryFiles().empty()) << JoinLines(TemporaryFiles());
}

// A name beyond ASCII is opened in the spooler's code page, while the
// values are written as the spooler gives them.
TEST_F(PropertiesTest, NameBeyondAsciiIsOpenedInTheWindowsCodePage)
{
    // In page 437 e acute is 0x82, in 1252 it is 0xE9. The panel shows the first form and the
    // spooler holds the second.
    const CodePageScope pages(437, 1252);
    AddPrinter({"Caf\xE9", "Pilote \xE9"});
    AddJobs("Caf\xE9", {{"R\xE9sum\xE9"}});
    OpenPanel();
    // Selected by its console form, which the helper also expects as the viewer's title, while the
    // lines in the file keep 0xE9.
    const Lines printer = ShowProperties("Caf\x82");
    ASSERT_EQ(printer.size(), 18u);
    EXPECT_EQ(printer[109 - 108], Line(Msg::PrinterNameProperty, "Caf\xE9"));
    EXPECT_EQ(printer[112 - 108], Line(Msg::PrinterDriverProperty, "Pilote \xE9"));

    EnterPrinter("Caf\x82");
    const Lines job = ShowProperties("R\x82sum\x82");
    ASSERT_EQ(job.size(), 19u);
    // The same reckoning for a job, whose first label is 124: 125 is the printer's name and 128
    // the document.
    EXPECT_EQ(job[125 - 124], Line(Msg::JobPrinterNameProperty, "Caf\xE9"));
    EXPECT_EQ(job[128 - 124], Line(Msg::JobDocumentProperty, "R\xE9sum\xE9"));
}

} // namespace
