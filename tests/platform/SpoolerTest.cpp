// The winspool calls as a Windows program sees them: records packed into
// the caller's buffer, too-small buffers, handles and the access they were
// opened with, printer and job commands, documents, drivers and print
// processors, adding and removing printers and connections, injected
// failures and short writes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SpoolerTestSupport.h"

namespace {

// The fixture adds nothing to PrivateSpooler; deriving from it only gives the tests below their
// own suite name. They rely on the state it prepares: a spooler without printers, a process user
// called tester and a clock that stands still, since jobs are compared with fixed names and times.
class Spooler : public PrivateSpooler
{
};

// True when every text pointer of count records lies in the text area
// [records end, needed) of buffer, or is null.
template <class Record, size_t N>
bool TextsInsideBuffer(const BYTE* buffer, DWORD count, DWORD needed, const size_t (&offsets)[N])
{
    // The records form one unbroken array at the front, so the text area starts right behind the
    // last of them. A text pointer below this address would point into a record.
    const BYTE* textsBegin = buffer + sizeof(Record) * count;
    for (DWORD index = 0; index < count; ++index)
        for (size_t offset : offsets) {
            const char* text;
            // The field is known only by its byte distance from the start of the record, so the
            // pointer is copied out as bytes instead of being read through a typed member. That
            // lets one loop serve three record types.
            std::memcpy(&text, buffer + sizeof(Record) * index + offset, sizeof text);
            if (text == nullptr)
                continue;
            const BYTE* start = reinterpret_cast<const BYTE*>(text);
            // The start is tested first, so strlen is not run on a pointer below the text area.
            // The terminator has to fit too: with needed 100, a three-letter text at offset 96
            // ends at exactly 100 and passes, while at offset 97 it ends at 101 and fails.
            if (start < textsBegin || start + std::strlen(text) + 1 > buffer + needed)
                return false;
        }
    return true;
}

// The text fields of a level 2 printer record, in no required order. pDevMode and
// pSecurityDescriptor are pointers but not texts, so they are left out and must not be added:
// TextsInsideBuffer would run strlen on them. A text field missing here would go unchecked.
const size_t PrinterTexts[] = {
    offsetof(PRINTER_INFO_2A, pServerName), offsetof(PRINTER_INFO_2A, pPrinterName),
    offsetof(PRINTER_INFO_2A, pShareName),  offsetof(PRINTER_INFO_2A, pPortName),
    offsetof(PRINTER_INFO_2A, pDriverName), offsetof(PRINTER_INFO_2A, pComment),
    offsetof(PRINTER_INFO_2A, pLocation),   offsetof(PRINTER_INFO_2A, pSepFile),
    offsetof(PRINTER_INFO_2A, pPrintProcessor), offsetof(PRINTER_INFO_2A, pDatatype),
    offsetof(PRINTER_INFO_2A, pParameters),
};

// The same list for a level 2 job record. Here too pDevMode and pSecurityDescriptor stay out
// because they do not point to texts.
const size_t JobTexts[] = {
    offsetof(JOB_INFO_2A, pPrinterName), offsetof(JOB_INFO_2A, pMachineName), offsetof(JOB_INFO_2A, pUserName),
    offsetof(JOB_INFO_2A, pDocument),    offsetof(JOB_INFO_2A, pNotifyName),  offsetof(JOB_INFO_2A, pDatatype),
    offsetof(JOB_INFO_2A, pPrintProcessor), offsetof(JOB_INFO_2A, pParameters), offsetof(JOB_INFO_2A, pDriverName),
    offsetof(JOB_INFO_2A, pStatus),
};

// The level 1 job record is shorter and lays its fields out differently, so it needs offsets of
// its own; those of JobTexts would read the wrong bytes.
const size_t JobSummaryTexts[] = {
    offsetof(JOB_INFO_1A, pPrinterName), offsetof(JOB_INFO_1A, pMachineName), offsetof(JOB_INFO_1A, pUserName),
    offsetof(JOB_INFO_1A, pDocument),    offsetof(JOB_INFO_1A, pDatatype),    offsetof(JOB_INFO_1A, pStatus),
};

// --- Enumerating printers ----------------------------------------------------

TEST_F(Spooler, EnumPrintersPacksRecordsThenTextsAndNeverWritesBeyondNeeded)
{
    // Texts of every kind: null, empty, long, with bytes above 127.
    const std::string longComment(5000, 'c');
    // The three records differ in how many texts they own: the first gets a long comment and an
    // empty location, the second loses its port and driver, the third keeps what PrinterRecord
    // gives it. The size sum below depends on exactly these changes.
    PRINTER_INFO_2A printers[3] = {PrinterRecord("First"), PrinterRecord("Second"), PrinterRecord("Third \xE9")};
    printers[0].pComment = Writable(longComment.c_str());
    printers[0].pLocation = Writable("");
    printers[1].pPortName = nullptr;
    printers[1].pDriverName = nullptr;
    printers[1].Status = PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE;
    printers[1].AveragePPM = 17;
    // Planting the records directly gets past the checks of AddPrinterA, which refuses a record
    // without a driver. The second printer could not be made that way.
    ASSERT_TRUE(PlatformSpoolerAddPrinters(printers, 3));

    // The size query fails and names the size; nothing is returned.
    DWORD needed = 0, returned = 99;
    // The marker is set before the call so that a code left by an earlier call cannot pass for
    // this one's. On success the same marker shows that the call left the last error alone.
    ArmLastError();
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The variable began at 99, so a zero proves that the failing call wrote to it and did not
    // merely leave it as it was.
    EXPECT_EQ(returned, 0u);
    size_t texts = 0;
    // One entry for each text that is not null, row by row for the three printers. The empty
    // location still costs its terminator, null fields cost nothing, and equal texts such as
    // WinPrint are counted once per printer because they are not shared. The rows come to 5047, 20
    // and 47 bytes, 5114 in all.
    for (const char* text : {"First", "LPT1:", "Generic / Text Only", longComment.c_str(), "", "WinPrint", "RAW",
                             "Second", "WinPrint", "RAW",
                             "Third \xE9", "LPT1:", "Generic / Text Only", "WinPrint", "RAW"})
        texts += std::strlen(text) + 1;
    // The sum has to match to the byte: no padding between records and texts, and no reserve at
    // the end. Changing the packing, for example to share equal texts, changes this number.
    EXPECT_EQ(needed, 3 * sizeof(PRINTER_INFO_2A) + texts);

    // One byte short: fails again and leaves the buffer alone.
    PoisonedBuffer small(needed - 1);
    ArmLastError();
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(small.Data()), needed - 1,
                               &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Checked from offset 0, so not even a first record that would have fitted may be written when
    // the whole list does not fit.
    EXPECT_TRUE(small.UntouchedFrom(0));

    // Exactly enough: every record, texts after them, nothing beyond.
    PoisonedBuffer exact(needed);
    auto* bytes = reinterpret_cast<LPBYTE>(exact.Data());
    ArmLastError();
    // needed serves as the size going in and as the result coming out. The size is passed by
    // value, so this is fine, and the checks below then use the value written by the successful
    // call.
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, bytes, needed, &needed, &returned));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    ASSERT_EQ(returned, 3u);
    EXPECT_TRUE(exact.UntouchedFrom(needed));
    EXPECT_TRUE((TextsInsideBuffer<PRINTER_INFO_2A>(bytes, returned, needed, PrinterTexts)));

    // The records come back in the order they were planted, which is why they can be checked by
    // index.
    auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(bytes);
    EXPECT_STREQ(records[0].pPrinterName, "First");
    EXPECT_EQ(records[0].pComment, longComment);
    EXPECT_STREQ(records[0].pLocation, "");
    // PrinterRecord sets no server, and a missing text must come back as null, not as an empty
    // one. The empty location just above shows the opposite case: it stays an empty text.
    EXPECT_EQ(records[0].pServerName, nullptr);
    EXPECT_EQ(records[0].pDevMode, nullptr);
    EXPECT_EQ(records[0].pSecurityDescriptor, nullptr);
    EXPECT_EQ(records[1].pPortName, nullptr);
    EXPECT_EQ(records[1].pDriverName, nullptr);
    EXPECT_EQ(records[1].Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE));
    EXPECT_EQ(records[1].AveragePPM, 17u);
    EXPECT_STREQ(records[2].pPrinterName, "Third \xE9");
}

