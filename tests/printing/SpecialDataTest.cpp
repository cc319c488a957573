// Prologue, epilogue and banner: the escape notation, the data texts and
// data files as the printer receives them, and the banner with the date and
// time of the platform clock in the locale's order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FormatText.h"
#include "PrintTestSupport.h"
#include "SpecialData.h"
#include "TestTime.h"

using namespace printtest;

namespace {

// The line of 48 asterisks above and below the banner's text. It is longer than the 40 columns one
// test wraps at, so there it takes two printed lines.
const std::string Frame(48, '*');

// Binary mode keeps line ends and zero bytes as given, and an existing file of that name is
// replaced.
void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Bytes of every value, several times over, in more than two pieces of 8192.
std::string BinaryContent()
{
    std::string content;
    // As 7 is odd, any 256 steps in a row give each byte value once. 20000 bytes are two pieces of
    // 8192 and a third of 3616.
    for (int i = 0; i < 20000; ++i)
        content += static_cast<char>((i * 7) & 0xFF);
    return content;
}

// Pins the clock, the time zone and the date format, so that the banner, which shows the current
// time, can be compared byte for byte. Tests with several cases call TearDown and SetUp themselves
// to start each case afresh.
class SpecialDataTest : public SpoolerPrintTest
{
protected:
    void SetUp() override
    {
        SpoolerPrintTest::SetUp();
        // 5 March 2003, 09:05:07 local time, two hours east of UTC.
        const SYSTEMTIME utc = MakeTime(2003, 3, 5, 7, 5, 7, 999);
        // 07:05:07 UTC with 120 minutes added gives the 09:05:07 that Banner has as its default.
        // The 999 milliseconds must be cut off, not rounded up to :08.
        PlatformSetSystemTime(&utc);
        PlatformSetTimeZoneBias(120);
        SetDateLocale(".", "dd.MM.yyyy");
        Data.FileName = "C:\\docs\\report.txt";
        // Off by default, so that a document ends with the bytes under test. Cases about the final
        // form feed switch it on.
        Data.Options.FormFeed = 0;
    }

    // Undoes SetUp in reverse, the base class last. The clock, the bias and the locale are set for
    // the whole process and would otherwise leak into other tests.
    void TearDown() override
    {
        PlatformSetSystemTime(nullptr);
        PlatformSetTimeZoneBias(0);
        PlatformSetLocaleInfo(LOCALE_SDATE, nullptr);
        PlatformSetLocaleInfo(LOCALE_SSHORTDATE, nullptr);
        // Needed after the two resets: the date order is loaded by this call, so without it the
        // one of the last case would stay in use.
        LoadDateLocale();
        SpoolerPrintTest::TearDown();
    }

    // Sets both locale values before loading them, since the loaded order depends on the format
    // and the separator together.
    static void SetDateLocale(const char* separator, const char* format)
    {
        PlatformSetLocaleInfo(LOCALE_SDATE, separator);
        PlatformSetLocaleInfo(LOCALE_SSHORTDATE, format);
        LoadDateLocale();
    }

    // The banner expected for the present Data.FileName, so a test that changes the name must do
    // so before calling it. It makes five lines: frame, name, date, frame and an empty one.
    std::string Banner(const std::string& date = "05.03.2003", const std::string& time = "09:05:07") const
    {
        return Frame + "\r\n* Filename:  " + Data.FileName + "\r\n* Date&time: " + date + " " + time + "\r\n" +
               Frame + "\r\n\r\n";
    }

