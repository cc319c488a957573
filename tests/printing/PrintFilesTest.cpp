// Printing files: copied onto a printer's job list (PutFiles) and named on
// the command line ("sel:", "cur:", a file name), each document read back
// from the spooler byte for byte.
#include "CommandOutput.h"
#include "DialogItemNames.h"
#include "LanguageMessages.h"
#include "MessageText.h"
#include "PrintSourceFixture.h"

#include <functional>
#include <map>
#include <optional>

using namespace printsource;

// The print options dialog's items, as its template names them.
namespace Item = PrintOptionsItem;

namespace {

// A file panel item a case copies: a file with its bytes, a folder, or a
// name the panel lists but the disk no longer holds.
struct FileSpec
{
    // Taken relative to the test's folder; the full path built from it is what the panel item and
    // the expected document carry.
    std::string Name;
    std::optional<std::string> Bytes;   // none and not Folder: missing
    bool Folder = false;
    bool Listed = true;                 // false: on disk only, not on the panel
};

// Line ends in the bytes go to disk as given, so a case decides itself between LF, CR LF and no
// line end at all.
FileSpec File(std::string name, std::string bytes)
{
    return {std::move(name), std::move(bytes), false, true};
}

FileSpec Subfolder(std::string name)
{
    return {std::move(name), std::nullopt, true, true};
}

// The entry gets a path but nothing is written, so the panel offers a name whose opening must fail
// during the print.
FileSpec Missing(std::string name)
{
    return {std::move(name), std::nullopt, false, true};
}

// For files that a print option refers to, such as a prologue, and that must not be printed as
// documents of their own.
FileSpec Unlisted(std::string name, std::string bytes)
{
    return {std::move(name), std::move(bytes), false, false};
}

// "{dir}" in a stored option value stands for the test's folder.
std::string Expand(std::string text, const std::string& folder)
{
    const std::string mark = "{dir}";
    // The search starts again from the beginning after each replacement, so the folder's name must
    // not itself contain the mark: the loop would then never end. A text without the mark comes
    // back unchanged.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), folder);
    return text;
}

class PrintFilesTest : public PrintSourceTest
{
protected:
    // Puts the files on the active file panel, all marked, and gives their
    // full names.
    std::vector<std::string> ListFiles(const std::vector<FileSpec>& files)
    {
        // The two lists grow together, so a file's index in the returned paths is also its index
        // on the panel. The cases rely on this for both their expected documents and their
        // remaining marks.
        std::vector<PanelItem> items;
        std::vector<std::string> paths;
        for (const FileSpec& spec : files) {
            // This path stands as it is for a missing file; for a folder or a file with bytes the
            // helper that creates it supplies the path instead.
            std::string path = Folder() + "/" + spec.Name;
            if (spec.Folder)
                path = MakeFolder(spec.Name);
            else if (spec.Bytes)
                path = WriteFile(spec.Name, *spec.Bytes);
            // Left out after it was written to disk, so an unlisted file takes up no index. With
            // an unlisted prologue.bin before a.txt, a.txt is file 0.
            if (!spec.Listed)
                continue;
            items.push_back(PanelModel::FileItem(path, 0, spec.Folder ? FileAttributeDirectory : 0));
            paths.push_back(path);
        }
        PanelModel& panel = Host().ActivePanel();
        panel.SetItems(items);
        // Folders are marked too, so a mark that remains after the print shows that the item was
        // passed over.
        for (int32_t i = 0; i < panel.ItemCount(); ++i)
            panel.Select(i);
        return paths;
    }

    // The indexes of the active panel's marked items.
    std::vector<int32_t> MarkedItems()
    {
        // Indexes come out in ascending order, the order in which the cases list them.
        std::vector<int32_t> marked;
        for (int32_t i = 0; i < Host().ActivePanel().ItemCount(); ++i)
            if (Host().ActivePanel().IsSelected(i))
                marked.push_back(i);
        return marked;
    }