// One set of two local printers and one connection is listed under different flag combinations, so
// each row shows which flags select a source of printers and which only narrow it.
TEST_F(Spooler, EnumPrintersListsWhatItsFlagsName)
{
    AddPrinters({"Local A", "Local B"});
    // This record stands for a printer on another machine: it has a server name and the network
    // attribute. The rows below show it listed under connections and absent from the local list.
    PRINTER_INFO_2A connection = PrinterRecord("\\\\SERVER\\Shared");
    connection.pServerName = Writable("\\\\SERVER");
    connection.Attributes = PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_SHARED;
    ASSERT_TRUE(PlatformSpoolerAddPrinters(&connection, 1));
    // The default is set in another case than the printer's own name. The row for the default
    // expects "Local B", so the name is matched without regard to case and the stored spelling is
    // returned.
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("local b"));

    struct Case
    {
        const char* Name;
        DWORD Flags;
        std::vector<std::string> Expected;
    };
    // The shared flag is a filter on top of the sources: with both sources asked for, it drops the
    // two local printers, which are not shared. When both sources are named, local printers come
    // before connections, whatever order the flags are written in.
    const Case cases[] = {
        {"local", PRINTER_ENUM_LOCAL, {"Local A", "Local B"}},
        {"connections", PRINTER_ENUM_CONNECTIONS, {"\\\\SERVER\\Shared"}},
        {"both, local first", PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL,
         {"Local A", "Local B", "\\\\SERVER\\Shared"}},
        {"default", PRINTER_ENUM_DEFAULT, {"Local B"}},
        {"by the local name", PRINTER_ENUM_NAME, {"Local A", "Local B"}},
        {"shared only", PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_SHARED, {"\\\\SERVER\\Shared"}},
        {"nothing asked", 0, {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PrinterNames(test.Flags), test.Expected) << test.Name;
}

TEST_F(Spooler, EnumPrintersOfAnEmptySpoolerNeedsNothing)
{
    // Both start at 99, so the zeros expected below must have been written by the call.
    DWORD needed = 99, returned = 99;
    ArmLastError();
    // A null buffer of size 0 is the usual size query, which fails when there is something to
    // return. With no printers nothing is missing, so the same call succeeds, and a caller must
    // not count on a failure to learn the size.
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
}

TEST_F(Spooler, EnumPrintersRefusesWhatWindowsRefuses)
{
    AddPrinters({"Laser"});
    BYTE buffer[256];
    DWORD needed = 0, returned = 0;
    // The two result pointers are columns of the table as well, because some rows have to pass
    // null for one of them.
    struct Case
    {
        const char* Name;
        DWORD Flags;
        const char* ServerName;
        DWORD Level;
        LPBYTE Buffer;
        DWORD Size;
        LPDWORD Needed;
        LPDWORD Returned;
        DWORD Error;
    };
    // Each row spoils one argument and keeps the others usable, so the expected code can be put
    // down to that argument. A null buffer is refused only together with a size above zero; with
    // size 0 it is the ordinary size query.
    const Case cases[] = {
        {"level 1", PRINTER_ENUM_LOCAL, nullptr, 1, buffer, sizeof buffer, &needed, &returned, ERROR_INVALID_LEVEL},
        {"no needed", PRINTER_ENUM_LOCAL, nullptr, 2, buffer, sizeof buffer, nullptr, &returned,
         RPC_X_NULL_REF_POINTER},
        {"no returned", PRINTER_ENUM_LOCAL, nullptr, 2, buffer, sizeof buffer, &needed, nullptr,
         RPC_X_NULL_REF_POINTER},
        {"no buffer with a size", PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 100, &needed, &returned,
         ERROR_INVALID_USER_BUFFER},
        {"another server", PRINTER_ENUM_NAME, "\\\\ELSEWHERE", 2, buffer, sizeof buffer, &needed, &returned,
         ERROR_INVALID_NAME},
        {"the network", PRINTER_ENUM_NETWORK, nullptr, 2, buffer, sizeof buffer, &needed, &returned,
         ERROR_NOT_SUPPORTED},
    };
    for (const Case& test : cases) {
        ArmLastError();
        EXPECT_FALSE(EnumPrintersA(test.Flags, Writable(test.ServerName), test.Level, test.Buffer, test.Size,
                                   test.Needed, test.Returned))
            << test.Name;
        EXPECT_EQ(GetLastError(), test.Error) << test.Name;
    }
}

// --- Opening printers ----------------------------------------------------------

TEST_F(Spooler, OpenPrinterFindsByNameAndGrantsOnlyWhatThePrinterAllows)
{
    // Three printers with different limits: Laser keeps the access it is created with, Use Only
    // grants the use right and reading its security, and Closed grants nothing at all.
    AddPrinters({"Laser", "Use Only", "Closed"});
    ASSERT_TRUE(PlatformSpoolerSetPrinterAccess("Use Only", PRINTER_ACCESS_USE | READ_CONTROL));
    ASSERT_TRUE(PlatformSpoolerSetPrinterAccess("Closed", 0));

    // WithDefaults separates a null defaults pointer from a defaults record that asks for access
    // 0. Both count as asking for the right to use the printer, so neither is a way round a
    // printer that grants nothing, as the row for Closed without defaults shows.
    struct Case
    {
        const char* Name;
        const char* Printer;
        bool WithDefaults;
        const char* Datatype;
        ACCESS_MASK Access;
        DWORD Error;   // ERROR_SUCCESS: opens
    };
    // Asking for more than the printer grants fails outright; the handle is not opened with fewer
    // rights instead. A null name opens the print server and succeeds, while an empty name is an
    // error.
    const Case cases[] = {
        {"no defaults", "Laser", false, nullptr, 0, ERROR_SUCCESS},
        {"another case", "LASER", false, nullptr, 0, ERROR_SUCCESS},
        {"all access", "Laser", true, "RAW", PRINTER_ALL_ACCESS, ERROR_SUCCESS},
        {"no access asked means use", "Use Only", true, nullptr, 0, ERROR_SUCCESS},
        {"all access refused", "Use Only", true, "RAW", PRINTER_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {"use granted", "Use Only", true, "RAW", PRINTER_ACCESS_USE, ERROR_SUCCESS},
        {"nothing granted, all asked", "Closed", true, "RAW", PRINTER_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {"nothing granted, no defaults", "Closed", false, nullptr, 0, ERROR_ACCESS_DENIED},
        {"unknown data type", "Laser", true, "BOGUS", PRINTER_ACCESS_USE, ERROR_INVALID_DATATYPE},
        {"unknown printer", "Nowhere", false, nullptr, 0, ERROR_INVALID_PRINTER_NAME},
        {"empty name", "", false, nullptr, 0, ERROR_INVALID_PRINTER_NAME},
        {"no name: the print server", nullptr, false, nullptr, 0, ERROR_SUCCESS},
    };
    for (const Case& test : cases) {
        // A new holder for each row, so that a handle left from the row before cannot make a
        // failed open look like a success.
        PrinterHolder printer;
        PRINTER_DEFAULTSA defaults = {Writable(test.Datatype), nullptr, test.Access};
        ArmLastError();
        BOOL opened = OpenPrinterA(Writable(test.Printer), printer.Out(), test.WithDefaults ? &defaults : nullptr);
        if (test.Error == ERROR_SUCCESS) {
            EXPECT_TRUE(opened) << test.Name << ": " << GetLastError();
            EXPECT_TRUE(printer.IsOpen()) << test.Name;
        } else {
            EXPECT_FALSE(opened) << test.Name;
            EXPECT_EQ(GetLastError(), test.Error) << test.Name;
            // A failed open must not leave anything in the output handle that looks open, since a
            // caller may go by the handle and later try to close it.
            EXPECT_FALSE(printer.IsOpen()) << test.Name;
        }
    }
}

TEST_F(Spooler, OpenHandlesAreCountedUntilClosed)
{
    AddPrinters({"Laser"});
    EXPECT_EQ(PlatformOpenPrinterHandles(), 0u);
    // Access 0 makes OpenWith open the printer without a defaults record. The two handles name the
    // same printer, yet they must differ and are counted separately.
    HANDLE first = OpenWith("Laser", 0);
    HANDLE second = OpenWith("Laser", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(PlatformOpenPrinterHandles(), 2u);

    EXPECT_TRUE(ClosePrinter(first));
    EXPECT_EQ(PlatformOpenPrinterHandles(), 1u);
    // A closed handle is no handle any more.
    ArmLastError();
    EXPECT_FALSE(ClosePrinter(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD needed = 0;
    // The closed handle is refused by other calls as well, not just by a second close.
    EXPECT_FALSE(GetPrinterA(first, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    EXPECT_TRUE(ClosePrinter(second));
    EXPECT_EQ(PlatformOpenPrinterHandles(), 0u);

    // Nor does it become one again when its place is taken by new handles,
    // many at once and one after another.
    std::vector<HANDLE> many;
    // All 3000 handles are held open together, so none of their places can be given back and
    // reused inside this loop. They are closed only afterwards, in the order they were opened.
    for (int index = 0; index < 3000; ++index) {
        many.push_back(OpenWith("Laser", 0));
        ASSERT_TRUE(many.back() != nullptr) << index;
    }
    for (HANDLE handle : many)
        ASSERT_TRUE(ClosePrinter(handle));
    // Now a single place is enough, because the holder closes its handle at the end of each pass.
    // If places are reused, the value still has to differ from the handle closed at the start,
    // here through 3000 rounds.
    for (int index = 0; index < 3000; ++index) {
        PrinterHolder again(OpenWith("Laser", 0));
        ASSERT_TRUE(again.IsOpen()) << index;
        ASSERT_NE(again.Get(), first) << index;
    }
    DWORD written = 0;
    ArmLastError();
    // After 6000 further opens the stale handle must still be refused. If its value had come back
    // into use, this write would have reached somebody else's handle and failed for another
    // reason.
    EXPECT_FALSE(WritePrinter(first, Writable("x"), 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(PlatformOpenPrinterHandles(), 0u);

    // AddPrinterA hands out a handle too.
    PRINTER_INFO_2A added = PrinterRecord("Added");
    // The returned handle belongs to the caller just like one from OpenPrinterA, so it goes into a
    // holder and is included in the count.
    PrinterHolder handle(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&added)));
    ASSERT_TRUE(handle.IsOpen()) << GetLastError();
    EXPECT_EQ(PlatformOpenPrinterHandles(), 1u);
}

// --- Reading one printer or job ----------------------------------------------------

TEST_F(Spooler, GetPrinterAndGetJobFailWithTheSizeWhenTheBufferIsShort)
{
    PRINTER_INFO_2A record = PrinterRecord("Laser");
    const std::string location(9000, 'L');   // larger than any fixed buffer of the plug-in
    record.pLocation = Writable(location.c_str());
    ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1));
    // The status text is set because both job levels return it, and both are checked for it below.
    JOB_INFO_2A job = JobRecord("Report", "tester");
    job.pStatus = Writable("Warming up");
    DWORD jobId = 0;
    ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", &job, 1, &jobId));
    PrinterHolder printer(OpenWith("Laser", 0));
    ASSERT_TRUE(printer.IsOpen());

    // JobLevel picks the call as well as the level: 0 reads the printer, 1 and 2 read the job.
    // RecordSize is the lower limit for the size asked for.
    struct Case
    {
        const char* Name;
        DWORD JobLevel;   // 0: the printer
        size_t RecordSize;
    };
    for (const Case& test : {Case{"printer", 0, sizeof(PRINTER_INFO_2A)}, Case{"job", 2, sizeof(JOB_INFO_2A)},
                             Case{"job summary", 1, sizeof(JOB_INFO_1A)}}) {
        // GetPrinterA and GetJobA take different arguments, so this wrapper reduces them to
        // buffer, size and needed. The sequence of size query, one byte short and exact fit is
        // then written once and run for all three records.
        auto get = [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
            return test.JobLevel != 0 ? GetJobA(printer.Get(), jobId, test.JobLevel, buffer, size, needed)
                                      : GetPrinterA(printer.Get(), 2, buffer, size, needed);
        };
        DWORD needed = 0;
        ArmLastError();
        EXPECT_FALSE(get(nullptr, 0, &needed)) << test.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << test.Name;
        // Strictly greater, because the texts follow the record in the same buffer. A size equal
        // to the bare record would mean that the texts were forgotten.
        ASSERT_GT(needed, test.RecordSize) << test.Name;

        PoisonedBuffer small(needed - 1);
        DWORD again = 0;
        EXPECT_FALSE(get(reinterpret_cast<LPBYTE>(small.Data()), needed - 1, &again)) << test.Name;
        // The second answer goes into its own variable, so the size from the query is kept for
        // comparison. A short buffer must get the same full size as no buffer at all, not the
        // number of bytes still missing.
        EXPECT_EQ(again, needed) << test.Name;
        EXPECT_TRUE(small.UntouchedFrom(0)) << test.Name;

        PoisonedBuffer exact(needed);
        auto* bytes = reinterpret_cast<LPBYTE>(exact.Data());
        ArmLastError();
        EXPECT_TRUE(get(bytes, needed, &again)) << test.Name;
        EXPECT_EQ(GetLastError(), LastErrorMarker) << test.Name;
        EXPECT_TRUE(exact.UntouchedFrom(needed)) << test.Name;
        // The buffer holds another record type for each level, so both the cast and the list of
        // text offsets have to match the level that was read.
        if (test.JobLevel == 1) {
            EXPECT_TRUE((TextsInsideBuffer<JOB_INFO_1A>(bytes, 1, needed, JobSummaryTexts)));
            const auto* read = reinterpret_cast<const JOB_INFO_1A*>(bytes);
            EXPECT_EQ(read->JobId, jobId);
            EXPECT_STREQ(read->pPrinterName, "Laser");
            EXPECT_STREQ(read->pDocument, "Report");
            EXPECT_STREQ(read->pStatus, "Warming up");
            EXPECT_EQ(read->Priority, job.Priority);
        } else if (test.JobLevel == 2) {
            EXPECT_TRUE((TextsInsideBuffer<JOB_INFO_2A>(bytes, 1, needed, JobTexts)));
            const auto* read = reinterpret_cast<const JOB_INFO_2A*>(bytes);
            EXPECT_EQ(read->JobId, jobId);
            EXPECT_STREQ(read->pPrinterName, "Laser");
            EXPECT_STREQ(read->pStatus, "Warming up");
            // Job parameters that were never given come back as null, not as an empty text.
            EXPECT_EQ(read->pParameters, nullptr);
        } else {
            EXPECT_TRUE((TextsInsideBuffer<PRINTER_INFO_2A>(bytes, 1, needed, PrinterTexts)));
            const auto* read = reinterpret_cast<const PRINTER_INFO_2A*>(bytes);
            EXPECT_EQ(read->pLocation, location);
            // The count in the printer record follows the queue: the one job added above is
            // already included.
            EXPECT_EQ(read->cJobs, 1u);
        }
    }

    DWORD needed = 0;
    // An unknown job is reported before the buffer size is looked at. These calls pass no buffer,
    // so with a known job the same arguments would give ERROR_INSUFFICIENT_BUFFER.
    for (const DWORD level : {1u, 2u}) {
        ArmLastError();
        EXPECT_FALSE(GetJobA(printer.Get(), jobId + 1000, level, nullptr, 0, &needed)) << level;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << level;
    }
    // An unsupported level is likewise refused before any size is worked out, for the job here and
    // for the printer below.
    ArmLastError();
    EXPECT_FALSE(GetJobA(printer.Get(), jobId, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    ArmLastError();
    EXPECT_FALSE(GetPrinterA(printer.Get(), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

// --- Listing jobs ----------------------------------------------------------------------

TEST_F(Spooler, EnumJobsAsksForTheSizeFirstAndAnEmptyQueueNeedsNothing)
{
    // The printer is paused so that the queue stays as the test fills it.
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    PrinterHolder printer(OpenWith("Laser", 0));
    ASSERT_TRUE(printer.IsOpen());

    DWORD needed = 99, returned = 99;
    ArmLastError();
    // The count is far above the length of any queue built here, so it means all jobs. With an
    // empty queue the call succeeds without a buffer, as it does for an empty list of printers.
    EXPECT_TRUE(EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), LastErrorMarker);
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);

    std::vector<DWORD> ids = AddJobs("Laser", {"tester", "guest", "tester"});
    ArmLastError();
    EXPECT_FALSE(EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(returned, 0u);
    ASSERT_GT(needed, 3 * sizeof(JOB_INFO_2A));

    PoisonedBuffer exact(needed);
    auto* bytes = reinterpret_cast<LPBYTE>(exact.Data());
    ASSERT_TRUE(EnumJobsA(printer.Get(), 0, 0x7FFFFFFF, 2, bytes, needed, &needed, &returned));
    EXPECT_EQ(returned, 3u);
    EXPECT_TRUE(exact.UntouchedFrom(needed));
    EXPECT_TRUE((TextsInsideBuffer<JOB_INFO_2A>(bytes, returned, needed, JobTexts)));
    const auto* records = reinterpret_cast<const JOB_INFO_2A*>(bytes);
    for (DWORD index = 0; index < returned; ++index) {
        // Jobs are listed in the order they were added, so the ids returned by AddJobs can be
        // compared index by index. Positions count from 1 while the index counts from 0.
        EXPECT_EQ(records[index].JobId, ids[index]);
        EXPECT_EQ(records[index].Position, index + 1);
        EXPECT_STREQ(records[index].pPrinterName, "Laser");
    }
}

TEST_F(Spooler, EnumJobsListsTheWindowAskedFor)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    std::vector<DWORD> ids = AddJobs("Laser", {"a", "b", "c", "d"});
    PrinterHolder printer(OpenWith("Laser", 0));
    // First is a zero-based index into the queue and Count an upper limit, not a demand: starting
    // at 3 with a count of 10 gives just the fourth job.
    struct Case
    {
        DWORD First, Count;
        std::vector<DWORD> Expected;
    };
    // Windows that start at or behind the end are empty and still succeed. In the last row, 2 +
    // 0xFFFFFFFF wraps round to 1 in 32 bits, so an end computed by plain addition would lie
    // before the start and lose the two jobs expected here.
    const Case cases[] = {
        {0, 0x7FFFFFFF, ids},
        {1, 2, {ids[1], ids[2]}},
        {3, 10, {ids[3]}},
        {4, 10, {}},
        {100, 1, {}},
        {0, 0, {}},
        {2, 0xFFFFFFFF, {ids[2], ids[3]}},
    };
    for (const Case& test : cases) {
        // Big enough for four jobs with short texts, so the size query is skipped and each window
        // must succeed at the first call.
        std::vector<BYTE> buffer(8192);
        DWORD needed = 0, returned = 0;
        ASSERT_TRUE(EnumJobsA(printer.Get(), test.First, test.Count, 2, buffer.data(), 8192, &needed, &returned))
            << test.First << "+" << test.Count;
        std::vector<DWORD> listed;
        const auto* records = reinterpret_cast<const JOB_INFO_2A*>(buffer.data());
        for (DWORD index = 0; index < returned; ++index) {
            listed.push_back(records[index].JobId);
            // The position is the job's place in the whole queue, not in the window. With First 1,
            // the first record listed has position 1 + 0 + 1 = 2.
            EXPECT_EQ(records[index].Position, test.First + index + 1);
        }
        EXPECT_EQ(listed, test.Expected) << test.First << "+" << test.Count;
    }
}

// --- Access rights and commands ------------------------------------------------------

TEST_F(Spooler, CommandsNeedTheRightsWindowsAsksFor)
{
    struct Case
    {
        const char* Name;
        ACCESS_MASK Access;   // 0: opened without defaults
        bool OtherUsersJob;
        int Operation;        // 0 pause printer, 1 purge printer, 2 pause job, 3 cancel job, 4 delete printer,
                              // 5 start a document
        DWORD Error;
    };
    // Use is enough to print and to control one's own jobs; other users' jobs and the printer
    // itself need administer. Neither right contains the other: administer alone cannot print.
    // Deleting needs the delete right too, which all access includes and administer alone does
    // not.
    const Case cases[] = {
        {"pause printer with use", 0, false, 0, ERROR_ACCESS_DENIED},
        {"purge printer with use", PRINTER_ACCESS_USE, false, 1, ERROR_ACCESS_DENIED},
        {"pause printer with administer", PRINTER_ACCESS_ADMINISTER, false, 0, ERROR_SUCCESS},
        {"purge printer with all access", PRINTER_ALL_ACCESS, false, 1, ERROR_SUCCESS},
        {"pause own job with use", 0, false, 2, ERROR_SUCCESS},
        {"cancel own job with use", PRINTER_ACCESS_USE, false, 3, ERROR_SUCCESS},
        {"pause other's job with use", 0, true, 2, ERROR_ACCESS_DENIED},
        {"cancel other's job with use", PRINTER_ACCESS_USE, true, 3, ERROR_ACCESS_DENIED},
        {"cancel other's job with administer", PRINTER_ACCESS_ADMINISTER, true, 3, ERROR_SUCCESS},
        {"delete printer with use", PRINTER_ACCESS_USE, false, 4, ERROR_ACCESS_DENIED},
        {"delete printer with administer only", PRINTER_ACCESS_ADMINISTER, false, 4, ERROR_ACCESS_DENIED},
        {"delete printer with all access", PRINTER_ALL_ACCESS, false, 4, ERROR_SUCCESS},
        {"print with administer only", PRINTER_ACCESS_ADMINISTER, false, 5, ERROR_ACCESS_DENIED},
        {"print with use", PRINTER_ACCESS_USE, false, 5, ERROR_SUCCESS},
    };
    for (const Case& test : cases) {
        // Some rows delete the printer, purge its queue or leave a job behind. Starting over each
        // time keeps the rows independent of each other and of their order.
        ASSERT_TRUE(PlatformSpoolerReset());
        AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
        // The caller's own job is entered under TESTER although the user is tester, so the rows
        // for own jobs also prove that owners are compared without regard to case.
        DWORD job = AddJobs("Laser", {test.OtherUsersJob ? "somebody" : "TESTER"})[0];
        PrinterHolder printer(OpenWith("Laser", test.Access));
        // Opening must succeed in every row, even those expected to fail. The refusal has to come
        // from the command, which checks the access stored with the handle.
        ASSERT_TRUE(printer.IsOpen()) << test.Name;
        DOC_INFO_1A document = {Writable("doc"), nullptr, Writable("RAW")};
        ArmLastError();
        BOOL done = FALSE;
        switch (test.Operation) {
        case 0: done = SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_PAUSE); break;
        case 1: done = SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_PURGE); break;
        case 2: done = SetJobA(printer.Get(), job, 0, nullptr, JOB_CONTROL_PAUSE); break;
        case 3: done = SetJobA(printer.Get(), job, 0, nullptr, JOB_CONTROL_CANCEL); break;
        case 4: done = DeletePrinter(printer.Get()); break;
        case 5:
            done = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&document)) != 0;
            // The document is ended only after a successful start. After a refusal no further call
            // is made, so the last error read below is still the one from StartDocPrinterA.
            if (done)
                EndDocPrinter(printer.Get());
            break;
        }
        if (test.Error == ERROR_SUCCESS) {
            EXPECT_TRUE(done) << test.Name << ": " << GetLastError();
        } else {
            EXPECT_FALSE(done) << test.Name;
            EXPECT_EQ(GetLastError(), test.Error) << test.Name;
        }
    }
}

// Pausing is done here by command rather than when the printer is added, and the effect is read
// back through the same handle. The order matters: the printer is paused before jobs arrive,
// purged while paused and only then resumed.
TEST_F(Spooler, PrinterCommandsChangeStatusAndQueue)
{
    AddPrinters({"Laser"});
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(ReadPrinter(printer.Get()).Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
    std::vector<DWORD> ids = AddJobs("Laser", {"tester", "guest"});
    DWORD printed = PrintDocument("Laser", "some bytes");
    ASSERT_NE(printed, 0u);
    // Two planted jobs and one printed document make three; both kinds stand in the same queue.
    EXPECT_EQ(ReadPrinter(printer.Get()).Jobs, 3u);

    // A paused printer keeps its queue; purging empties it, documents and all.
    ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_PURGE));
    EXPECT_EQ(ReadPrinter(printer.Get()).Jobs, 0u);
    EXPECT_FALSE(StoredDocument(printed).has_value());

    ASSERT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_RESUME));
    // Purging left the pause in place, so it takes the resume to bring the status back to 0.
    EXPECT_EQ(ReadPrinter(printer.Get()).Status, 0u);

    // For this command the record argument carries the address of a DWORD with the new status
    // instead of a printer record. Two bits are set together to show that the value is taken over
    // whole.
    DWORD status = PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_DOOR_OPEN;
    ASSERT_TRUE(SetPrinterA(printer.Get(), 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
    EXPECT_EQ(ReadPrinter(printer.Get()).Status, status);

    struct Case
    {
        const char* Name;
        DWORD Level, Command, Error;
    };
    // Command 0 is not a harmless no-op at level 0; it is refused like an unknown one. At level 2
    // the missing record is reported whether or not a command is given, and at a level that is not
    // served the level itself is the error.
    for (const Case& test : {Case{"unknown command", 0, 9, ERROR_INVALID_PRINTER_COMMAND},
                             Case{"no command", 0, 0, ERROR_INVALID_PRINTER_COMMAND},
                             Case{"a level 2 record missing", 2, 0, ERROR_INVALID_PARAMETER},
                             Case{"a level 2 record with a command", 2, PRINTER_CONTROL_PAUSE, ERROR_INVALID_PARAMETER},
                             Case{"a level not served", 1, PRINTER_CONTROL_PAUSE, ERROR_INVALID_LEVEL}}) {
        ArmLastError();
        EXPECT_FALSE(SetPrinterA(printer.Get(), test.Level, nullptr, test.Command)) << test.Name;
        EXPECT_EQ(GetLastError(), test.Error) << test.Name;
    }
}

TEST_F(Spooler, JobCommandsPauseResumeRestartAndCancel)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    JOB_INFO_2A record = JobRecord("Report", "tester");
    // Two of four pages are marked as printed so that the restart below has progress to reset;
    // with 0 its check would pass even if the command did nothing.
    record.TotalPages = 4;
    record.PagesPrinted = 2;
    DWORD ids[2] = {};
    // The record is copied into the array here, so changes to it have to be made above this line.
    JOB_INFO_2A records[2] = {record, JobRecord("Other", "tester")};
    ASSERT_TRUE(PlatformSpoolerAddJobs("Laser", records, 2, ids));
    PrinterHolder printer(OpenWith("Laser", 0));

    ASSERT_TRUE(SetJobA(printer.Get(), ids[0], 0, nullptr, JOB_CONTROL_PAUSE));
    // Only the commanded job is looked at, by its index 0. That stays valid until the cancel,
    // because pausing, resuming and restarting do not move a job in the queue.
    EXPECT_EQ(ListJobs(printer.Get())[0].StatusBits, static_cast<DWORD>(JOB_STATUS_PAUSED));
    ASSERT_TRUE(SetJobA(printer.Get(), ids[0], 0, nullptr, JOB_CONTROL_RESUME));
    EXPECT_EQ(ListJobs(printer.Get())[0].StatusBits, 0u);
    ASSERT_TRUE(SetJobA(printer.Get(), ids[0], 0, nullptr, JOB_CONTROL_RESTART));
    EXPECT_EQ(ListJobs(printer.Get())[0].PagesPrinted, 0u);
    ASSERT_TRUE(SetJobA(printer.Get(), ids[0], 0, nullptr, JOB_CONTROL_CANCEL));
    std::vector<JobView> left = ListJobs(printer.Get());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].JobId, ids[1]);
    // The remaining job was second and has moved up to position 1. Positions are counted anew
    // after a cancel, while the job id stays the same, so commands must go by id.
    EXPECT_EQ(left[0].Position, 1u);

    struct Case
    {
        const char* Name;
        DWORD Job, Level, Command, Error;
    };
    // The cancelled id is kept as a row of its own: it must be refused like a job that does not
    // exist, with ERROR_INVALID_PARAMETER rather than an error about handles.
    const Case cases[] = {
        {"cancelled job", ids[0], 0, JOB_CONTROL_PAUSE, ERROR_INVALID_PARAMETER},
        {"unknown command", ids[1], 0, 77, ERROR_INVALID_PARAMETER},
        {"no command", ids[1], 0, 0, ERROR_INVALID_PARAMETER},
        {"level 3", ids[1], 3, JOB_CONTROL_PAUSE, ERROR_INVALID_LEVEL},
    };
    for (const Case& test : cases) {
        ArmLastError();
        EXPECT_FALSE(SetJobA(printer.Get(), test.Job, test.Level, nullptr, test.Command)) << test.Name;
        EXPECT_EQ(GetLastError(), test.Error) << test.Name;
    }
}

// --- Printing ------------------------------------------------------------------------

TEST_F(Spooler, ADocumentBecomesAJobOfTheCallerWithItsExactBytes)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    DOC_INFO_1A info = {Writable("Letter.txt"), nullptr, Writable("RAW")};
    DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u) << GetLastError();

    // The job is listed as soon as the document starts, before a byte is written. Its spooling
    // status marks it as still being filled and is gone once the document has ended.
    std::vector<JobView> jobs = ListJobs(printer.Get());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].JobId, job);
    EXPECT_EQ(jobs[0].Document, "Letter.txt");
    EXPECT_EQ(jobs[0].UserName, "tester");
    EXPECT_EQ(jobs[0].NotifyName, "tester");
    // The name is optional, so its presence is asserted before it is read. Only the two leading
    // backslashes are compared, because the rest depends on the machine that runs the test.
    ASSERT_TRUE(jobs[0].MachineName.has_value());
    EXPECT_EQ(jobs[0].MachineName->substr(0, 2), "\\\\");
    EXPECT_EQ(jobs[0].Datatype, "RAW");
    EXPECT_EQ(jobs[0].DriverName, "Generic / Text Only");
    EXPECT_EQ(jobs[0].StatusBits, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    // The submission time is compared with constants, which works only while the fixture holds the
    // clock still. wDayOfWeek counts from 0 for Sunday, so 5 is a Friday.
    EXPECT_EQ(jobs[0].Submitted.wYear, 2024);
    EXPECT_EQ(jobs[0].Submitted.wMonth, 3);
    EXPECT_EQ(jobs[0].Submitted.wDay, 1);
    EXPECT_EQ(jobs[0].Submitted.wHour, 12);
    EXPECT_EQ(jobs[0].Submitted.wDayOfWeek, 5);

    // Two pages of bytes of every value.
    std::string bytes;
    // All 256 values, the zero byte first. Data treated as text anywhere on its way would be cut
    // off at once, and converted line ends or characters would show in the comparison below.
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(StartPagePrinter(printer.Get()));
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(printer.Get(), bytes.data(), 256, &written));
        EXPECT_EQ(written, 256u);
        ASSERT_TRUE(EndPagePrinter(printer.Get()));
    }
    ASSERT_TRUE(EndDocPrinter(printer.Get()));

    jobs = ListJobs(printer.Get());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].StatusBits, 0u);
    // Two pages of 256 bytes give 512, and the page total comes from the two start and end page
    // pairs, not from the contents.
    EXPECT_EQ(jobs[0].Size, 512u);
    EXPECT_EQ(jobs[0].TotalPages, 2u);
    EXPECT_EQ(StoredDocument(job), bytes + bytes);
}