    std::string ScratchPath(const char* name) const { return TestScratchDirectory() + "/" + name; }
};

// --- Escape notation ---------------------------------------------------------------

TEST(SpecialDataEscapes, HexPairsAndLastSingleDigitsBecomeBytes)
{
    struct Case
    {
        // A std::string literal would end at a zero byte, which is why the "%00" case builds its
        // result with an explicit length.
        std::string Text;
        char Escape;
        std::string Decoded;
    };
    // An escape and two hex digits make a byte. One digit is enough only at the end of the text:
    // "%4" gives 04, but "%4G" just loses its escape. An escape before anything else is dropped
    // and the next character taken as it is, so "a%%%41" gives "a", a plain "%" and then 41 as
    // "A". Decoded text is not decoded again: "%253" stays "%3".
    const Case cases[] = {
        {"%1B%45", '%', "\x1B\x45"},
        {"%4", '%', "\x04"},
        {"5%", '%', "5"},
        {"%%41", '%', "%41"},
        {"%G1", '%', "G1"},
        {"%253", '%', "%3"},
        {"%40name", '%', "@name"},
        {"%ff%Fa%0c", '%', "\xFF\xFA\x0C"},
        {"%00", '%', std::string(1, '\0')},
        {"%4G", '%', "4G"},
        {"%1%2", '%', "1\x02"},
        {"a%%%41", '%', "a%A"},
        {"%", '%', ""},
        {"%%", '%', "%"},
        {"", '%', ""},
        {"plain text", '%', "plain text"},
        {"#41%41", '#', "A%41"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printable(DecodeEscapes(c.Text, c.Escape)), Printable(c.Decoded)) << "text " << c.Text;
}

// --- Data texts -------------------------------------------------------------------

TEST_F(SpecialDataTest, DataTextsAreSentRawAfterDecoding)
{
    struct Case
    {
        const char* Name;
        // Chooses the prologue or the epilogue. Several cases fill in the other one as well, to
        // show that its text and its switch have no influence.
        int32_t Which;
        int32_t PrintBefore;
        const char* BeforeData;
        int32_t PrintAfter;
        const char* AfterData;
        std::string Expected;
    };
    // The at sign is looked for before decoding: "%40name" turns into "@name" and is sent as data
    // instead of opening a file.
    const Case cases[] = {
        {"an escape pair per byte", SpecialDataBefore, 1, "%1B%45", 0, "", "\x1B\x45"},
        {"a last single digit", SpecialDataBefore, 1, "%4", 0, "", "\x04"},
        {"a last lone escape is dropped", SpecialDataBefore, 1, "5%", 0, "", "5"},
        {"an escaped at sign is data, no file", SpecialDataBefore, 1, "%40name", 0, "", "@name"},
        {"tabs, line ends and lower case go unchanged", SpecialDataBefore, 1, "a\tb%0D%0Ac", 0, "", "a\tb\r\nc"},
        {"prologue off", SpecialDataBefore, 0, "%1B", 1, "after", ""},
        {"the epilogue", SpecialDataAfter, 1, "before", 1, "%1B%40%0C", "\x1B@\f"},
        {"epilogue off", SpecialDataAfter, 1, "before", 0, "after", ""},
        {"an empty text sends nothing", SpecialDataBefore, 1, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The framework calls SetUp once per test, not per case. This pair gives the case fresh
        // options and keeps the calls balanced with the framework's own.
        TearDown();
        SetUp();
        // Conversion, wrapping, paging and the final form feed are all on:
        // none of them may touch the data.
        Data.Options.PrintBefore = c.PrintBefore;
        Data.Options.PrintBeforeData = c.BeforeData;
        Data.Options.PrintAfter = c.PrintAfter;
        Data.Options.PrintAfterData = c.AfterData;
        // If the data went through the text path, these settings would show it: the table turns
        // letters into capitals, lines would wrap after one character and pages break after one
        // line.
        Data.Options.ConvertData = 1;
        Data.Options.SourceTable = TableUpper;
        Data.Options.CharsPerLine = 1;
        Data.Options.LinesPerPage = 1;
        Data.Options.FormFeed = 1;
        const std::string document = PrintOne([&] {
            PrintSpecialData(Data, c.Which);
            // Checked inside the print, straight after the data. With the count still at zero no
            // form feed closes the document, although FormFeed is on.
            EXPECT_EQ(Data.LineCount, 0u);
            EXPECT_EQ(Data.Column, 0u);
        });
        ExpectSameBytes(document, c.Expected);
        EXPECT_TRUE(g_host.Boxes.empty());
        // Raw data must not even ask the host for a table.
        EXPECT_EQ(g_host.TableQueries, 0);
    }
}

TEST_F(SpecialDataTest, DataLeavesTheLineCountAlone)
{
    Data.Options.LinesPerPage = 2;
    Data.Options.FormFeed = 1;
    Data.Options.PrintAfter = 1;
    Data.Options.PrintAfterData = "%0C";
    const std::string document = PrintOne([&] {
        // One line end and one character after it: this leaves the line count and the column at 1,
        // the values the epilogue has to leave untouched.
        WriteBuffer(Data, "a\nb", 3);
        PrintSpecialData(Data, SpecialDataAfter);
        EXPECT_EQ(Data.LineCount, 1u);
        EXPECT_EQ(Data.Column, 1u);
    });
    // The epilogue's form feed restarts no page: the document still ends
    // with one of its own.
    EXPECT_EQ(Printable(document), Printable("a\r\nb\f\f"));
}

// --- Data files -----------------------------------------------------------------

TEST_F(SpecialDataTest, AnAtSignSendsTheWholeFile)
{
    const std::string content = BinaryContent();
    // The space and the dot in the name give the second case something to escape, as %20 and %2E.
    WriteFile(ScratchPath("prologue data.bin"), content);
    struct Case
    {
        const char* Name;
        std::string Text;
    };
    // Both texts must open the same file: what follows the at sign is decoded like any data text
    // before it is used as a name.
    const Case cases[] = {
        {"a plain name", "@" + ScratchPath("prologue data.bin")},
        {"a name with escapes", "@" + ScratchPath("prologue%20data%2Ebin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.PrintBefore = 1;
        Data.Options.PrintBeforeData = c.Text;
        Data.Options.ConvertData = 1;
        Data.Options.SourceTable = TableUpper;
        // Conversion to capitals and a wrap at 10 would change the content at once if the file
        // were treated as text.
        Data.Options.CharsPerLine = 10;
        const std::string document = PrintOne([&] { PrintSpecialData(Data, SpecialDataBefore); });
        ExpectSameBytes(document, content);
        EXPECT_TRUE(g_host.Boxes.empty());
    }
}

TEST_F(SpecialDataTest, AFileThatDoesNotOpenIsReportedAndTheBannerFollows)
{
    // Made once for all cases; the TearDown and SetUp between them must leave the scratch files
    // alone.
    std::filesystem::create_directories(ScratchPath("a folder"));
    WriteFile(ScratchPath("locked.bin"), "locked");
    struct Case
    {
        const char* Name;
        std::string Text;
        // The Win32 code that the report must name. A folder gives "access denied", not "not
        // found".
        DWORD Error;
        bool Lock;   // another handle holds the file without sharing
    };
    const Case cases[] = {
        {"a file that does not exist", "@" + ScratchPath("missing.bin"), ERROR_FILE_NOT_FOUND, false},
        {"a directory", "@" + ScratchPath("a folder"), ERROR_ACCESS_DENIED, false},
        {"a file open elsewhere without sharing", "@" + ScratchPath("locked.bin"), ERROR_SHARING_VIOLATION, true},
        // A device is refused, so that one that never ends cannot make a
        // print that never ends.
        {"a device that never ends", "@/dev/zero", ERROR_ACCESS_DENIED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.PrintBefore = 1;
        Data.Options.PrintBeforeData = c.Text;
        // With the banner on, the document shows that the print went on after the file was
        // refused.
        Data.Options.PrintHeader = 1;
        // Stays invalid for cases without a lock, which is also how the code after the print knows
        // whether there is a handle to close.
        HANDLE lock = INVALID_HANDLE_VALUE;
        // A share mode of 0 refuses any other open while this handle lives, so it is held until
        // the print is over.
        if (c.Lock)
            lock = CreateFileA(ScratchPath("locked.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string document = PrintOne([&] { PrintSpecialData(Data, SpecialDataBefore); });
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock);
        // Nothing of the file's text or name may reach the printer, only the banner.
        ExpectSameBytes(document, Banner());
        ASSERT_EQ(g_host.Boxes.size(), 1u);
        const std::vector<std::string>& box = g_host.Boxes[0];
        // The checks below need at least a title, the error text, the file name and the button;
        // the title and the button stand at the two ends and the name is counted from the back.
        ASSERT_GE(box.size(), 3u);
        EXPECT_EQ(box[0], FormatText(ReportTitleFormat, {"PrintSpecialData"}));
        // rfind with start position 0 can only match at the beginning, so this tests how the line
        // starts. The system's wording after the code is left open.
        EXPECT_EQ(box[1].rfind(FormatText("Win32 Error.  Code: %d", {static_cast<int32_t>(c.Error)}), 0), 0u)
            << box[1];
        // The box names the file that did not open.
        EXPECT_EQ(box[box.size() - 2], c.Text.substr(1));
        EXPECT_EQ(box.back(), "OK");
    }
}

// A FIFO's writer in a thread: it is connected before the print opens the
// FIFO (so the print cannot find it ended too early), and leaves once the
// print has read everything it sent, which is the FIFO's end for the print.
class FifoFeeder
{
public:
    // Opened for reading and writing, so that the open does not wait for a reader and the FIFO has
    // a writer from this moment on. Non-blocking mode keeps the write below from hanging.
    FifoFeeder(const std::string& fifo, const std::string& data)
        : m_descriptor(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
        // All data goes in at once and so has to fit in the FIFO's buffer. After a failed or short
        // write no thread is started, and the destructor closes the descriptor.
        if (m_descriptor < 0 || ::write(m_descriptor, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
            return;
        // From here on the thread owns the descriptor and is the one to close it.
        m_thread = std::thread([this] {
            // Within a minute, whatever happens: a print that never reads
            // must fail its test, not hang it.
            for (int waited = 0; waited < 60000; ++waited) {
                int left = 0;
                // FIONREAD gives the number of bytes still unread. Closing before it falls to zero
                // could throw data away, as this descriptor may be the only one open on the FIFO.
                // With 1 ms between looks, 60000 rounds make the minute.
                if (::ioctl(m_descriptor, FIONREAD, &left) != 0 || left == 0)
                    break;
                ::usleep(1000);
            }
            // The bytes are in the print's hands; its next read finds the end.
            ::close(m_descriptor);
        });
    }
    ~FifoFeeder()
    {
        // A joinable thread closes the descriptor itself, so it is only waited for. Closing here
        // as well could hit a number that has been reused in the meantime.
        if (m_thread.joinable())
            m_thread.join();
        else if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // A copy would have the same descriptor closed twice.
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

private:
    int m_descriptor;
    std::thread m_thread;
};

TEST_F(SpecialDataTest, AFifoSendsWhatItsWriterSentAndEndsWithIt)
{
    const std::string fifo = ScratchPath("data.fifo");
    // A FIFO left behind by a run that broke off would make mkfifo fail.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        const char* Name;
        bool Writer;
        std::string Sent;
    };
    const Case cases[] = {
        {"no writer: at its end at once", false, ""},
        {"a writer: what it sent", true, "\x1B@ from the pipe\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.PrintBefore = 1;
        Data.Options.PrintBeforeData = "@" + fifo;
        Data.Options.PrintHeader = 1;
        std::string document;
        {
            // The feeder is made before the print opens the FIFO, and the block's end joins its
            // thread before the results are compared or the next case starts.
            std::optional<FifoFeeder> feeder;
            if (c.Writer)
                feeder.emplace(fifo, c.Sent);
            document = PrintOne([&] { PrintSpecialData(Data, SpecialDataBefore); });
        }
        // The banner after the data shows that the end of the FIFO was taken as a normal end, with
        // or without a writer.
        ExpectSameBytes(document, c.Sent + Banner());
        EXPECT_TRUE(g_host.Boxes.empty());
    }
    std::filesystem::remove(fifo);
}

TEST_F(SpecialDataTest, ReadAndWriteFailuresStopTheFileQuietly)
{
    // Three output buffers and a bit, so that the file is handed to the
    // spooler while it is read.
    std::string content;
    // With more than three full buffers, at least three hand-overs happen while the file is still
    // being read, so the second can fail midway.
    while (content.size() < 3 * PrintOutput::BufferSize + 1000)
        content += BinaryContent();
    WriteFile(ScratchPath("data.bin"), content);
    struct Case
    {
        const char* Name;
        DWORD FailRead;       // the nth ReadFile fails
        DWORD FailWrite;      // the nth WritePrinter fails
        // Bytes the spooler takes of a write before it stops short; 0 leaves writes whole.
        DWORD ShortWrites;
        std::string Sent;     // what reaches the printer of the file
        bool WentOn;          // the banner follows
    };
    // A read error costs only the rest of the file: the 8192 bytes already read are printed and
    // the banner follows. A failed hand-over ends the output instead. Of the short one 100 bytes
    // arrive, and nothing is sent after them.
    const Case cases[] = {
        {"a read fails after the first piece", 2, 0, 0, content.substr(0, 8192), true},
        {"the first read fails", 1, 0, 0, "", true},
        // A hand-over that failed leaves a hole in the document: nothing
        // after it is taken, the banner neither, and the print source finds
        // the failure at its next flush.
        {"the second hand-over fails", 0, 2, 0, content.substr(0, PrintOutput::BufferSize), false},
        {"a short hand-over", 0, 0, 100, content.substr(0, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.PrintBefore = 1;
        Data.Options.PrintBeforeData = "@" + ScratchPath("data.bin");
        Data.Options.PrintHeader = 1;
        // The failures are armed within the print, just before the data, so that the counting
        // starts with the file's own reads and writes.
        const std::string document = PrintOne([&] {
            if (c.FailRead)
                PlatformFailNextRead(c.FailRead, ERROR_READ_FAULT);
            if (c.FailWrite)
                PlatformSpoolerFailCall("WritePrinter", c.FailWrite, ERROR_WRITE_FAULT);
            PlatformSpoolerSetShortWrites(c.ShortWrites);
            PrintSpecialData(Data, SpecialDataBefore);
            // Disarmed before the flush, so its result reflects what happened during the data and
            // not a new failure.
            PlatformFailNextRead(0, 0);
            PlatformSpoolerFailCall(nullptr, 0, 0);
            PlatformSpoolerSetShortWrites(0);
            // The flush still fails after a lost hand-over although the spooler works again: the
            // output remembers the failure. After a read error it succeeds and sends what is
            // waiting, the banner included.
            EXPECT_EQ(FlushOutput(Data), c.WentOn);
        });
        ExpectSameBytes(document, c.Sent + (c.WentOn ? Banner() : ""));
        // Unlike a file that does not open, a file that breaks off midway brings no message box.
        EXPECT_TRUE(g_host.Boxes.empty());
    }
}

// --- The banner ----------------------------------------------------------------

TEST_F(SpecialDataTest, TheBannerIsTextLikeTheContent)
{
    struct Case
    {
        const char* Name;
        int32_t CharsPerLine;
        int32_t LinesPerPage;
        int32_t FormFeed;
        std::string Expected;   // the banner, then "x", with the document's end
    };
    const std::string fileLine = "* Filename:  C:\\docs\\report.txt";
    const std::string dateLine = "* Date&time: 05.03.2003 09:05:07";
    // The 48 asterisks at 40 columns: a piece of 40 and one of 8.
    const std::string wrappedFrame = Frame.substr(0, 40) + "\r\n" + Frame.substr(40) + "\r\n";
    // The banner counts as five lines, so a page of five is full before "x". Wrapped at 40, the
    // first frame takes two lines, name and date one each, and the first piece of the second frame
    // is the fifth: the page breaks inside the frame. That break comes from LinesPerPage and
    // appears with FormFeed at 0, which governs only the one at the end.
    const Case cases[] = {
        {"five lines", 0, 0, 0,
         Frame + "\r\n" + fileLine + "\r\n" + dateLine + "\r\n" + Frame + "\r\n\r\nx\r\n"},
        {"five lines count towards the final form feed", 0, 0, 1,
         Frame + "\r\n" + fileLine + "\r\n" + dateLine + "\r\n" + Frame + "\r\n\r\nx\r\n\f"},
        {"a page of five lines is filled by the banner", 0, 5, 1,
         Frame + "\r\n" + fileLine + "\r\n" + dateLine + "\r\n" + Frame + "\r\n\r\n\fx\r\n\f"},
        {"frames wrap at 40 and the page breaks inside the banner", 40, 5, 0,
         wrappedFrame + fileLine + "\r\n" + dateLine + "\r\n" + Frame.substr(0, 40) + "\r\n\f" + Frame.substr(40) +
             "\r\n\r\nx\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Data.Options.PrintHeader = 1;
        Data.Options.PrintBefore = 1;   // with nothing to send
        Data.Options.CharsPerLine = c.CharsPerLine;
        Data.Options.LinesPerPage = c.LinesPerPage;
        Data.Options.FormFeed = c.FormFeed;
        const std::string document = PrintOne([&] {
            PrintSpecialData(Data, SpecialDataBefore);
            WriteBuffer(Data, "x\n", 2);
        });
        ExpectSameBytes(document, c.Expected);
    }
}

TEST_F(SpecialDataTest, TheBannerShowsTheLocalDateAndTimeInTheLocaleOrder)
{
    struct Case
    {
        const char* Name;
        const char* Separator;
        const char* Format;
        WORD Day, Hour, Minute;   // UTC, March 2003
        // Minutes added to UTC, positive to the east; the Bias field of the Windows time zone
        // structure has the opposite sign.
        LONG Bias;
        std::string Date, Time;
    };
    // 23:30 on the 4th plus 60 minutes is 00:30 on the 5th, and 01:00 on the 5th minus 90 is 23:30
    // on the 4th: date and time must move together. Where the format lacks the separator, neither
    // is used and the date is printed day first with dots.
    const Case cases[] = {
        {"day first", ".", "dd.MM.yyyy", 5, 7, 5, 120, "05.03.2003", "09:05:07"},
        {"month first, a two-digit year shown whole", "/", "M/d/yy", 5, 7, 5, 120, "03/05/2003", "09:05:07"},
        {"a format without the separator", "-", "ddMMyy", 5, 7, 5, 120, "05.03.2003", "09:05:07"},
        {"local time is the next day", ".", "dd.MM.yyyy", 4, 23, 30, 60, "05.03.2003", "00:30:07"},
        {"local time is the day before", ".", "dd.MM.yyyy", 5, 1, 0, -90, "04.03.2003", "23:30:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        const SYSTEMTIME utc = MakeTime(2003, 3, c.Day, c.Hour, c.Minute, 7);
        // Replaces the clock, bias and locale that SetUp has just pinned, so it has to come after
        // it.
        PlatformSetSystemTime(&utc);
        PlatformSetTimeZoneBias(c.Bias);
        SetDateLocale(c.Separator, c.Format);
        Data.Options.PrintHeader = 1;
        const std::string document = PrintOne([&] { PrintSpecialData(Data, SpecialDataBefore); });
        ExpectSameBytes(document, Banner(c.Date, c.Time));
    }
}

TEST_F(SpecialDataTest, PrologueThenBannerAndNoBannerAfterTheContent)
{
    Data.Options.PrintBefore = 1;
    Data.Options.PrintBeforeData = "%1B%45";
    Data.Options.PrintAfter = 1;
    Data.Options.PrintAfterData = "%1B%40";
    Data.Options.PrintHeader = 1;
    // Prologue, content and epilogue in the order of a real print, with the banner switched on
    // throughout. It may appear once, between the prologue and the body.
    const std::string document = PrintOne([&] {
        PrintSpecialData(Data, SpecialDataBefore);
        WriteBuffer(Data, "body\n", 5);
        PrintSpecialData(Data, SpecialDataAfter);
    });
    ExpectSameBytes(document, "\x1B\x45" + Banner() + "body\r\n\x1B\x40");
}

TEST_F(SpecialDataTest, TheBannerIsConvertedAndIsWhatDetectionSees)
{
    // The host's answer to detection is the table that makes capitals, so converted text is easy
    // to recognise.
    g_host.DetectAnswer = TableUpper;
    Data.Options.PrintHeader = 1;
    Data.Options.ConvertData = 1;
    Data.Options.SourceTable = TableDetect;
    Data.Options.PrinterTable = TableOem;
    // In lower case, so that the name shows the conversion as well.
    Data.FileName = "c:\\docs\\report.txt";
    const std::string document = PrintOne([&] {
        PrintSpecialData(Data, SpecialDataBefore);
        WriteBuffer(Data, "body\n", 5);
    });
    // Detection is asked once, with the banner's first line. Its answer holds for everything after
    // it: the body comes out in capitals without a second question.
    ASSERT_EQ(g_host.DetectTexts.size(), 1u);
    EXPECT_EQ(g_host.DetectTexts[0], Frame);
    ExpectSameBytes(document, Frame + "\r\n* FILENAME:  C:\\DOCS\\REPORT.TXT\r\n* DATE&TIME: 05.03.2003 09:05:07\r\n" +
                                  Frame + "\r\n\r\nBODY\r\n");
}

} // namespace