    // The panel commands the plug-in sent while PutFiles ran.
    std::vector<int32_t> PutFilesPanelCommands()
    {
        // Filtering by caller keeps commands sent from other entry points out of the comparison;
        // the order of sending is kept.
        std::vector<int32_t> commands;
        for (const PanelCommandRecord& record : Host().PanelCommands())
            if (record.Caller == "PutFiles")
                commands.push_back(record.Command);
        return commands;
    }
};

// Runs a table of cases through one copy each and checks all that the print leaves: documents,
// reports, marks, source files, notices and the refreshed job list. A new case is a new row; the
// checks after the copy apply to it unchanged.
TEST_F(PrintFilesTest, CopyingOntoAJobListPrintsOneDocumentPerFileAndCopy)
{
    struct Case
    {
        const char* What;
        std::vector<FileSpec> Files;
        // Written for the printer after its panel is opened and before the copy, so the print has
        // to pick up the values at that point.
        StoredOptions Stored;
        // Per document: the index of its file and its bytes.
        std::vector<std::pair<size_t, std::string>> Expected;
        // The titles in the order shown; an empty list demands that nothing is reported.
        std::vector<std::string> Reports;
        std::vector<int32_t> StillMarked;
        // Handed to the copy as its move flag; rows that leave it out copy with 0.
        int32_t Move = 0;
    };
    // One byte short of the read size: the CR is byte 8192, the last of the first read, and the LF
    // opens the second. The two are then converted apart, giving CR LF twice.
    const std::string longLine(8191, 'x');
    // In the wrapping row "abcd", eight spaces and "efgh" make 16 characters, cut into 10 and 6.
    // With the digits that is three printed lines, so the form feed comes before "xy"; exactly ten
    // digits cause no extra break. The row with a NUL passes explicit lengths, 11 and 15, because
    // a plain literal would end at the NUL.
    const Case cases[] = {
        {"two files and a folder: the folder is skipped and keeps its mark",
         {File("a.txt", "alpha\nbeta\n"), Subfolder("sub"), File("b.txt", "one\r\ntwo")},
         {},
         {{0, "alpha\r\nbeta\r\n\f"}, {2, "one\r\ntwo\f"}},
         {},
         {1}},
        {"three copies, each from the first byte",
         {File("a.txt", "alpha\n")},
         {{"Copies", "3"}},
         {{0, "alpha\r\n\f"}, {0, "alpha\r\n\f"}, {0, "alpha\r\n\f"}},
         {},
         {}},
        {"the move flag deletes nothing",
         {File("a.txt", "alpha\n")},
         {},
         {{0, "alpha\r\n\f"}},
         {},
         {},
         1},
        {"an empty file holds nothing and counts as printed", {File("empty.txt", "")}, {}, {{0, ""}}, {}, {}},
        {"a last line without a line end gets none, and a single such line no form feed",
         {File("one.txt", "only line")},
         {},
         {{0, "only line"}},
         {},
         {}},
        {"NUL bytes pass, lone CRs and LF CR are line ends",
         {File("odd.txt", std::string("a\0b\rc\r\rd\n\re", 11))},
         {},
         {{0, std::string("a\0b\r\nc\r\n\r\nd\r\ne\f", 15)}},
         {},
         {}},
        {"tabs become eight spaces, lines wrap at 10 and pages break after 3",
         {File("tabs.txt", "abcd\tefgh\n0123456789\nxy\n")},
         {{"Chars per line", "10"}, {"Lines per page", "3"}},
         {{0, "abcd      \r\n  efgh\r\n0123456789\r\n\fxy\r\n\f"}},
         {},
         {}},
        {"form feed off: no final form feed", {File("a.txt", "alpha\n")}, {{"Form feed", "0"}}, {{0, "alpha\r\n"}}, {}, {}},
        {"a CR LF cut by the 8192-byte read makes two line ends",
         {File("cut.txt", longLine + "\r\ny")},
         {},
         {{0, longLine + "\r\n\r\ny\f"}},
         {},
         {}},
        {"prologue and epilogue texts, escapes decoded, go out raw",
         {File("a.txt", "alpha\n")},
         {{"Print before", "1"}, {"Print before data", "%1B%45"}, {"Print after", "1"}, {"Print after data", "<end>"}},
         {{0, "\x1B" "Ealpha\r\n<end>\f"}},
         {},
         {}},
        {"a prologue file is sent whole",
         {Unlisted("prologue.bin", "\x1B@\t\r\n"), File("a.txt", "alpha\n")},
         {{"Print before", "1"}, {"Print before data", "@{dir}/prologue.bin"}},
         {{0, "\x1B@\t\r\nalpha\r\n\f"}},
         {},
         {}},
        {"a prologue file that does not exist is reported, the file prints",
         {File("a.txt", "alpha\n")},
         {{"Print before", "1"}, {"Print before data", "@{dir}/no such prologue"}},
         {{0, "alpha\r\n\f"}},
         {"PrintSpecialData failed"},
         {}},
        {"a prologue naming a folder is reported, the file prints",
         {Subfolder("prologue"), File("a.txt", "alpha\n")},
         {{"Print before", "1"}, {"Print before data", "@{dir}/prologue"}},
         {{1, "alpha\r\n\f"}},
         {"PrintSpecialData failed"},
         {0}},
        {"a file that vanished after it was listed is reported, the others print",
         {File("a.txt", "alpha\n"), Missing("gone.txt"), File("c.txt", "gamma\n")},
         {},
         {{0, "alpha\r\n\f"}, {2, "gamma\r\n\f"}},
         {"FileOpen failed"},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Begun anew for each row, so that options, marks and records of one case do not count in
        // the next.
        StartCase();
        OpenPrinterBeside(MainPrinter);
        for (const auto& [name, value] : c.Stored)
            WritePrinterOption(name, Expand(value, Folder()));
        // Indexes in the row refer to this list, which lacks unlisted files, and not to the row's
        // own file list.
        const std::vector<std::string> paths = ListFiles(c.Files);

        // The result is 1 even where a folder was skipped or a file could not be opened: one bad
        // item does not make the whole copy fail.
        EXPECT_EQ(Host().CopyToPluginPanel(c.Move), 1);

        // A document bears the full path of its file as its name, and copies of one file appear as
        // several documents of the same name.
        std::vector<Document> expected;
        for (const auto& [file, bytes] : c.Expected)
            expected.push_back({paths[file], bytes});
        ExpectDocuments(expected);
        EXPECT_EQ(ReportTitles(), c.Reports);
        EXPECT_EQ(MarkedItems(), c.StillMarked);
        // Matters most for the row with the move flag, where the source must still be on disk.
        // Folders and missing names have no bytes and are not looked at.
        for (const FileSpec& spec : c.Files) {
            if (spec.Bytes) {
                EXPECT_TRUE(std::filesystem::exists(Folder() + "/" + spec.Name)) << spec.Name;
            }
        }

        // The notices: the printer being prepared, then one per document.
        const std::string printing = TextOf(Host(), Msg::PrintingTitle);
        // Three copies of one file thus give four notices. A file that cannot be opened gets none,
        // since the list follows the expected documents.
        std::vector<std::vector<std::string>> notices = {
            {printing, TextOf(Host(), Msg::PreparingPrinterText), MainPrinter}};
        for (const auto& [file, bytes] : c.Expected)
            notices.push_back({printing, "File '" + paths[file] + "'", MainPrinter});
        EXPECT_EQ(Notices(), notices);

        // The job list is read again and redrawn, and shows the new jobs.
        EXPECT_EQ(PutFilesPanelCommands(), (std::vector<int32_t>{PanelUpdate, PanelRedraw}));
        // Read after the copy. Just the presence of the new names is checked, so the order of the
        // list and further entries in it are left open.
        std::vector<std::string> names = PluginPanelNames();
        for (const Document& document : expected)
            EXPECT_NE(std::find(names.begin(), names.end(), document.Name), names.end()) << document.Name;
    }
}

// Arms one fault per case and prints two files, so that the table shows both what becomes of the
// document that was hit and that the print recovers for the next copy or file.
TEST_F(PrintFilesTest, FailuresAreReportedUnderTheirOperationAndEveryDocumentIsEnded)
{
    struct Case
    {
        const char* What;
        StoredOptions Stored;
        // Call counts in the faults start here: the printer is already open and the files listed,
        // so call 1 is the first such call of the copy.
        std::function<void()> Arm;   // just before the copy
        // Includes documents cut short by the fault, with exactly the bytes that had reached the
        // spooler.
        std::vector<std::pair<size_t, std::string>> Expected;
        std::vector<std::string> Reports;
        std::vector<DWORD> Codes;    // the errors the reports name
        // A fault does not always keep the mark: in the row where a write fails on the first of
        // two copies, the second copy prints whole and the file ends up unmarked.
        std::vector<int32_t> StillMarked;
        std::vector<size_t> Named;   // the file each report names in its box
    };
    // Two files; "alpha" is 12 lines of 1000 bytes, so that it takes two
    // reads.
    std::string alpha;
    // Each line repeats a letter of its own, from 'a' to 'l', so a lost or doubled line shows in
    // the bytes. The 12000 bytes are read as 8192 and then 3808.
    for (int i = 0; i < 12; ++i)
        alpha += std::string(999, static_cast<char>('a' + i)) + "\n";
    // What a whole print gives before its epilogue and form feed: each LF has become CR LF, so a
    // line takes 1001 bytes instead of 1000.
    std::string alphaPrinted;
    for (int i = 0; i < 12; ++i)
        alphaPrinted += std::string(999, static_cast<char>('a' + i)) + "\r\n";
    // What the first read of 8192 bytes prints: 8 whole lines and the start
    // of the ninth, left open. Each read reaches the spooler in one
    // WritePrinter; the end of the document (epilogue, form feed) is one
    // more.
    const std::string firstRead = alphaPrinted.substr(0, 8 * 1001) + std::string(192, 'i');
    // Shared by the rows that need to see whether the end of a document was written: "<end>" is
    // missing wherever the print broke off before it.
    const StoredOptions epilogue = {{"Print after", "1"}, {"Print after data", "<end>"}};
    // Where the document cannot start, its second copy is not tried, hence one report for two
    // copies. A read error still gets the form feed but no epilogue, and is reported under
    // PutFiles rather than a spooler call. If the document or its page cannot be ended or started
    // properly the outcome differs by step: a failed page end keeps the document, a failed
    // document end or page start leaves none.
    const Case cases[] = {
        {"the spooler refuses a document: no more copies of that file, the next prints",
         {{"Copies", "2"}},
         [] { PlatformSpoolerFailCall("StartDocPrinterA", 1, ERROR_ACCESS_DENIED); },
         {{1, "beta\r\n\f"}, {1, "beta\r\n\f"}},
         {"StartDocPrinter failed"},
         {ERROR_ACCESS_DENIED},
         {0},
         {0}},
        {"a write fails midway: the document ends with what reached the spooler, the next copy prints",
         {{"Copies", "2"}, {"Print after", "1"}, {"Print after data", "<end>"}},
         // Writes: the first read, the second read (fails).
         [] { PlatformSpoolerFailCall("WritePrinter", 2, ERROR_DISK_FULL); },
         {{0, firstRead}, {0, alphaPrinted + "<end>\f"}, {1, "beta\r\n<end>\f"}, {1, "beta\r\n<end>\f"}},
         {"WritePrinter failed"},
         {ERROR_DISK_FULL},
         {},
         {0}},
        {"short writes fail the print of every file",
         {},
         [] { PlatformSpoolerSetShortWrites(2); },
         {{0, "aa"}, {1, "be"}},
         {"WritePrinter failed", "WritePrinter failed"},
         {ERROR_WRITE_FAULT, ERROR_WRITE_FAULT},
         {0, 1},
         {0, 1}},
        {"a read error midway ends the document without the epilogue",
         epilogue,
         [] { PlatformFailNextRead(2, ERROR_READ_FAULT); },
         {{0, firstRead + "\f"}, {1, "beta\r\n<end>\f"}},
         {"PutFiles failed"},
         {ERROR_READ_FAULT},
         {0},
         {0}},
        {"the end's hand-over (epilogue, form feed) fails: reported, the file stays marked",
         epilogue,
         // Writes: the two reads, the end (fails).
         [] { PlatformSpoolerFailCall("WritePrinter", 3, ERROR_DISK_FULL); },
         {{0, alphaPrinted}, {1, "beta\r\n<end>\f"}},
         {"WritePrinter failed"},
         {ERROR_DISK_FULL},
         {0},
         {0}},
        {"the page does not end: the document is still ended, reported, the file stays marked",
         epilogue,
         [] { PlatformSpoolerFailCall("EndPagePrinter", 1, ERROR_DISK_FULL); },
         {{0, alphaPrinted + "<end>\f"}, {1, "beta\r\n<end>\f"}},
         {"WritePrinter failed"},
         {ERROR_DISK_FULL},
         {0},
         {0}},
        {"the document does not end: it is aborted, reported, and the next file prints on the handle",
         epilogue,
         [] { PlatformSpoolerFailCall("EndDocPrinter", 1, ERROR_DISK_FULL); },
         {{1, "beta\r\n<end>\f"}},
         {"WritePrinter failed"},
         {ERROR_DISK_FULL},
         {0},
         {0}},
        {"the page does not start: no empty job stays, and the next file prints on the handle",
         epilogue,
         [] { PlatformSpoolerFailCall("StartPagePrinter", 1, ERROR_ACCESS_DENIED); },
         {{1, "beta\r\n<end>\f"}},
         {"StartDocPrinter failed"},
         {ERROR_ACCESS_DENIED},
         {0},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        OpenPrinterBeside(MainPrinter);
        for (const auto& [name, value] : c.Stored)
            WritePrinterOption(name, value);
        const std::vector<std::string> paths = ListFiles({File("alpha.txt", alpha), File("beta.txt", "beta\n")});

        // Comes after all preparation; arming it sooner would let the setup's own calls use up the
        // count.
        c.Arm();
        EXPECT_EQ(Host().CopyToPluginPanel(), 1);
        // All three faults are switched off whichever was armed. Short writes in particular last
        // beyond a single call, as both files being cut to two bytes shows, and would spill over
        // into the next case.
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSpoolerSetShortWrites(0);
        PlatformFailNextRead(0, 0);

        std::vector<Document> expected;
        for (const auto& [file, bytes] : c.Expected)
            expected.push_back({paths[file], bytes});
        ExpectDocuments(expected);
        EXPECT_EQ(ReportTitles(), c.Reports);
        // Compared in the order of the reports, so that each title is checked together with the
        // error code it showed.
        EXPECT_EQ(ReportedCodes(), c.Codes);
        EXPECT_EQ(MarkedItems(), c.StillMarked);
        // The rows hold indexes because the full paths depend on the test's folder and are known
        // just now.
        std::vector<std::string> named;
        for (size_t file : c.Named)
            named.push_back(paths[file]);
        EXPECT_EQ(ReportedFileNames(), named);
    }
}

// Holds the first file open during the copy and expects the print to go on to the second.
TEST_F(PrintFilesTest, AFileAnotherProgramHoldsWithoutSharingIsReported)
{
    OpenPrinterBeside(MainPrinter);
    const std::vector<std::string> paths = ListFiles({File("locked.txt", "secret\n"), File("free.txt", "free\n")});
    // A share mode of 0 refuses other opens of the file for as long as this handle lives.
    HANDLE locked = CreateFileA(paths[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    // Without the handle the file would simply print and the checks below would mislead, so the
    // test stops here.
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);

    EXPECT_EQ(Host().CopyToPluginPanel(), 1);
    // Closed before the checks, so that none of them runs with the file still held.
    CloseHandle(locked);

    ExpectDocuments({{paths[1], "free\r\n\f"}});
    EXPECT_EQ(ReportTitles(), (std::vector<std::string>{"FileOpen failed"}));
    EXPECT_EQ(ReportedFileNames(), std::vector<std::string>{paths[0]});
    // The file that could not be opened keeps its mark; the one that printed has lost it.
    EXPECT_EQ(MarkedItems(), (std::vector<int32_t>{0}));
}

// Unlike a file that fails, a printer that fails ends the whole copy: the result is 0, and no file
// is tried.
TEST_F(PrintFilesTest, APrinterThatDoesNotOpenPrintsNothingAndLeavesThePanel)
{
    OpenPrinterBeside(MainPrinter);
    ListFiles({File("a.txt", "alpha\n")});
    // Access is taken away after the panel has been opened on the printer, so that the failure
    // meets the copy and not the way into the panel.
    ASSERT_TRUE(PlatformSpoolerSetPrinterAccess(MainPrinter, 0));

    EXPECT_EQ(Host().CopyToPluginPanel(), 0);

    // Given back before the spooler's documents are read for the checks.
    ASSERT_TRUE(PlatformSpoolerSetPrinterAccess(MainPrinter, PRINTER_ALL_ACCESS));
    ExpectDocuments({});
    EXPECT_EQ(ReportTitles(), (std::vector<std::string>{"PreparePrinter failed"}));
    EXPECT_EQ(MarkedItems(), (std::vector<int32_t>{0}));
    // Nothing was queued, so the job list is neither read again nor redrawn.
    EXPECT_TRUE(PutFilesPanelCommands().empty());
}

// Covers a line that spans many reads with no wrapping set: 3 MiB are 384 reads of 8192 bytes, and
// no break may be put in between them.
TEST_F(PrintFilesTest, ASingleLineOfMegabytesWithoutLimitsArrivesWhole)
{
    std::string line;
    // The alphabet repeats every 26 bytes, and 8192 leaves a remainder of 2 when divided by 26. A
    // lost or doubled read would therefore shift all later letters by two and show in the
    // comparison.
    for (int i = 0; line.size() < 3 * 1024 * 1024; ++i)
        line += static_cast<char>('a' + i % 26);
    OpenPrinterBeside(MainPrinter);
    const std::vector<std::string> paths = ListFiles({File("long.txt", line)});

    EXPECT_EQ(Host().CopyToPluginPanel(), 1);

    // No line end was written, so no final form feed either.
    ExpectDocuments({{paths[0], line}});
    EXPECT_TRUE(ReportTitles().empty());
}

// Finds the points of failure by counting instead of naming them, so it keeps covering the print
// when allocations are added or moved.
TEST_F(PrintFilesTest, AnExceptionAtAnyPointClosesWhatWasOpenAndIsReportedAsPutFiles)
{
    // The nth block of the private heap fails, one run for each n until the
    // failure no longer meets the prints.
    for (DWORD nth = 1;; ++nth) {
        SCOPED_TRACE("block " + std::to_string(nth));
        StartCase();
        OpenPrinterBeside(MainPrinter);
        WritePrinterOption("Copies", "2");
        const std::vector<std::string> paths = ListFiles({File("a.txt", "alpha\n"), File("b.txt", "beta\n")});
        // Taken once the panel is open, since handles held by then are not the print's. The counts
        // after the copy must equal these and need not be zero.
        const DWORD printers = PlatformOpenPrinterHandles();
        const DWORD files = PlatformOpenFileHandles();

        // Armed for the copy alone: allocations made while preparing do not count, and the checks
        // afterwards run with a working heap.
        PlatformFailHeapAllocation(nth);
        const int32_t result = Host().CopyToPluginPanel();
        PlatformFailHeapAllocation(0);

        // Checked before the result is looked at, so it holds both for runs that fail and for the
        // one that succeeds.
        EXPECT_EQ(PlatformOpenPrinterHandles(), printers);
        EXPECT_EQ(PlatformOpenFileHandles(), files);
        const std::vector<Document> documents = Documents();   // each one ended
        // Past the prints, the failure meets the job list being read again,
        // which is the panel's to report.
        if (result == 1) {
            // Two files at two copies each: all of them went out, so the failure came too late to
            // touch a print.
            EXPECT_EQ(documents.size(), 4u);
            break;
        }
        EXPECT_EQ(result, 0);
        // An exact comparison: one report in all, even if the exception came after some documents
        // had already printed.
        EXPECT_EQ(ReportTitles(), (std::vector<std::string>{ExceptionIn("PutFiles")}));
        EXPECT_TRUE(PutFilesPanelCommands().empty()) << "no panel update after an exception";
        // Bounds the otherwise endless loop. A print that still fails at block 50 ends the test,
        // so a print that comes to need more blocks than that needs a higher limit.
        ASSERT_LT(nth, 50u) << "the failure never stops";
    }
}

// Runs the command-line host over a spooler and registry of its own; its
// output.
std::string RunCommandLineHost(const std::string& folder, const std::string& arguments)
{
    // Changing into the folder lets the arguments name files without a path. The folder stands in
    // single quotes, which allows spaces but no single quote in its name. Error output is joined
    // to the normal output, so a failed run explains itself in the test's message.
    const std::string command = "cd '" + folder + "' && QUILLET_SPOOLER_DIR='" + folder + "/spooler' " +
                                "QUILLET_REGISTRY='" + folder + "/registry.txt' QUILLET_TEMP='" + folder + "' " +
                                QUILLET_HOST_PROGRAM + " " + arguments + " 2>&1";
    return CommandOutput(command);
}

// Goes through the host as a separate process, so it checks the options and the printed output of
// that program, which the other cases bypass by calling the host model directly.
TEST_F(PrintFilesTest, TheCommandLineHostPrintsAFileAndShowsTheDocumentItQueued)
{
    WriteFile("demo.txt", "Hello\n\tworld\n");
    // The arguments are carried out as one session: enter the printer, queue the file, then list
    // the jobs and show the last document. The dialog's answer is built from the item constant and
    // so follows the template's numbering.
    const std::string output = RunCommandLineHost(
        Folder(), "--demo --open --goto 'Draft Printer' --key Enter --dialog " + std::to_string(Item::Print) +
                      " --copy demo.txt --list --last-document");

    EXPECT_NE(output.find("(PutFiles: 1)"), std::string::npos) << output;
    EXPECT_NE(output.find("demo.txt"), std::string::npos) << output;
    // The 23 bytes are "Hello" with CR LF (7), eight spaces and "world" with CR LF (15), and the
    // form feed (1). The output spells control characters as escapes and then breaks the line,
    // hence the doubled backslashes followed by a real line end.
    EXPECT_NE(output.find("\"demo.txt\" on Draft Printer, 23 bytes]\nHello\\r\\n\n        world\\r\\n\n\\f\n"
                          "[end of document]"),
              std::string::npos)
        << output;
}

using PrintFilesMenuTest = WithTwoPrinters<PrintFilesTest>;

// Copies without being inside a printer, with two printers present, so the target has to come from
// a menu.
TEST_F(PrintFilesMenuTest, OutsideAPrinterThePrinterMenuChoosesWhereToPrint)
{
    struct Case
    {
        const char* What;
        // An index into the menu's entries, or -1 for leaving it with Esc.
        int32_t Answer;
        int32_t Result;
    };
    const Case cases[] = {
        {"Esc prints nothing", -1, 0},
        {"the second printer", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        // The empty name leaves the panel at the list of printers instead of inside one.
        OpenPrinterBeside("");
        const std::vector<std::string> paths = ListFiles({File("a.txt", "alpha\n")});
        // Has to be in place before the copy, which shows the menu while it runs.
        Host().AnswerMenu(c.Answer);

        EXPECT_EQ(Host().CopyToPluginPanel(), c.Result);

        ASSERT_EQ(Host().Menus().size(), 1u);
        const MenuRecord& menu = Host().Menus()[0];
        EXPECT_EQ(menu.Title, TextOf(Host(), Msg::PrintToMenuTitle));
        // Guards the indexing below as well as checking that both printers are offered.
        ASSERT_EQ(menu.Entries.size(), 2u);
        if (c.Answer < 0) {
            ExpectNothingPrinted();
            EXPECT_TRUE(Notices().empty());
            EXPECT_EQ(MarkedItems(), (std::vector<int32_t>{0}));
        } else {
            // Taken from the menu itself, so the test does not depend on the order in which
            // printers are listed. The other printer is checked too, to catch a document sent to
            // both or to the wrong one.
            const std::string chosen = menu.Entries[c.Answer].Text;
            const std::string other = chosen == MainPrinter ? OtherPrinter : MainPrinter;
            ExpectDocuments({{paths[0], "alpha\r\n\f"}}, chosen.c_str());
            ExpectDocuments({}, other.c_str());
            EXPECT_TRUE(MarkedItems().empty());
        }
    }
}

// Marks and current item are set apart from each other in the rows, so that taking the one for the
// other prints the wrong files: "cur:" has files 0 and 1 marked but must print file 2.
TEST_F(PrintFilesTest, TheCommandLinePrintsTheSelectionTheCurrentItemOrANamedFile)
{
    struct Case
    {
        const char* What;
        std::string Line;             // "{dir}" stands for the folder
        std::vector<int32_t> Marked;  // of the files a.txt, b.txt, "c d.txt"
        int32_t Current;
        std::vector<size_t> Printed;  // the files printed, in order
        // Decides both the stored setting and whether the command line has to return a valid panel
        // handle.
        bool OpenAfterPrint = false;
    };
    const Case cases[] = {
        {"sel: prints the marked files", "prn:sel:", {0, 2}, 1, {0, 2}},
        {"SELECTED: in capitals too", "PRN:SELECTED:", {1}, 0, {1}},
        {"cur: prints the current item alone", "prn:cur:", {0, 1}, 2, {2}},
        {"a quoted name, words after it left out", "prn:\"{dir}/c d.txt\" and more words", {}, 0, {2}},
        {"an unquoted name", "prn:{dir}/b.txt", {}, 0, {1}},
        {"after a print the panel opens when the setting says so", "prn:cur:", {}, 0, {0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // This setting is written as part of the start, through the callback, while printer
        // options in other tests are written after it.
        StartCase([&] { WriteInterfaceSetting("Open after cmd print", c.OpenAfterPrint ? "1" : "0"); });
        const std::vector<std::string> paths =
            ListFiles({File("a.txt", "alpha\n"), File("b.txt", "beta\n"), File("c d.txt", "gamma\n")});
        PanelModel& panel = Host().ActivePanel();
        // Listing the files marked them all; the row's own marks need a clean slate.
        panel.ClearSelection();
        for (int32_t index : c.Marked)
            panel.Select(index);
        panel.SetCurrent(c.Current);

        // The folder is put in at this point, also inside quotes, where the name "c d.txt" needs
        // them because words after the closing quote are dropped.
        const HANDLE opened = Host().RunCommandLine(Expand(c.Line, Folder()));

        EXPECT_EQ(opened != INVALID_HANDLE_VALUE, c.OpenAfterPrint);
        // In the order of the files listed above, so one index serves for both the path and the
        // bytes.
        const char* const contents[] = {"alpha\r\n\f", "beta\r\n\f", "gamma\r\n\f"};
        std::vector<Document> expected;
        for (size_t file : c.Printed)
            expected.push_back({paths[file], contents[file]});
        ExpectDocuments(expected);
        EXPECT_TRUE(ReportTitles().empty());
        EXPECT_TRUE(Host().Menus().empty()) << "one printer is taken without a menu";
    }
}

// Separates a name that cannot be opened, which is reported, from having no item to print, which
// passes without a report.
TEST_F(PrintFilesTest, ACommandLineNamingNothingPrintablePrintsNothing)
{
    struct Case
    {
        const char* What;
        std::string Line;
        std::vector<std::string> Reports;
    };
    const Case cases[] = {
        {"a file that does not exist", "prn:{dir}/nothing here.txt", {"FileOpen failed"}},
        {"a folder, which the command line names as a file", "prn:{dir}", {"FileOpen failed"}},
        {"cur: on an empty panel", "prn:cur:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        // Emptied for all rows: the first two must not fall back on a panel item, and "cur:" must
        // find none.
        Host().ActivePanel().SetItems({});

        EXPECT_EQ(Host().RunCommandLine(Expand(c.Line, Folder())), INVALID_HANDLE_VALUE);

        ExpectDocuments({});
        EXPECT_EQ(ReportTitles(), c.Reports);
    }
}

using PrintFilesDialogTest = WithDialog<PrintFilesTest>;

// Answers the dialog by script and checks three things: what it showed at first, what was printed,
// and that nothing typed into it was stored.
TEST_F(PrintFilesDialogTest, TheDialogShowsTheRequestAndItsChoicesApplyToThisPrint)
{
    struct Case
    {
        const char* What;
        DialogScript Script;
        int32_t Result;
        // Zero for a dialog that was left without printing; the expected list is then empty and
        // the text unused.
        size_t Documents;       // each of them holding Expected
        std::string Expected;   // "{file}" stands for the file's name
    };
    // Holds what the two modes treat differently: an escape sequence, a tab, a form feed within a
    // line and a last line without an end. The literal is split after the escape character because
    // 'E' would otherwise be read as another hexadecimal digit.
    const std::string bytes = "\x1B" "E\tform\ffeed\r\nend";
    // As text, the tab becomes eight spaces and a final form feed is added, while the escape
    // character and the inner form feed pass through.
    const std::string asText = "\x1B" "E        form\ffeed\r\nend\f";
    const Case cases[] = {
        {"print as it stands", DialogScript().Close(Item::Print), 1, 1, asText},
        {"raw: the bytes unchanged, no form feed added", DialogScript().Check(Item::ModeFlag, 1).Close(Item::Print), 1,
         1, bytes},
        {"a banner before the content", DialogScript().Check(Item::PrintHeader, 1).Close(Item::Print), 1, 1,
         Banner("{file}") + asText},
        {"two copies typed in", DialogScript().Type(Item::Copies, "2").Close(Item::Print), 1, 2, asText},
        {"cancelled", DialogScript().Close(Item::Cancel), 0, 0, ""},
        {"Esc", DialogScript().Close(-1), 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartCase();
        OpenPrinterBeside(MainPrinter);
        // Wider than any path, so that the banner's file line never wraps,
        // however deep the test folder lies.
        WritePrinterOption("Chars per line", "999");
        WritePrinterOption("Lines per page", "60");
        const std::vector<std::string> paths = ListFiles({File("escapes.prn", bytes)});
        // Scripted before the copy, which opens the dialog and waits for its answer.
        Host().AnswerDialog(c.Script);

        EXPECT_EQ(Host().CopyToPluginPanel(), c.Result);

        ASSERT_EQ(Host().Dialogs().size(), 1u);
        const DialogRecord& dialog = Host().Dialogs()[0];
        EXPECT_EQ(dialog.HelpTopic, "prnPrint");
        // An assertion that stops the test, because the lines below index into this list.
        ASSERT_EQ(dialog.Shown.size(), 22u);
        EXPECT_EQ(dialog.Shown[Item::Frame].Text, TextOf(Host(), Msg::PrintingTitle));
        const std::string title = "File '" + paths[0] + "'";
        // A title of up to 64 characters appears in full. A longer one keeps its last 60, closing
        // quote included, behind a quote and three dots, which makes 64 again; of 100 characters
        // the first 40 are dropped.
        EXPECT_EQ(dialog.Shown[Item::Subject].Text, title.size() <= 64 ? title : "'..." + title.substr(title.size() - 60));
        EXPECT_EQ(dialog.Shown[Item::Printer].Text, MainPrinter);
        EXPECT_EQ(dialog.Shown[Item::CharsPerLine].Text, "999");
        EXPECT_EQ(dialog.Shown[Item::LinesPerPage].Text, "60");
        // Shown as 1 even in the row that types 2: the record holds the dialog as it opened,
        // before the script changed it. The same goes for the raw mode and banner boxes below.
        EXPECT_EQ(dialog.Shown[Item::Copies].Text, "1");
        EXPECT_EQ(dialog.Shown[Item::FormFeed].State, 1) << "form feed";
        EXPECT_EQ(dialog.Shown[Item::ConvertData].State, 0) << "conversion";
        EXPECT_EQ(dialog.Shown[Item::SourceTableName].Text, ".dos/default (OEM)");
        EXPECT_EQ(dialog.Shown[Item::PrinterTableName].Text, ".dos/default (OEM)");
        EXPECT_EQ(dialog.Shown[Item::ModeFlag].Text, TextOf(Host(), Msg::RawModeLabel));
        EXPECT_EQ(dialog.Shown[Item::ModeFlag].State, 0) << "raw mode starts off";
        EXPECT_EQ(dialog.Shown[Item::PrintHeader].State, 0) << "the banner starts off";

        // The path is known just now, so the mark in the banner is filled in here; rows without a
        // banner have no mark and stay as they are.
        std::string expected = c.Expected;
        const size_t mark = expected.find("{file}");
        if (mark != std::string::npos)
            expected.replace(mark, 6, paths[0]);
        ExpectDocuments(std::vector<Document>(c.Documents, Document{paths[0], expected}));
        if (c.Result == 0) {
            EXPECT_TRUE(Notices().empty());
            EXPECT_EQ(MarkedItems(), (std::vector<int32_t>{0}));
        }
        // What the dialog changed is for this print only.
        EXPECT_EQ(ReadPrinterOption("Copies"), std::nullopt);
    }
}

// The library reads the locale's date order once, when it is loaded: the
// banner of every print then follows it.
TEST_F(PrintFilesDialogTest, TheBannerDateFollowsTheLocaleFoundWhenTheLibraryLoaded)
{
    struct Case
    {
        const char* What;
        const char* Separator;
        const char* Format;
        const char* Date;
    };
    const Case cases[] = {
        {"day first, with dots", ".", "dd.MM.yyyy", "14.03.2024"},
        {"year first, with dashes", "-", "yyyy-MM-dd", "2024-03-14"},
        {"a two-digit year still shows all its digits", "/", "d/M/yy", "14/03/2024"},
        {"a format without the separator", "/", "ddMMyyyy", "14.03.2024"},
    };
    // Puts the built-in locale back on every way out of the test.
    struct LocaleScope
    {
        // A destructor runs also when a failed assertion returns early, which statements at the
        // end of the test would not.
        ~LocaleScope()
        {
            PlatformSetLocaleInfo(LOCALE_SDATE, nullptr);
            PlatformSetLocaleInfo(LOCALE_SSHORTDATE, nullptr);
        }
    } localeScope;
    // The banner's top and bottom border, 48 characters wide whatever the length of the file name.
    const std::string frame(48, '*');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Both values have to be set before the case starts, because the start loads the library;
        // set later, they would come too late for this row.
        ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SDATE, c.Separator));
        ASSERT_TRUE(PlatformSetLocaleInfo(LOCALE_SSHORTDATE, c.Format));
        StartCase();
        OpenPrinterBeside(MainPrinter);
        const std::vector<std::string> paths = ListFiles({File("dated.txt", "x")});
        Host().AnswerDialog(DialogScript().Check(Item::PrintHeader, 1).Close(Item::Print));

        EXPECT_EQ(Host().CopyToPluginPanel(), 1);

        // The content is a single line without an end, which alone would get no form feed; with
        // the banner's lines before it, the document ends with one.
        const std::string expected = frame + "\r\n* Filename:  " + paths[0] + "\r\n* Date&time: " + c.Date +
                                     " 09:30:12\r\n" + frame + "\r\n\r\nx\f";
        ExpectDocuments({Document{paths[0], expected}});
    }
}

} // namespace