// The owner of a new job is the name GetUserNameA gives the process, the
// account's own as well as one a test set, so that a program finds its
// own jobs by it.
TEST_F(Spooler, ANewJobBelongsToTheNameGetUserNameGives)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    PrinterHolder printer(OpenWith("Laser", PRINTER_ALL_ACCESS));
    // The cast is needed because a list of a bare nullptr and a text has no common element type to
    // deduce. Null selects the account's own name, the second pass a name set by the test.
    for (const char* set : {static_cast<const char*>(nullptr), "Some One"}) {
        PlatformSetUserName(set);
        char name[512];
        // GetUserNameA takes the capacity here and writes the length back into it, so it is set
        // again for each pass.
        DWORD size = sizeof name;
        ASSERT_TRUE(GetUserNameA(name, &size));
        SCOPED_TRACE(name);
        DOC_INFO_1A info = {Writable("Letter.txt"), nullptr, Writable("RAW")};
        ArmLastError();
        const DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(job, 0u) << GetLastError();
        EXPECT_EQ(GetLastError(), LastErrorMarker);
        // A new job goes to the end of the queue. The job from the first pass is still there in
        // the second, hence back() and not the first entry.
        const std::vector<JobView> jobs = ListJobs(printer.Get());
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(jobs.back().JobId, job);
        EXPECT_EQ(jobs.back().UserName, std::string(name));
        // The handle is shared by both passes and can hold one open document at a time; without
        // this call the second start would be refused.
        ASSERT_TRUE(EndDocPrinter(printer.Get()));
    }
}

