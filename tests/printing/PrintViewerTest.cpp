// Printing from the viewer: the viewed file, opened again and read from its
// first byte, as text (in its code page or as UTF-16) or as a hex dump, each
// document read back from the spooler byte for byte.
#include "DialogItemNames.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PrintSourceFixture.h"

#include <functional>

using namespace printsource;

// The print options dialog's items, as its template names them.
namespace Item = PrintOptionsItem;

namespace {

// "Privet" (hello) in the Windows page 1251, the console page 866 and UTF-16.
const std::string HelloAnsi = "\xCF\xF0\xE8\xE2\xE5\xF2";
// The same six letters as HelloAnsi, byte for byte in page 866: CF becomes 8F, F0 becomes E0. A
// case that expects these bytes from HelloAnsi therefore shows that a conversion took place.
const std::string HelloOem = "\x8F\xE0\xA8\xA2\xA5\xE2";
// Six characters of two bytes, low byte first: 1F 04 is U+041F. There is no byte order mark, so
// the viewer's Unicode field alone says how to read the file.
const std::string HelloUtf16("\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04", 12);

// The vertical line between the two halves of a dump line.
const std::string Bar = "\xB3";

// Widens by putting a zero high byte after each character, which is right for ASCII input only:
// "AB" becomes 41 00 42 00.
std::string Utf16(const std::string& ascii)
{
    std::string wide;
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

// Each test sets up the viewer with View, changes fields or arms a failure if it needs to, and
// then prints through PickInViewerMenu.
class PrintViewerTest : public PrintSourceTest
{
protected:
    // Shows a file of the test's folder in the viewer: console code page,
    // no host table, text mode unless hex.
    ViewerModel& View(const std::string& name, const std::string& bytes, bool hex = false)
    {
        // The reference leads to the host's own model, so what a test changes after View and
        // before the menu pick is what the print sees.
        ViewerModel& viewer = Host().Viewer();
        viewer.Open = true;
        viewer.FileName = WriteFile(name, bytes);
        viewer.TableNum = -1;
        viewer.AnsiMode = 0;
        viewer.Unicode = 0;
        viewer.Hex = hex ? 1 : 0;
        return viewer;
    }
};

TEST_F(PrintViewerTest, PrintsTheViewedFileAsTextOrAsAHexDump)
{
    struct Case
    {
        const char* What;
        std::string Bytes;
        bool Hex;
        // Name and value pairs, written as stored printer options before the print.
        StoredOptions Stored;
        std::string Expected;
    };
    // 200 rows of 16 bytes make 3200 bytes, two reads of 1600. As 1600 is 100 whole rows, the
    // second read starts at row 100, whose offset must be 00000640 and not start again at zero.
    std::string rows;
    std::string rowsPrinted;
    for (int row = 0; row < 200; ++row) {
        // Neighbouring rows hold different letters, so a row lost, doubled or out of order at the
        // border of two reads shows in the comparison.
        rows += std::string(16, 'A' + row % 26);
        char offset[16];
        std::snprintf(offset, sizeof offset, "%08X:", row * 16);
        std::string line = offset;
        for (int i = 0; i < 16; ++i) {
            // The separator stands before the ninth byte and not after the eighth, so a row of
            // eight bytes or fewer has none.
            if (i == 8)
                line += " " + Bar;
            char hex[8];
            std::snprintf(hex, sizeof hex, " %02X", 'A' + row % 26);
            line += hex;
        }
        // Two spaces part the columns. A full row is 9 characters of offset, 24 of hex, 2 of
        // separator, 24 of hex, 2 spaces and 16 of text: 77 in all, with the text starting after
        // 61.
        rowsPrinted += line + "  " + std::string(16, 'A' + row % 26) + "\r\n";
    }
    // The space counts in the short dump lines fill them up to the text column at 61: four bytes
    // take 9 + 12 = 21 characters, so 40 spaces follow. With lines of 40 the 77 characters split
    // into 40 and 37, and the second dump line into 40 and 25. Its first piece is the third
    // printed line and so ends the page of three.
    const Case cases[] = {
        {"text: lines with CR LF, tabs as eight spaces", "a\tb\nc", false, {}, "a        b\r\nc\f"},
        {"text: NUL bytes pass unchanged", std::string("a\0b\n", 4), false, {}, std::string("a\0b\r\n\f", 6)},
        {"an empty file prints as an empty document with its epilogue", "", false,
         {{"Print after", "1"}, {"Print after data", "<end>"}}, "<end>"},
        {"hex: 20 bytes make a full line and a short one, the text column kept", "ABCDEFGHIJKLMNOPQRST", true, {},
         "00000000: 41 42 43 44 45 46 47 48 " + Bar + " 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\r\n" +
             "00000010: 51 52 53 54" + std::string(40, ' ') + "QRST\r\n\f"},
        {"hex: control bytes show in the hex column and as spaces in the text", "a\t\n\rb", true, {},
         "00000000: 61 09 0A 0D 62" + std::string(37, ' ') + "a   b\r\n\f"},
        {"hex: the ninth byte brings the separator", "123456789", true, {},
         "00000000: 31 32 33 34 35 36 37 38 " + Bar + " 39" + std::string(23, ' ') + "123456789\r\n\f"},
        {"hex: 200 rows read in pieces of 1600 bytes follow each other", rows, true, {}, rowsPrinted + "\f"},
        {"hex: lines wrap at 40 and every piece counts for paging", "ABCDEFGHIJKLMNOPQRST", true,
         {{"Chars per line", "40"}, {"Lines per page", "3"}},
         "00000000: 41 42 43 44 45 46 47 48 " + Bar + " 49 4\r\n" + "A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\r\n" +
             "00000010: 51 52 53 54" + std::string(19, ' ') + "\r\n\f" + std::string(21, ' ') + "QRST\r\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Comes before the options are stored: a case with none must not inherit the epilogue or
        // the line length of the one before it.
        StartCase();
        for (const auto& [name, value] : c.Stored)
            WritePrinterOption(name, value);
        const ViewerModel& viewer = View("viewed.bin", c.Bytes, c.Hex);

        // This value comes back although the document printed, and also when nothing was printed,
        // so it says nothing about success. The spooler and the reports have to be looked at.
        EXPECT_EQ(Host().PickInViewerMenu(), INVALID_HANDLE_VALUE);

        ExpectDocuments({{viewer.FileName, c.Expected}});
        EXPECT_TRUE(ReportTitles().empty());
        EXPECT_EQ(Host().ScreenSaves(), 1);
        const std::string title = "File '" + viewer.FileName + "'";
        const std::string printing = TextOf(Host(), Msg::PrintingTitle);
        // One notice per print, however many reads the file takes: the empty file and the one of
        // 3200 bytes both give exactly these three lines.
        EXPECT_EQ(Notices(), (std::vector<std::vector<std::string>>{{printing, title, MainPrinter}}));
    }
}

TEST_F(PrintViewerTest, TheViewerCodePageBecomesTheSourceTable)
{
    struct Case
    {
        const char* What;
        int32_t AnsiMode;
        int32_t TableNum;
        int32_t Unicode;
        // Names the table the text ends in, while the three viewer fields above decide the one it
        // starts from.
        std::string PrinterTable;   // stored name; empty: the console page
        std::string Bytes;
        std::string Expected;
    };
    // The same bytes of HelloAnsi come out as HelloOem or untouched depending on the two tables.
    // In the odd UTF-16 case five bytes, 41 00 42 00 43, give three characters. That text has no
    // line end, so its page counts no line and no form feed closes it, unlike the other cases.
    const Case cases[] = {
        {"Windows code page, converted although conversion is stored off", 1, -1, 0, "", HelloAnsi + "\n",
         HelloOem + "\r\n\f"},
        {"host table 2 (Windows-1251)", 0, 2, 0, "", HelloAnsi + "\n", HelloOem + "\r\n\f"},
        {"host table 2 to the same table: nothing converted", 0, 2, 0, "Windows-1251", HelloAnsi + "\n",
         HelloAnsi + "\r\n\f"},
        {"UTF-16 arrives in the console page", 0, -1, 1, "", HelloUtf16 + Utf16("\r\n"), HelloOem + "\r\n\f"},
        {"UTF-16 to a printer in the Windows code page", 0, 2, 1, ".windows (ANSI)", HelloUtf16 + Utf16("\r\n"),
         HelloAnsi + "\r\n\f"},
        {"UTF-16 of odd length: the last byte is a character of its own", 0, -1, 1, "", Utf16("AB") + "C",
         "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        // Conversion is stored as off for all cases, yet most of them expect converted bytes: the
        // viewer's code page must win over the stored choice.
        WritePrinterOption("Convert data", "0");
        if (!c.PrinterTable.empty())
            WritePrinterOption("Printer table", c.PrinterTable);
        // View sets AnsiMode, TableNum and Unicode to its defaults, so the case's own values have
        // to be assigned after it.
        ViewerModel& viewer = View("viewed.txt", c.Bytes);
        viewer.AnsiMode = c.AnsiMode;
        viewer.TableNum = c.TableNum;
        viewer.Unicode = c.Unicode;

        Host().PickInViewerMenu();

        ExpectDocuments({{viewer.FileName, c.Expected}});
        EXPECT_TRUE(ReportTitles().empty());
    }
}

TEST_F(PrintViewerTest, FailuresAreReportedAndEveryCopyIsTried)
{
    struct Case
    {
        const char* What;
        // Runs once the file is written and the viewer filled in, just before the print. It may
        // change the model, the file on disk or the spooler.
        std::function<void(ViewerModel&)> Arm;
        std::vector<std::string> Expected;   // the documents
        // Titles of the error reports in the order they appear; a copy that fails adds one, so two
        // failed copies give two.
        std::vector<std::string> Reports;
        int32_t ScreenSaves;
    };
    // 2000 bytes: the second read of 1600 fails.
    const std::string text = std::string(1599, 'x') + "\n" + std::string(399, 'y') + "\n";
    // What the first 1600 bytes print as. The line feed is the last byte of that read, so the text
    // ends with a whole line when the second read or write fails, and its LF has become CR LF.
    const std::string firstRead = std::string(1599, 'x') + "\r\n";
    // The failing call is counted from 1 over the whole print, both copies together. WritePrinter
    // 1 carries the first copy's prologue and first read, 2 the other 400 bytes and 3 the epilogue
    // with the form feed. A failure at any of these falls into the first copy, and the second must
    // come out complete.
    const Case cases[] = {
        {"the viewer shows nothing: nothing happens", [](ViewerModel& viewer) { viewer.Open = false; }, {}, {}, 0},
        {"the printer does not open, the screen comes back",
         [](ViewerModel&) { PlatformSpoolerSetPrinterAccess(MainPrinter, 0); }, {}, {"PreparePrinter failed"}, 1},
        {"the spooler refuses one document: the next copy is tried",
         [](ViewerModel&) { PlatformSpoolerFailCall("StartDocPrinterA", 1, ERROR_ACCESS_DENIED); },
         {"<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"}, {"StartDocPrinter failed"}, 1},
        {"the file vanished: each copy reports and holds the prologue only",
         [](ViewerModel& viewer) { std::filesystem::remove(viewer.FileName); }, {"<P>", "<P>"},
         {"PrintViewer failed", "PrintViewer failed"}, 1},
        {"the file is a folder now",
         [](ViewerModel& viewer) {
             // The file has to go first, because create_directory fails where a regular file of
             // that name exists.
             std::filesystem::remove(viewer.FileName);
             std::filesystem::create_directory(viewer.FileName);
         },
         {"<P>", "<P>"}, {"PrintViewer failed", "PrintViewer failed"}, 1},
        {"a read error midway ends that document without the epilogue",
         [](ViewerModel&) { PlatformFailNextRead(2, ERROR_READ_FAULT); },
         {"<P>" + firstRead + "\f", "<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"},
         {"PrintViewer failed"}, 1},
        // Each read of 1600 bytes reaches the spooler in one WritePrinter,
        // together with what came before it (the prologue); the end of the
        // document (epilogue, form feed) in one more.
        {"a write fails midway: the document ends with what reached the spooler",
         [](ViewerModel&) { PlatformSpoolerFailCall("WritePrinter", 2, ERROR_DISK_FULL); },
         {"<P>" + firstRead, "<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"},
         {"PrintViewer failed"}, 1},
        {"the end's hand-over (epilogue, form feed) fails: reported, the next copy prints",
         [](ViewerModel&) { PlatformSpoolerFailCall("WritePrinter", 3, ERROR_DISK_FULL); },
         {"<P>" + firstRead + std::string(399, 'y') + "\r\n",
          "<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"},
         {"PrintViewer failed"}, 1},
        {"the page does not end: the document is still ended and reported",
         [](ViewerModel&) { PlatformSpoolerFailCall("EndPagePrinter", 1, ERROR_DISK_FULL); },
         {"<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f",
          "<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"},
         {"PrintViewer failed"}, 1},
        {"the document does not end: it is aborted and reported, the next copy prints",
         [](ViewerModel&) { PlatformSpoolerFailCall("EndDocPrinter", 1, ERROR_DISK_FULL); },
         {"<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"}, {"PrintViewer failed"}, 1},
        {"the page does not start: no empty job stays, the next copy prints",
         [](ViewerModel&) { PlatformSpoolerFailCall("StartPagePrinter", 1, ERROR_ACCESS_DENIED); },
         {"<P>" + firstRead + std::string(399, 'y') + "\r\n<end>\f"}, {"StartDocPrinter failed"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        // Two copies, so that each case shows both what the failure does to one document and that
        // the next is still tried.
        WritePrinterOption("Copies", "2");
        WritePrinterOption("Print before", "1");
        // The prologue and epilogue mark how far a document got: "<P>" alone means that no content
        // followed, a missing "<end>" that the print broke off.
        WritePrinterOption("Print before data", "<P>");
        WritePrinterOption("Print after", "1");
        WritePrinterOption("Print after data", "<end>");
        ViewerModel& viewer = View("viewed.txt", text);
        // Needs the file and the model that View has just made, since some cases delete the file
        // or close the viewer.
        c.Arm(viewer);

        Host().PickInViewerMenu();
        // Everything armed is taken back before the checks read the documents and before the next
        // case prints. The printer's access must be restored too, or later cases could not open
        // it.
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformFailNextRead(0, 0);
        PlatformSpoolerSetPrinterAccess(MainPrinter, PRINTER_ALL_ACCESS);

        // An expected document carries the viewed file's name even where that file was removed or
        // replaced by a folder.
        std::vector<Document> expected;
        for (const std::string& bytes : c.Expected)
            expected.push_back({viewer.FileName, bytes});
        ExpectDocuments(expected);
        EXPECT_EQ(ReportTitles(), c.Reports);
        EXPECT_EQ(ReportedCodes().size(), c.Reports.size()) << "every report names its error";
        EXPECT_EQ(Host().ScreenSaves(), c.ScreenSaves);
        // Whatever way the print ended, a screen that was saved must have been put back.
        EXPECT_EQ(Host().UnrestoredScreens(), 0);
    }
}

TEST_F(PrintViewerTest, AnExceptionAtAnyPointLeavesTheScreenAndTheSpoolerClean)
{
    // Makes the first heap allocation of the print fail, then the second and so on, until a run
    // needs fewer than nth blocks and so meets no failure. That clean run ends the loop.
    for (DWORD nth = 1;; ++nth) {
        SCOPED_TRACE("block " + std::to_string(nth));
        StartCase();
        WritePrinterOption("Copies", "2");
        View("viewed.txt", "text\n");

        // Armed after the setup, so that the blocks counted belong to the print and not to
        // StartCase or View.
        PlatformFailHeapAllocation(nth);
        Host().PickInViewerMenu();
        // Switched off before the checks, which allocate strings and vectors themselves.
        PlatformFailHeapAllocation(0);

        EXPECT_EQ(PlatformOpenPrinterHandles(), 0u);
        EXPECT_EQ(PlatformOpenFileHandles(), 0u);
        EXPECT_EQ(Host().UnrestoredScreens(), 0);
        const std::vector<Document> documents = Documents();   // each one ended
        // No report means the count was never reached: both copies must then be there, which also
        // rules out a failure that was swallowed.
        if (ReportTitles().empty()) {
            EXPECT_EQ(documents.size(), 2u);
            break;
        }
        EXPECT_EQ(ReportTitles(), (std::vector<std::string>{ExceptionIn("OpenPlugin")}));
        // Stops a loop that would otherwise run for ever. The run with nth = 50 has to be the
        // clean one at the latest.
        ASSERT_LT(nth, 50u) << "the failure never stops";
    }
}

using PrintViewerMenuTest = WithTwoPrinters<PrintViewerTest>;

TEST_F(PrintViewerMenuTest, WithoutTheViewerServiceOrAPrinterNothingHappens)
{
    struct Case
    {
        const char* What;
        bool NoViewerService;
        // Number of menus expected. When it is not zero, an answer to the menu is also queued
        // before the pick.
        size_t Menus;
    };
    const Case cases[] = {
        {"a host without the viewer command", true, 0},
        {"no printer chosen", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ResetState();
        HostOptions options;
        if (c.NoViewerService)
            options.EmptyEntries = {ServiceOffset::ViewerCommand};
        // The host has to be started with the changed service table before View fills in its
        // viewer.
        Restart(options);
        View("viewed.txt", "text\n");
        if (c.Menus != 0)
            Host().AnswerMenu(-1);

        EXPECT_EQ(Host().PickInViewerMenu(), INVALID_HANDLE_VALUE);

        EXPECT_EQ(Host().Menus().size(), c.Menus);
        EXPECT_TRUE(Host().ViewerCommands().empty());
        EXPECT_EQ(Host().ScreenSaves(), 0);
        EXPECT_TRUE(Host().MessageBoxes().empty());
        ExpectNothingPrinted();
    }
}

using PrintViewerDialogTest = WithDialog<PrintViewerTest>;

TEST_F(PrintViewerDialogTest, TheDialogOffersTheViewerHexMode)
{
    struct Case
    {
        const char* What;
        bool ViewerHex;
        DialogScript Script;
        // Also selects the checks: an empty text stands for a cancelled dialog, where the screen
        // must not have been saved either.
        std::string Expected;   // empty: nothing printed
    };
    // Three bytes take 9 + 9 = 18 characters, so 43 spaces lead to the text column at 61. The line
    // feed shows there as a space.
    const std::string dump = "00000000: 61 62 0A" + std::string(43, ' ') + "ab \r\n\f";
    const Case cases[] = {
        {"the viewer in hex: the dump is ticked", true, DialogScript().Close(Item::Print), dump},
        {"the hex box unticked: printed as text", true, DialogScript().Check(Item::ModeFlag, 0).Close(Item::Print),
         "ab\r\n\f"},
        {"the hex box ticked for a viewer in text mode", false,
         DialogScript().Check(Item::ModeFlag, 1).Close(Item::Print), dump},
        {"cancelled: nothing printed, the screen untouched", true, DialogScript().Close(Item::Cancel), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        ViewerModel& viewer = View("viewed.txt", "ab\n", c.ViewerHex);
        viewer.Unicode = 0;
        // The script is queued before the pick, which runs the dialog and returns only when it has
        // been closed.
        Host().AnswerDialog(c.Script);

        Host().PickInViewerMenu();

        ASSERT_EQ(Host().Dialogs().size(), 1u);
        const std::vector<DialogItemRecord>& shown = Host().Dialogs()[0].Shown;
        // Asserted because the lines below index this list by item number.
        ASSERT_EQ(shown.size(), 22u);
        const std::string title = "File '" + viewer.FileName + "'";
        // A title of up to 64 characters is shown whole. A longer one keeps its last 60 behind
        // four characters of lead, 64 again: of 70 characters the first 10 are lost.
        EXPECT_EQ(shown[Item::Subject].Text, title.size() <= 64 ? title : "'..." + title.substr(title.size() - 60));
        EXPECT_EQ(shown[Item::Printer].Text, MainPrinter);
        EXPECT_EQ(shown[Item::ConvertData].State, 0) << "the viewer's page is the printer's";
        EXPECT_EQ(shown[Item::SourceTableName].Text, ".dos/default (OEM)");
        EXPECT_EQ(shown[Item::ModeFlag].Text, TextOf(Host(), Msg::HexDumpLabel));
        // Shown holds the dialog as it opened, before the script touched it, so the box follows
        // the viewer even where the script then changes it.
        EXPECT_EQ(shown[Item::ModeFlag].State != 0, c.ViewerHex);
        if (c.Expected.empty()) {
            ExpectDocuments({});
            EXPECT_EQ(Host().ScreenSaves(), 0);
        } else {
            ExpectDocuments({{viewer.FileName, c.Expected}});
        }
    }
}

} // namespace