// The test goes through the states of one handle: no document, where the other document calls are
// refused, then an open document, where a second start is refused, and at last a close that ends
// the document implicitly.
TEST_F(Spooler, DocumentCallsOutOfOrderFail)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    PrinterHolder printer(OpenWith("Laser", 0));
    // A value other than 0, so that the check after the table can tell that a refused write sets
    // the count to 0.
    DWORD written = 7;
    char byte = 'x';
    DOC_INFO_1A good = {Writable("doc"), nullptr, Writable("RAW")};
    DOC_INFO_1A toFile = {Writable("doc"), Writable("/tmp/out.prn"), Writable("RAW")};
    DOC_INFO_1A badType = {Writable("doc"), nullptr, Writable("BOGUS")};

    // The calls have different signatures, so each row wraps its call in a function. The lambdas
    // refer to the locals above, which must outlive the table, and run only when the loop below
    // calls them.
    struct Case
    {
        const char* Name;
        std::function<BOOL()> Call;
        DWORD Error;
    };
    // StartDocPrinterA returns a job number, so the casts turn it into the BOOL of the table: 0 is
    // failure. The rows share one handle and all leave it without a document, so none of them
    // disturbs the next.
    const Case beforeStart[] = {
        {"write", [&] { return WritePrinter(printer.Get(), &byte, 1, &written); }, ERROR_SPL_NO_STARTDOC},
        {"start page", [&] { return StartPagePrinter(printer.Get()); }, ERROR_SPL_NO_STARTDOC},
        {"end page", [&] { return EndPagePrinter(printer.Get()); }, ERROR_SPL_NO_STARTDOC},
        {"end document", [&] { return EndDocPrinter(printer.Get()); }, ERROR_SPL_NO_STARTDOC},
        {"abort", [&] { return AbortPrinter(printer.Get()); }, ERROR_SPL_NO_STARTDOC},
        {"level 2", [&] { return (BOOL)StartDocPrinterA(printer.Get(), 2, reinterpret_cast<LPBYTE>(&good)); },
         ERROR_INVALID_LEVEL},
        {"no record", [&] { return (BOOL)StartDocPrinterA(printer.Get(), 1, nullptr); }, ERROR_INVALID_PARAMETER},
        {"to a file", [&] { return (BOOL)StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&toFile)); },
         ERROR_NOT_SUPPORTED},
        {"unknown data type",
         [&] { return (BOOL)StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&badType)); },
         ERROR_INVALID_DATATYPE},
        {"a bad handle", [&] { return WritePrinter(reinterpret_cast<HANDLE>(0x1234), &byte, 1, &written); },
         ERROR_INVALID_HANDLE},
    };
    for (const Case& test : beforeStart) {
        ArmLastError();
        EXPECT_FALSE(test.Call()) << test.Name;
        EXPECT_EQ(GetLastError(), test.Error) << test.Name;
    }
    EXPECT_EQ(written, 0u);
    // A refused start must not leave an empty job behind, neither for a bad record nor for an
    // unknown data type.
    EXPECT_TRUE(JobIds("Laser").empty());

    ASSERT_NE(StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&good)), 0u);
    ArmLastError();
    // The document already open is not replaced or ended by this attempt: the write further down
    // still lands in it.
    EXPECT_EQ(StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&good)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    ArmLastError();
    EXPECT_FALSE(WritePrinter(printer.Get(), nullptr, 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    // The last error is not armed again here. The call before left a different code, so the next
    // check still tells whether this call set its own.
    EXPECT_FALSE(WritePrinter(printer.Get(), &byte, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_X_NULL_REF_POINTER));

    // Closing with the document open ends it: the job is complete.
    ASSERT_TRUE(WritePrinter(printer.Get(), &byte, 1, &written));
    printer.Close();
    // The printer is listed by name because the handle is gone. The stored text is the single
    // accepted byte; the two writes refused above added nothing.
    std::vector<JobView> jobs = ListJobs("Laser");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].StatusBits, 0u);
    EXPECT_EQ(StoredDocument(jobs[0].JobId), "x");
}

TEST_F(Spooler, AbortPrinterDeletesTheOpenDocumentsJobAndFreesTheHandle)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // This job has the same owner as the document aborted below. It must survive, which shows that
    // the abort goes by the open document and not by the user.
    const DWORD kept = AddJobs("Laser", {"TESTER"})[0];
    // The use right is enough: the job is the caller's own.
    PrinterHolder printer(OpenWith("Laser", PRINTER_ACCESS_USE));
    DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
    ASSERT_NE(StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u) << GetLastError();
    ASSERT_TRUE(StartPagePrinter(printer.Get()));
    DWORD written = 0;
    char bytes[] = "half a document";
    // Minus one leaves out the terminator of the array: 15 bytes are written, not 16.
    ASSERT_TRUE(WritePrinter(printer.Get(), bytes, sizeof bytes - 1, &written));

    ASSERT_TRUE(AbortPrinter(printer.Get())) << GetLastError();
    // The job is gone together with its page and bytes, although the page was never ended.
    EXPECT_EQ(JobIds("Laser"), (std::vector<DWORD>{kept}));
    ArmLastError();
    EXPECT_FALSE(AbortPrinter(printer.Get())) << "nothing left to abort";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    // The handle starts the next document.
    EXPECT_NE(StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u) << GetLastError();
    EXPECT_TRUE(EndDocPrinter(printer.Get()));
    // The job kept from the start and the second document make two; the aborted one does not come
    // back.
    EXPECT_EQ(JobIds("Laser").size(), 2u);
}

// Two ways of sharing are tested. First each thread has a handle and a document of its own, so the
// bytes must not mix between documents; then all threads write into one document through one
// handle, where only the order of whole pieces is left open.
TEST_F(Spooler, ThreadsPrintAtOnceWithoutLosingOrMixingBytes)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // Each thread writes 20000 pieces of 8 bytes, which makes 160000 bytes per document in the
    // first part and 640000 in the shared one.
    const int writers = 4, pieces = 20000;
    // A piece of each thread is eight bytes of its own letter.
    auto pieceOf = [](int thread) { return std::string(8, static_cast<char>('a' + thread)); };

    // Each thread its own handle and document, while another thread opens
    // and closes handles enough to grow the handle table under them.
    std::vector<DWORD> jobs(writers);
    // Outcomes are stored in variables and asserted after the join, because an ASSERT inside a
    // thread would return only from its lambda. Each writer touches just its own element of jobs,
    // and the vector is not resized meanwhile, so no lock is needed.
    std::vector<std::thread> threads;
    for (int thread = 0; thread < writers; ++thread)
        threads.emplace_back([&, thread] {
            PrinterHolder printer(OpenWith("Laser", 0));
            DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
            // The slot holds the job number and doubles as a failure mark: 0 means that some step
            // failed. It also stops the write loop early.
            jobs[thread] = printer.IsOpen() ? StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info)) : 0;
            std::string piece = pieceOf(thread);
            for (int index = 0; index < pieces && jobs[thread]; ++index) {
                DWORD written = 0;
                if (!WritePrinter(printer.Get(), piece.data(), 8, &written) || written != 8)
                    jobs[thread] = 0;
            }
            if (!EndDocPrinter(printer.Get()))
                jobs[thread] = 0;
        });
    // Changed by a single thread, the one that opens handles, and read only after it has been
    // joined, so a plain bool is enough.
    bool opened = true;
    threads.emplace_back([&] {
        std::vector<HANDLE> handles;
        // The handles are collected first and closed afterwards, so 2500 of them are open at once
        // while the writers use theirs.
        for (int index = 0; index < 2500; ++index) {
            handles.push_back(OpenWith("Laser", 0));
            opened &= handles.back() != nullptr;
        }
        for (HANDLE handle : handles)
            opened &= handle && ClosePrinter(handle);
    });
    // The captured variables live in this function, so the threads have to be joined before
    // anything is read or goes out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(opened);
    for (int thread = 0; thread < writers; ++thread) {
        ASSERT_NE(jobs[thread], 0u) << thread;
        std::string expected;
        for (int index = 0; index < pieces; ++index)
            expected += pieceOf(thread);
        // Compared inside EXPECT_TRUE, so a failure reports the thread number and not two texts of
        // 160000 characters.
        EXPECT_TRUE(StoredDocument(jobs[thread]) == expected) << thread;
    }

    // Threads sharing one handle take turns: every piece arrives whole.
    PrinterHolder shared(OpenWith("Laser", 0));
    DOC_INFO_1A info = {Writable("shared"), nullptr, Writable("RAW")};
    DWORD job = StartDocPrinterA(shared.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u);
    // The vector is used again for the second group. Clearing it is allowed only because its
    // threads have been joined; destroying a thread that is still joinable ends the program.
    threads.clear();
    // One counter per thread for the same reason as above: no two threads write to the same
    // element.
    std::vector<int> failures(writers);
    for (int thread = 0; thread < writers; ++thread)
        threads.emplace_back([&, thread] {
            std::string piece = pieceOf(thread);
            for (int index = 0; index < pieces; ++index) {
                DWORD written = 0;
                if (!WritePrinter(shared.Get(), piece.data(), 8, &written) || written != 8)
                    ++failures[thread];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Ended only after the join, since a write arriving after the end would be refused for lack of
    // a document.
    ASSERT_TRUE(EndDocPrinter(shared.Get()));
    EXPECT_EQ(failures, std::vector<int>(writers));
    std::optional<std::string> stored = StoredDocument(job);
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), static_cast<size_t>(8 * writers * pieces));
    std::vector<int> counts(writers);
    // The document is read in steps of eight bytes. The first letter names the thread, c giving 2
    // for example, and the other seven must agree with it. A piece torn apart by another thread
    // shows up as a mixed group.
    for (size_t offset = 0; offset < stored->size(); offset += 8) {
        int thread = (*stored)[offset] - 'a';
        ASSERT_TRUE(thread >= 0 && thread < writers && stored->compare(offset, 8, pieceOf(thread)) == 0) << offset;
        ++counts[thread];
    }
    // With whole pieces and the right total size, equal counts per thread complete the proof that
    // no piece was lost and replaced by another's.
    EXPECT_EQ(counts, std::vector<int>(writers, pieces));
}

// The limit of 3 bytes applies to each write separately, and a short write still returns success.
// A caller therefore has to look at the count and not just at the result.
TEST_F(Spooler, ShortWritesReportWhatWasTakenAndStoreOnlyThat)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    PlatformSpoolerSetShortWrites(3);
    PrinterHolder printer(OpenWith("Laser", 0));
    DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
    DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u);
    struct Case
    {
        const char* Bytes;
        DWORD Taken;
    };
    // Longer than the limit, shorter than it, and empty. The empty write succeeds with a count of
    // 0, and the 99 set before each call proves that the count was written.
    for (const Case& test : {Case{"abcdefgh", 3}, Case{"XY", 2}, Case{"", 0}}) {
        DWORD written = 99;
        ASSERT_TRUE(WritePrinter(printer.Get(), Writable(test.Bytes), std::strlen(test.Bytes), &written));
        EXPECT_EQ(written, test.Taken) << test.Bytes;
    }
    ASSERT_TRUE(EndDocPrinter(printer.Get()));
    // The rest of the first text, defgh, is dropped and not kept for the next write, so XY follows
    // abc directly.
    EXPECT_EQ(StoredDocument(job), "abcXY");
}

// --- Injected failures ---------------------------------------------------------------------

TEST_F(Spooler, AnArmedFailureHitsTheNthCallOnlyAndDoesNothing)
{
    AddPrinters({"Laser"}, PRINTER_STATUS_PAUSED);
    // Nth counts calls of the named function from the moment of arming, while FailingCall is the
    // place in the whole sequence. The second OpenPrinterA is therefore the fifth call.
    struct Case
    {
        const char* Name;
        const char* Function;   // null: any call counts
        DWORD Nth;
        DWORD Error;
        int FailingCall;        // which of the calls below fails (1-based), 0: none
    };
    // The calls made: 1 OpenPrinterA, 2 StartDocPrinterA, 3 WritePrinter,
    // 4 EndDocPrinter, 5 OpenPrinterA, 6 ClosePrinter, 7 ClosePrinter.
    const Case cases[] = {
        {"second open", "OpenPrinterA", 2, ERROR_ACCESS_DENIED, 5},
        {"first write", "WritePrinter", 1, ERROR_DISK_FULL, 3},
        {"third call of any", nullptr, 3, ERROR_NOT_ENOUGH_MEMORY, 3},
        {"first end", "EndDocPrinter", 1, ERROR_GEN_FAILURE, 4},
        {"a call never made", "AddPrinterA", 1, ERROR_GEN_FAILURE, 0},
        {"disarmed", "OpenPrinterA", 0, ERROR_GEN_FAILURE, 0},
    };
    for (const Case& test : cases) {
        PlatformSpoolerFailCall(test.Function, test.Nth, test.Error);
        int call = 0;
        int failed = 0;
        DWORD failedError = 0;
        // Keeps the first failure only and reads its error code at once, before a later call can
        // overwrite it. The call itself has already run as the argument.
        auto check = [&](bool ok) {
            ++call;
            if (!ok && failed == 0) {
                failed = call;
                failedError = GetLastError();
            }
            return ok;
        };
        HANDLE first = nullptr, second = nullptr;
        check(OpenPrinterA(Writable("Laser"), &first, nullptr));
        DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
        DWORD written = 0;
        // If the first open had failed, these steps would count as failed without being made. The
        // call numbers stay in line with the list above either way.
        check(first && StartDocPrinterA(first, 1, reinterpret_cast<LPBYTE>(&info)) != 0);
        check(first && WritePrinter(first, Writable("abc"), 3, &written));
        check(first && EndDocPrinter(first));
        check(OpenPrinterA(Writable("Laser"), &second, nullptr));
        // A handle that was never opened counts as closed properly. In the row where the second
        // open fails, the seventh step passes for this reason and does not blur the result.
        check(!first || ClosePrinter(first));
        check(!second || ClosePrinter(second));
        EXPECT_EQ(failed, test.FailingCall) << test.Name;
        if (test.FailingCall) {
            EXPECT_EQ(failedError, test.Error) << test.Name;
        }
        // Disarmed after each row, because the row with a call that is never made leaves its
        // failure waiting, and it could otherwise hit a later row or the listing below.
        PlatformSpoolerFailCall(nullptr, 0, 0);
    }
    // The failing write took nothing; the others are in their documents.
    std::vector<JobView> jobs = ListJobs("Laser");
    // Starting the document succeeds in all six rows, so there are six jobs in row order, among
    // them the one whose end was made to fail. Index 1 is the row with the failing first write.
    ASSERT_EQ(jobs.size(), 6u);
    EXPECT_EQ(jobs[1].Size, 0u);
    EXPECT_EQ(jobs[0].Size, 3u);
}

// A close that fails changes nothing: the handle is still counted and still belongs to the caller,
// who has to close it again. The injected failure is used up by the first attempt, so the second
// one goes through.
TEST_F(Spooler, AFailedCloseLeavesTheHandleOpen)
{
    AddPrinters({"Laser"});
    HANDLE printer = OpenWith("Laser", 0);
    ASSERT_TRUE(printer);
    PlatformSpoolerFailCall("ClosePrinter", 1, ERROR_GEN_FAILURE);
    ArmLastError();
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(PlatformOpenPrinterHandles(), 1u);
    EXPECT_TRUE(ClosePrinter(printer));
}

// --- Drivers, print processors, adding printers ---------------------------------------------

TEST_F(Spooler, DriverAndProcessorListsComeAsLevelOneNames)
{
    // Only the drivers are set by the test. The two print processors expected below are there
    // without being set.
    const char* drivers[] = {"Alpha Driver", "Beta Driver"};
    ASSERT_TRUE(PlatformSpoolerSetDrivers(drivers, 2));
    struct Case
    {
        const char* Name;
        bool Drivers;
        std::vector<std::string> Expected;
    };
    for (const Case& test : {Case{"drivers", true, {"Alpha Driver", "Beta Driver"}},
                             Case{"print processors", false, {"WinPrint", "Passthrough"}}}) {
        // Both functions take the same arguments, so the wrapper only chooses between them and the
        // whole sequence below runs once for each list.
        auto list = [&](LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                        LPDWORD returned) {
            return test.Drivers ? EnumPrinterDriversA(server, environment, level, buffer, size, needed, returned)
                                : EnumPrintProcessorsA(server, environment, level, buffer, size, needed, returned);
        };
        DWORD needed = 0, returned = 0;
        ArmLastError();
        EXPECT_FALSE(list(nullptr, nullptr, 1, nullptr, 0, &needed, &returned)) << test.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << test.Name;
        PoisonedBuffer exact(needed);
        auto* bytes = reinterpret_cast<LPBYTE>(exact.Data());
        // The size was asked for without an environment and the list is read with one named. Both
        // must mean the same environment here, or the exact buffer would not fit.
        ASSERT_TRUE(list(nullptr, Writable("Windows NT x86"), 1, bytes, needed, &needed, &returned)) << test.Name;
        EXPECT_TRUE(exact.UntouchedFrom(needed)) << test.Name;
        // The level 1 records of drivers and of print processors both consist of a single name
        // pointer, so the driver type can be used to read either list.
        std::vector<std::string> names;
        for (DWORD index = 0; index < returned; ++index)
            names.push_back(reinterpret_cast<const DRIVER_INFO_1A*>(bytes)[index].pName);
        EXPECT_EQ(names, test.Expected) << test.Name;

        struct Refusal
        {
            const char* Server;
            const char* Environment;
            DWORD Level;
            DWORD Error;
        };
        // The buffer from the successful call is passed again, so its size cannot be the reason
        // for a refusal. What is left is the one wrong argument of each row: server, environment
        // or level.
        for (const Refusal& refusal : {Refusal{"\\\\OTHER", nullptr, 1, ERROR_INVALID_NAME},
                                       Refusal{nullptr, "Windows IA64", 1, ERROR_INVALID_ENVIRONMENT},
                                       Refusal{nullptr, nullptr, 2, ERROR_INVALID_LEVEL}}) {
            ArmLastError();
            EXPECT_FALSE(list(Writable(refusal.Server), Writable(refusal.Environment), refusal.Level, bytes, needed,
                              &needed, &returned))
                << test.Name;
            EXPECT_EQ(GetLastError(), refusal.Error) << test.Name;
        }
    }
}

// The rows share one spooler and build on each other: the refused ones must leave nothing behind,
// the first good one becomes the default, and a later row repeats its name in other letters to be
// refused as already existing.
TEST_F(Spooler, AddPrinterChecksItsRecordAndTheFirstOneBecomesTheDefault)
{
    struct Case
    {
        const char* Name;
        const char* Printer;
        const char* Port;
        const char* Driver;
        const char* Processor;
        DWORD Error;
    };
    // A port may be a list separated by commas, and one unknown member spoils the whole list.
    // Blanks around a member and the case of its letters do not matter: "LPT1:, com2:" is
    // accepted. Driver names are matched without regard to case as well.
    const Case cases[] = {
        {"empty name", "", "LPT1:", "Generic / Text Only", "WinPrint", ERROR_INVALID_PRINTER_NAME},
        {"no name", nullptr, "LPT1:", "Generic / Text Only", "WinPrint", ERROR_INVALID_PRINTER_NAME},
        {"comma in name", "A,B", "LPT1:", "Generic / Text Only", "WinPrint", ERROR_INVALID_PRINTER_NAME},
        {"empty port", "New", "", "Generic / Text Only", "WinPrint", ERROR_UNKNOWN_PORT},
        {"unknown port", "New", "LPT9:", "Generic / Text Only", "WinPrint", ERROR_UNKNOWN_PORT},
        {"one unknown port of a pool", "New", "LPT1:,LPT9:", "Generic / Text Only", "WinPrint", ERROR_UNKNOWN_PORT},
        {"a disk share as port", "New", "\\\\SERVER\\Files", "Generic / Text Only", "WinPrint", ERROR_UNKNOWN_PORT},
        {"unknown driver", "New", "LPT1:", "No Such Driver", "WinPrint", ERROR_UNKNOWN_PRINTER_DRIVER},
        {"no driver", "New", "LPT1:", nullptr, "WinPrint", ERROR_UNKNOWN_PRINTER_DRIVER},
        {"unknown processor", "New", "LPT1:", "Generic / Text Only", "Nope", ERROR_UNKNOWN_PRINTPROCESSOR},
        {"good, on a print share", "New", "\\\\SERVER\\Colour", "generic / text only", "WinPrint", ERROR_SUCCESS},
        {"the same again", "NEW", "LPT2:", "Generic / Text Only", "WinPrint", ERROR_PRINTER_ALREADY_EXISTS},
        {"a pool of ports", "Pool", "LPT1:, com2:", "Generic / Text Only", "WinPrint", ERROR_SUCCESS},
    };
    // Ports are the installed ones and the print shares of the network.
    PLATFORM_NETWORK_RESOURCE network[3] = {};
    // One server with two shares that differ in their resource type. That makes the type the
    // reason why Colour is accepted as a port and Files is not.
    network[0] = {-1, {RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER,
                       nullptr, Writable("\\\\SERVER"), nullptr, nullptr}, 0};
    network[1] = {0, {RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                      nullptr, Writable("\\\\SERVER\\Colour"), nullptr, nullptr}, 0};
    network[2] = {0, {RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                      nullptr, Writable("\\\\SERVER\\Files"), nullptr, nullptr}, 0};
    ASSERT_TRUE(PlatformSetNetwork(network, 3));
    for (const Case& test : cases) {
        // Data type and attributes are left unset on purpose for the checks after the loop, which
        // find RAW and the local attribute filled in by the call.
        PRINTER_INFO_2A record = {};
        record.pPrinterName = Writable(test.Printer);
        record.pPortName = Writable(test.Port);
        record.pDriverName = Writable(test.Driver);
        record.pPrintProcessor = Writable(test.Processor);
        record.pComment = Writable("Comment");
        ArmLastError();
        PrinterHolder printer(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&record)));
        if (test.Error == ERROR_SUCCESS) {
            ASSERT_TRUE(printer.IsOpen()) << test.Name << ": " << GetLastError();
            // The handle carries every right.
            EXPECT_TRUE(SetPrinterA(printer.Get(), 0, nullptr, PRINTER_CONTROL_PAUSE)) << test.Name;
        } else {
            EXPECT_FALSE(printer.IsOpen()) << test.Name;
            EXPECT_EQ(GetLastError(), test.Error) << test.Name;
        }
    }
    // Read by name after the handles are gone: the printer stays when the handle that created it
    // is closed.
    PrinterView added = ReadPrinter("New");
    EXPECT_EQ(added.PortName, "\\\\SERVER\\Colour");
    EXPECT_EQ(added.Comment, "Comment");
    EXPECT_EQ(added.Datatype, "RAW");
    EXPECT_EQ(added.Attributes & PRINTER_ATTRIBUTE_LOCAL, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    // Pool was added later and did not take over the default.
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_DEFAULT), std::vector<std::string>{"New"});
    // The port list is stored as it was given, with its blank and small letters, although it was
    // matched more loosely.
    EXPECT_EQ(ReadPrinter("Pool").PortName, "LPT1:, com2:");

    // Installed ports can be set; the built-in ones are then gone.
    const char* ports[] = {"USB001"};
    ASSERT_TRUE(PlatformSpoolerSetPorts(ports, 1));
    // One port from the new list and one that was valid until now. The same record with the same
    // driver and processor is tried for both, so only the port can decide.
    for (const char* port : {"USB001", "LPT1:"}) {
        const std::string name = std::string("On ") + port;
        PRINTER_INFO_2A record = {};
        record.pPrinterName = Writable(name.c_str());
        record.pPortName = Writable(port);
        record.pDriverName = Writable("Generic / Text Only");
        record.pPrintProcessor = Writable("WinPrint");
        ArmLastError();
        PrinterHolder printer(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&record)));
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not text.
        EXPECT_EQ(printer.IsOpen(), port == std::string("USB001")) << port;
        if (!printer.IsOpen()) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT)) << port;
        }
    }
}

// No driver offers a property sheet: the call checks its handle and says
// there is nothing to show.
TEST_F(Spooler, PrinterPropertiesHasNoSheetToShow)
{
    AddPrinters({"Laser"});
    PrinterHolder printer(OpenWith("Laser", 0));
    ArmLastError();
    EXPECT_FALSE(PrinterProperties(nullptr, printer.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ArmLastError();
    // The handle is checked before the answer that there is no sheet, so a bad handle gets its own
    // error.
    EXPECT_FALSE(PrinterProperties(nullptr, reinterpret_cast<HANDLE>(0x42)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// --- Removing printers and connections --------------------------------------------------------

TEST_F(Spooler, DeletingAPrinterWithJobsWaitsForItsQueue)
{
    AddPrinters({"Idle", "Busy"}, PRINTER_STATUS_PAUSED);
    AddJobs("Busy", {"tester"});
    // Idle is made the default so that deleting it also shows what becomes of the default.
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("Idle"));

    PrinterHolder idle(OpenWith("Idle", PRINTER_ALL_ACCESS));
    ASSERT_TRUE(DeletePrinter(idle.Get()));
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), std::vector<std::string>{"Busy"});
    // The default is simply gone; it does not pass to Busy, the printer that is left.
    EXPECT_TRUE(PrinterNames(PRINTER_ENUM_DEFAULT).empty());
    // The handle outlives its printer but can do nothing with it.
    DWORD needed = 0;
    ArmLastError();
    // The error differs from that of a closed handle: this one is still valid and has to be
    // closed, only its printer no longer exists.
    EXPECT_FALSE(GetPrinterA(idle.Get(), 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));

    PrinterHolder busy(OpenWith("Busy", PRINTER_ALL_ACCESS));
    // The call succeeds although a job is waiting. The printer is only marked for deletion, keeps
    // its paused bit and can still be read, as the next check shows.
    ASSERT_TRUE(DeletePrinter(busy.Get()));
    EXPECT_EQ(ReadPrinter(busy.Get()).Status,
              static_cast<DWORD>(PRINTER_STATUS_PAUSED | PRINTER_STATUS_PENDING_DELETION));
    DOC_INFO_1A info = {Writable("doc"), nullptr, Writable("RAW")};
    ArmLastError();
    // New documents are refused from this moment, otherwise the queue might never run empty and
    // the deletion would never be completed.
    EXPECT_EQ(StartDocPrinterA(busy.Get(), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
    // Purging is still allowed and removes the last job, which completes the deletion: the printer
    // disappears without a second DeletePrinter.
    ASSERT_TRUE(SetPrinterA(busy.Get(), 0, nullptr, PRINTER_CONTROL_PURGE));
    EXPECT_TRUE(PrinterNames(PRINTER_ENUM_LOCAL).empty());
}

TEST_F(Spooler, ConnectionsComeFromTheNetworkAndGoByName)
{
    // A server with a print share and a disk share, the same layout as for the ports above, but
    // with a remark on the print share that is expected back as the connection's comment.
    PLATFORM_NETWORK_RESOURCE network[3] = {};
    network[0] = {-1, {RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER,
                       nullptr, Writable("\\\\SERVER"), nullptr, Writable("Net")}, 0};
    network[1] = {0, {RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                      nullptr, Writable("\\\\SERVER\\Colour"), Writable("Colour laser"), Writable("Net")}, 0};
    network[2] = {0, {RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                      nullptr, Writable("\\\\SERVER\\Files"), nullptr, Writable("Net")}, 0};
    ASSERT_TRUE(PlatformSetNetwork(network, 3));
    AddPrinters({"Local"});

    struct Case
    {
        const char* Name;
        const char* Connection;
        DWORD Error;
    };
    // The order counts: the first two rows name the same share, and both succeed. The check after
    // the loop then finds a single connection, so adding one twice is not an error and makes no
    // duplicate.
    const Case cases[] = {
        {"a print share, in another case", "\\\\server\\colour", ERROR_SUCCESS},
        {"again", "\\\\SERVER\\Colour", ERROR_SUCCESS},
        {"a disk share", "\\\\SERVER\\Files", ERROR_INVALID_PRINTER_NAME},
        {"an unknown share", "\\\\SERVER\\Nothing", ERROR_INVALID_PRINTER_NAME},
        {"not a share name", "Colour", ERROR_INVALID_PRINTER_NAME},
        {"a server only", "\\\\SERVER\\", ERROR_INVALID_PRINTER_NAME},
        {"no name", nullptr, ERROR_INVALID_PRINTER_NAME},
    };
    for (const Case& test : cases) {
        ArmLastError();
        BOOL added = AddPrinterConnectionA(Writable(test.Connection));
        if (test.Error == ERROR_SUCCESS) {
            EXPECT_TRUE(added) << test.Name << ": " << GetLastError();
        } else {
            EXPECT_FALSE(added) << test.Name;
            EXPECT_EQ(GetLastError(), test.Error) << test.Name;
        }
    }
    std::vector<PrinterView> connections = ListPrinters(PRINTER_ENUM_CONNECTIONS);
    ASSERT_EQ(connections.size(), 1u);
    // The connection was first asked for in small letters and is stored in the spelling of the
    // network. The full name is also split in two: the part up to the share becomes the server
    // name, the rest the share name.
    EXPECT_EQ(connections[0].PrinterName, "\\\\SERVER\\Colour");
    EXPECT_EQ(connections[0].ServerName, "\\\\SERVER");
    EXPECT_EQ(connections[0].ShareName, "Colour");
    EXPECT_EQ(connections[0].Comment, "Colour laser");
    EXPECT_EQ(connections[0].Attributes & PRINTER_ATTRIBUTE_NETWORK, static_cast<DWORD>(PRINTER_ATTRIBUTE_NETWORK));
    // Connections and local printers stay in separate lists; the new connection does not show up
    // here.
    EXPECT_EQ(PrinterNames(PRINTER_ENUM_LOCAL), std::vector<std::string>{"Local"});

    ArmLastError();
    // A local printer exists under this name but is not a connection, so the call must refuse it.
    // It is not a second way to delete printers.
    EXPECT_FALSE(DeletePrinterConnectionA(Writable("Local")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // Removed in yet another spelling, so the name is matched without regard to case here as well.
    // Removing it once more fails, because the share is still on the network but the connection is
    // gone.
    EXPECT_TRUE(DeletePrinterConnectionA(Writable("\\\\Server\\Colour")));
    EXPECT_TRUE(ListPrinters(PRINTER_ENUM_CONNECTIONS).empty());
    ArmLastError();
    EXPECT_FALSE(DeletePrinterConnectionA(Writable("\\\\SERVER\\Colour")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

} // namespace
