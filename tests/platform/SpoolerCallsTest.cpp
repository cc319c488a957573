// Conformance tests of the spooler calls' error codes and buffer rules,
// built for both targets: against our layer's embedded spooler (the demo
// printers in a scratch state folder), and as a Windows program against
// the system's spooler (run under Wine by the Wine stage, whose winspool
// lists the queues of a private CUPS server). Only what the system already
// has is read; the one job a case needs is the case's own document, which
// it ends with AbortPrinter, so every queue stays as it was.
//
// As in Wine's own tests, the last error is set to a marker before each
// call, result and error are checked, and buffers one byte short are
// poisoned to show a write past their end. Where Wine 8 differs from what
// Windows documents, the case prints a "[ KNOWN GAP ]" line and holds Wine
// to what it does, so that a Wine that is fixed shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Conformance.h"

#ifndef _WIN32
#include "PlatformControl.h"
#include "ScratchFolder.h"
#include "spooler/SpoolerControl.h"
#endif

namespace {

char* Writable(const char* text)
{
    return const_cast<char*>(text);
}

constexpr DWORD Unset = 0xDEAD;

// A call that fills a caller's buffer, as (buffer, size, needed, returned);
// the Get calls have no count and ignore returned.
using FillCall = std::function<BOOL(LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)>;

// How a call that lists records answers, and the records' shape.
struct Listing
{
    bool Counts;        // an Enum call (returned), not a Get call
    size_t RecordSize;  // one record, without its texts
    // The offset of a text field every record has, to check that it points
    // into the caller's buffer.
    size_t NameOffset;
};

// What CheckBufferRules allows beside the rules: a list with nothing in
// it, and the count a failure leaves (0 where Windows sets it).
struct Allowance
{
    bool MayBeEmpty = false;
    DWORD CountOnFailure = 0;
};

// The filled buffer of the last step of CheckBufferRules.
struct Filled
{
    DWORD Needed = 0;
    DWORD Returned = 0;
    std::vector<char> Bytes;
};

// CheckBufferRules - the Win32 protocol of a call that fills a caller's
// buffer, step by step as a program asks:
//  1. no buffer (null, size 0): FALSE, ERROR_INSUFFICIENT_BUFFER, the size
//     needed and no records counted; when there is nothing to list, TRUE
//     with 0 and 0 instead (where allowed, else a failure);
//  2. a poisoned buffer one byte short: the same failure and size, and
//     nothing written past it (our layer writes nothing at all);
//  3. a buffer of exactly that size: TRUE, the same size again, at least
//     one record, each name inside the buffer, nothing written past it.
// Failures name the caller's line and what.
Filled CheckBufferRules(int line, const std::string& what, const Listing& shape, const FillCall& call,
                        Allowance allowed = {})
{
    testing::ScopedTrace trace(__FILE__, line, what);
    Filled filled;
    DWORD needed = Unset;
    DWORD returned = Unset;
    ArmLastError();
    const BOOL sized = call(nullptr, 0, &needed, shape.Counts ? &returned : nullptr);
    if (sized) {
        EXPECT_TRUE(allowed.MayBeEmpty) << "succeeded without a buffer";
        EXPECT_EQ(0u, needed);
        if (shape.Counts) {
            EXPECT_EQ(0u, returned);
        }
        return filled;
    }
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    if (shape.Counts) {
        EXPECT_EQ(allowed.CountOnFailure, returned) << "records counted on a failure";
    }
    EXPECT_GE(needed, shape.RecordSize);
    EXPECT_NE(Unset, needed);
    if (needed < shape.RecordSize || needed == Unset)
        return filled;

    PoisonedBuffer shortBuffer(needed - 1);
    DWORD again = Unset;
    returned = Unset;
    ArmLastError();
    EXPECT_FALSE(call(reinterpret_cast<LPBYTE>(shortBuffer.Data()), needed - 1, &again,
                      shape.Counts ? &returned : nullptr));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(needed, again);
    if (shape.Counts) {
        EXPECT_EQ(allowed.CountOnFailure, returned) << "records counted on a failure";
    }
    EXPECT_TRUE(shortBuffer.UntouchedFrom(needed - 1)) << "written past the buffer";
    LINUX_ONLY(EXPECT_TRUE(shortBuffer.UntouchedFrom(0)) << "written on a failure");

    PoisonedBuffer exact(needed);
    again = Unset;
    returned = Unset;
    ArmLastError();
    const BOOL read = call(reinterpret_cast<LPBYTE>(exact.Data()), needed, &again, shape.Counts ? &returned : nullptr);
    EXPECT_TRUE(read) << GetLastError();
    EXPECT_EQ(needed, again);
    EXPECT_TRUE(exact.UntouchedFrom(needed)) << "written past the size needed";
    filled.Needed = needed;
    filled.Returned = shape.Counts ? returned : 1;
    if (!read)
        return filled;
    if (shape.Counts) {
        EXPECT_GE(returned, 1u);
        EXPECT_LE(uint64_t(returned) * shape.RecordSize, needed);
    }
    const char* begin = exact.Data();
    filled.Bytes.assign(begin, begin + needed);
    for (DWORD index = 0; index < filled.Returned && uint64_t(index + 1) * shape.RecordSize <= needed; ++index) {
        const char* name = nullptr;
        std::memcpy(&name, begin + index * shape.RecordSize + shape.NameOffset, sizeof name);
        EXPECT_TRUE(name != nullptr && name >= begin && name < begin + needed) << "record " << index;
    }
    return filled;
}
#define CHECK_BUFFER_RULES(...) CheckBufferRules(__LINE__, __VA_ARGS__)

// CheckFailure - a call failed with the error; returned, when given, holds
// the count it should (0: nothing counted).
void CheckFailure(int line, const std::string& what, BOOL result, DWORD error, const DWORD* returned = nullptr,
                  DWORD count = 0)
{
    testing::ScopedTrace trace(__FILE__, line, what);
    const DWORD got = GetLastError();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, got);
    if (returned) {
        EXPECT_EQ(count, *returned) << "records counted on a failure";
    }
}
#define CHECK_FAILURE(...) CheckFailure(__LINE__, __VA_ARGS__)

// A printer handle closed with its holder.
class PrinterHolder
{
public:
    PrinterHolder() = default;
    ~PrinterHolder() { Close(); }
    PrinterHolder(const PrinterHolder&) = delete;
    PrinterHolder& operator=(const PrinterHolder&) = delete;

    HANDLE Get() const { return m_handle; }
    HANDLE* Out()
    {
        Close();
        return &m_handle;
    }
    void Close()
    {
        if (m_handle) {
            EXPECT_TRUE(ClosePrinter(m_handle)) << GetLastError();
        }
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// A document of the test's own, open on a printer, so that its queue holds
// one job to read; AbortPrinter ends it (and deletes the job) on every way
// out, the handle closed after it.
class OwnDocument
{
public:
    explicit OwnDocument(const std::string& printer)
    {
        std::string name = printer;
        if (!OpenPrinterA(&name[0], m_printer.Out(), nullptr)) {
            ADD_FAILURE() << "cannot open " << printer << ": " << GetLastError();
            return;
        }
        DOC_INFO_1A info = {Writable("Quillet conformance"), nullptr, Writable("RAW")};
        m_job = StartDocPrinterA(m_printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(0u, m_job) << "StartDocPrinterA: " << GetLastError();
    }
    ~OwnDocument()
    {
        if (m_job != 0) {
            EXPECT_TRUE(AbortPrinter(m_printer.Get())) << GetLastError();
        }
    }
    OwnDocument(const OwnDocument&) = delete;
    OwnDocument& operator=(const OwnDocument&) = delete;

    HANDLE Printer() const { return m_printer.Get(); }
    DWORD Job() const { return m_job; }

private:
    PrinterHolder m_printer;
    DWORD m_job = 0;
};

// The printer levels this build's spooler serves: Windows (and Wine) all
// of 1, 2, 4 and 5; our layer only 2, the record the plug-in reads.
struct PrinterLevel
{
    DWORD Level;
    Listing Shape;
};
const PrinterLevel PrinterLevels[] = {
#ifdef _WIN32
    {1, {true, sizeof(PRINTER_INFO_1A), offsetof(PRINTER_INFO_1A, pName)}},
    {4, {true, sizeof(PRINTER_INFO_4A), offsetof(PRINTER_INFO_4A, pPrinterName)}},
    {5, {true, sizeof(PRINTER_INFO_5A), offsetof(PRINTER_INFO_5A, pPrinterName)}},
#endif
    {2, {true, sizeof(PRINTER_INFO_2A), offsetof(PRINTER_INFO_2A, pPrinterName)}},
};

const Listing JobShapes[] = {
    {true, sizeof(JOB_INFO_1A), offsetof(JOB_INFO_1A, pDocument)},
    {true, sizeof(JOB_INFO_2A), offsetof(JOB_INFO_2A, pDocument)},
};

// A level every call here refuses on Windows: JOB_INFO stops at 4,
// PRINTER_INFO at 9, DRIVER_INFO at 8; EnumPrinters serves no level 3 and
// EnumPrintProcessors only level 1.
constexpr DWORD NoJobLevel = 5;
constexpr DWORD NoPrinterLevel = 10;
constexpr DWORD NoEnumPrinterLevel = 3;
constexpr DWORD NoDriverLevel = 9;
constexpr DWORD NoProcessorLevel = 2;

// What Wine 8 does otherwise than Windows documents.
const char EnumJobsStub[] =
    "EnumJobsA is a stub: it fails whatever it is given, sets no error and counts nothing, where Windows lists the "
    "queue (ERROR_INSUFFICIENT_BUFFER and the size needed without a buffer, ERROR_INVALID_HANDLE and "
    "ERROR_INVALID_LEVEL for a bad handle or level)";
const char DriverCountKept[] =
    "EnumPrinterDriversA leaves pcReturned as it was when it fails, where Windows sets it to 0";

class SpoolerCalls : public testing::Test
{
protected:
    void SetUp() override
    {
#ifndef _WIN32
        // The demo's printers, connection and network, held as they are.
        ASSERT_TRUE(PlatformSpoolerSetDirectory((TestScratchDirectory() + "/spooler-calls").c_str()));
        ASSERT_TRUE(PlatformSpoolerCreateDemo()) << GetLastError();
        ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
#endif
        m_printer = ChoosePrinter();
        if (m_printer.empty())
            GTEST_SKIP() << "the system has no printer";
    }

    void TearDown() override
    {
#ifndef _WIN32
        PlatformSpoolerSetDirectory(nullptr);
#endif
    }

    // The printer the cases use: a paused one, where the case's own job
    // waits whatever becomes of it, else the first one listed; empty when
    // there is none.
    static std::string ChoosePrinter()
    {
        DWORD needed = 0, returned = 0;
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed + 1);
        if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned) || returned == 0)
            return "";
        const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        for (DWORD index = 0; index < returned; ++index)
            if ((printers[index].Status & PRINTER_STATUS_PAUSED) && printers[index].pPrinterName)
                return printers[index].pPrinterName;
        return printers[0].pPrinterName ? printers[0].pPrinterName : "";
    }

    std::string m_printer;
};

// ---------------------------------------------------------------------------
// Buffer sizes: fail with the size needed, then fill exactly that
// ---------------------------------------------------------------------------

TEST_F(SpoolerCalls, EnumPrintersFailsWithTheSizeNeededThenFillsIt)
{
    // Every level lists the same printers.
    std::vector<DWORD> counts;
    for (const PrinterLevel& level : PrinterLevels) {
        const Filled listed =
            CHECK_BUFFER_RULES("local printers, level " + std::to_string(level.Level), level.Shape,
                               [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
                                   return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level.Level, buffer, size, needed,
                                                        returned);
                               });
        counts.push_back(listed.Returned);
    }
    EXPECT_EQ(std::vector<DWORD>(counts.size(), counts.front()), counts);
    // The connections may be none (Wine's user has none): TRUE, 0 and 0
    // then; the demo has one.
    const Filled connections =
        CHECK_BUFFER_RULES("printer connections", {true, sizeof(PRINTER_INFO_2A), offsetof(PRINTER_INFO_2A, pPrinterName)},
                           [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
                               return EnumPrintersA(PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer, size, needed,
                                                    returned);
                           },
                           Allowance{true, 0});
    LINUX_ONLY(EXPECT_EQ(1u, connections.Returned));
}

TEST_F(SpoolerCalls, GetPrinterFailsWithTheSizeNeededThenFillsIt)
{
    PrinterHolder printer;
    ASSERT_TRUE(OpenPrinterA(Writable(m_printer.c_str()), printer.Out(), nullptr)) << GetLastError();
    for (const PrinterLevel& level : PrinterLevels) {
        const Listing shape = {false, level.Shape.RecordSize, level.Shape.NameOffset};
        CHECK_BUFFER_RULES("level " + std::to_string(level.Level), shape,
                           [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD) {
                               return GetPrinterA(printer.Get(), level.Level, buffer, size, needed);
                           });
    }
}

TEST_F(SpoolerCalls, EnumJobsAndGetJobFailWithTheSizeNeededThenFillIt)
{
    OwnDocument document(m_printer);
    ASSERT_NE(0u, document.Job());
    const bool stub = WineGap(EnumJobsStub);
    for (DWORD level = 1; level <= 2; ++level) {
        const Listing& shape = JobShapes[level - 1];
        const std::string name = "level " + std::to_string(level);
        DWORD needed = Unset, returned = Unset;
        ArmLastError();
        const BOOL listed = EnumJobsA(document.Printer(), 0, 0x7FFFFFFF, level, nullptr, 0, &needed, &returned);
        if (stub) {
            EXPECT_FALSE(listed);
            EXPECT_EQ(LastErrorMarker, GetLastError());
            EXPECT_EQ(0u, needed);
            EXPECT_EQ(0u, returned);
        } else {
            CHECK_BUFFER_RULES("EnumJobsA, " + name, shape,
                               [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
                                   return EnumJobsA(document.Printer(), 0, 0x7FFFFFFF, level, buffer, size, needed,
                                                    returned);
                               });
        }
        const Listing single = {false, shape.RecordSize, shape.NameOffset};
        const Filled job = CHECK_BUFFER_RULES("GetJobA, " + name, single,
                                              [&](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD) {
                                                  return GetJobA(document.Printer(), document.Job(), level, buffer,
                                                                 size, needed);
                                              });
        if (!job.Bytes.empty()) {
            DWORD id = 0;
            std::memcpy(&id, job.Bytes.data(), sizeof id);   // JobId leads both records
            EXPECT_EQ(document.Job(), id) << name;
        }
    }
}

TEST_F(SpoolerCalls, DriverAndProcessorListsFailWithTheSizeNeededThenFillIt)
{
    const Listing names = {true, sizeof(DRIVER_INFO_1A), offsetof(DRIVER_INFO_1A, pName)};
    const DWORD driverCount = WineGap(DriverCountKept) ? Unset : 0;
    CHECK_BUFFER_RULES(
        "EnumPrinterDriversA", names,
        [](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
            return EnumPrinterDriversA(nullptr, nullptr, 1, buffer, size, needed, returned);
        },
        Allowance{false, driverCount});
    CHECK_BUFFER_RULES("EnumPrintProcessorsA", names, [](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumPrintProcessorsA(nullptr, nullptr, 1, buffer, size, needed, returned);
    });
}

// ---------------------------------------------------------------------------
// Refusals: levels, handles, names, job ids
// ---------------------------------------------------------------------------

TEST_F(SpoolerCalls, LevelsWindowsDoesNotServeAreRefused)
{
    PrinterHolder printer;
    ASSERT_TRUE(OpenPrinterA(Writable(m_printer.c_str()), printer.Out(), nullptr)) << GetLastError();
    OwnDocument document(m_printer);
    ASSERT_NE(0u, document.Job());

    // Under Wine the EnumJobsA stub sets no error, and EnumPrinterDriversA
    // leaves the count alone.
    const bool jobsStub = WineGap(EnumJobsStub);
    const bool driverCountKept = WineGap(DriverCountKept);
    struct Case
    {
        const char* Call;
        std::function<BOOL(LPDWORD needed, LPDWORD returned)> Run;
        bool Counts;
        DWORD Error = ERROR_INVALID_LEVEL;
        DWORD Count = 0;
    };
    const Case cases[] = {
        {"EnumPrintersA, level 3",
         [](LPDWORD needed, LPDWORD returned) {
             return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, NoEnumPrinterLevel, nullptr, 0, needed, returned);
         },
         true},
        {"GetPrinterA, level 10",
         [&](LPDWORD needed, LPDWORD) { return GetPrinterA(printer.Get(), NoPrinterLevel, nullptr, 0, needed); },
         false},
        {"EnumJobsA, level 5",
         [&](LPDWORD needed, LPDWORD returned) {
             return EnumJobsA(document.Printer(), 0, 0x7FFFFFFF, NoJobLevel, nullptr, 0, needed, returned);
         },
         true, jobsStub ? LastErrorMarker : ERROR_INVALID_LEVEL},
        {"GetJobA, level 5",
         [&](LPDWORD needed, LPDWORD) {
             return GetJobA(document.Printer(), document.Job(), NoJobLevel, nullptr, 0, needed);
         },
         false},
        {"EnumPrinterDriversA, level 9",
         [](LPDWORD needed, LPDWORD returned) {
             return EnumPrinterDriversA(nullptr, nullptr, NoDriverLevel, nullptr, 0, needed, returned);
         },
         true, ERROR_INVALID_LEVEL, driverCountKept ? Unset : 0},
        {"EnumPrintProcessorsA, level 2",
         [](LPDWORD needed, LPDWORD returned) {
             return EnumPrintProcessorsA(nullptr, nullptr, NoProcessorLevel, nullptr, 0, needed, returned);
         },
         true},
    };
    for (const Case& item : cases) {
        DWORD needed = Unset, returned = Unset;
        ArmLastError();
        const BOOL result = item.Run(&needed, &returned);
        CHECK_FAILURE(item.Call, result, item.Error, item.Counts ? &returned : nullptr, item.Count);
    }
}

TEST_F(SpoolerCalls, InvalidHandlesAreRefusedByEveryCall)
{
    HANDLE closed = nullptr;
    ASSERT_TRUE(OpenPrinterA(Writable(m_printer.c_str()), &closed, nullptr)) << GetLastError();
    ASSERT_TRUE(ClosePrinter(closed));

    const DWORD jobsError = WineGap(EnumJobsStub) ? LastErrorMarker : ERROR_INVALID_HANDLE;
    const HANDLE invalid[] = {nullptr, closed, reinterpret_cast<HANDLE>(0x12345678)};
    for (HANDLE handle : invalid) {
        const std::string name = "handle " + std::to_string(reinterpret_cast<uintptr_t>(handle));
        DWORD needed = Unset, returned = Unset;
        BYTE record[sizeof(JOB_INFO_2A)] = {};
        ArmLastError();
        CHECK_FAILURE(name + ": GetPrinterA", GetPrinterA(handle, 2, record, sizeof record, &needed),
                      ERROR_INVALID_HANDLE);
        ArmLastError();
        CHECK_FAILURE(name + ": EnumJobsA",
                      EnumJobsA(handle, 0, 0x7FFFFFFF, 2, record, sizeof record, &needed, &returned), jobsError,
                      &returned);
        ArmLastError();
        CHECK_FAILURE(name + ": GetJobA", GetJobA(handle, 1, 2, record, sizeof record, &needed),
                      ERROR_INVALID_HANDLE);
        ArmLastError();
        CHECK_FAILURE(name + ": SetJobA", SetJobA(handle, 1, 0, nullptr, JOB_CONTROL_PAUSE), ERROR_INVALID_HANDLE);
        ArmLastError();
        CHECK_FAILURE(name + ": ClosePrinter", ClosePrinter(handle), ERROR_INVALID_HANDLE);
    }
}

TEST_F(SpoolerCalls, OpenPrinterFindsOnlyPrintersTheSystemHas)
{
    PrinterHolder printer;
    ArmLastError();
    CHECK_FAILURE("an unknown printer",
                  OpenPrinterA(Writable("Quillet No Such Printer"), printer.Out(), nullptr),
                  ERROR_INVALID_PRINTER_NAME);
    LINUX_ONLY(EXPECT_EQ(nullptr, printer.Get()));

    // No name is the local print server: a handle that ClosePrinter takes.
    ArmLastError();
    EXPECT_TRUE(OpenPrinterA(nullptr, printer.Out(), nullptr)) << GetLastError();
    EXPECT_NE(nullptr, printer.Get());
    // It has no printer for the printer calls to work on.
    DWORD needed = Unset;
    BYTE record[sizeof(JOB_INFO_2A)] = {};
    ArmLastError();
    CHECK_FAILURE("GetPrinterA on the server", GetPrinterA(printer.Get(), 2, record, sizeof record, &needed),
                  ERROR_INVALID_HANDLE);
    ArmLastError();
    CHECK_FAILURE("GetJobA on the server", GetJobA(printer.Get(), 1, 2, record, sizeof record, &needed),
                  ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerCalls, UnknownJobIdsAreInvalidParameters)
{
    OwnDocument document(m_printer);
    ASSERT_NE(0u, document.Job());
    const DWORD unknown = document.Job() + 1000;
    const DWORD error = WineGap("GetJobA and SetJobA fail on a job id the printer does not have without setting an "
                                "error, where Windows sets ERROR_INVALID_PARAMETER")
                            ? LastErrorMarker
                            : ERROR_INVALID_PARAMETER;
    for (DWORD level = 1; level <= 2; ++level) {
        DWORD needed = Unset;
        BYTE record[sizeof(JOB_INFO_2A)] = {};
        ArmLastError();
        CHECK_FAILURE("GetJobA, level " + std::to_string(level),
                      GetJobA(document.Printer(), unknown, level, record, sizeof record, &needed), error);
        ArmLastError();
        CHECK_FAILURE("GetJobA, no buffer, level " + std::to_string(level),
                      GetJobA(document.Printer(), unknown, level, nullptr, 0, &needed), error);
    }
    ArmLastError();
    CHECK_FAILURE("SetJobA", SetJobA(document.Printer(), unknown, 0, nullptr, JOB_CONTROL_PAUSE), error);
}

// ---------------------------------------------------------------------------
// The network: read to the end, a record at a time
// ---------------------------------------------------------------------------

// An enumeration handle closed with its holder.
class EnumerationHolder
{
public:
    ~EnumerationHolder()
    {
        if (m_handle) {
            EXPECT_EQ(DWORD(NO_ERROR), WNetCloseEnum(m_handle));
        }
    }
    HANDLE Get() const { return m_handle; }
    HANDLE* Out() { return &m_handle; }

private:
    HANDLE m_handle = nullptr;
};

TEST_F(SpoolerCalls, NetworkListsEndWithNoMoreItemsAndShortBuffersAskForMore)
{
    EnumerationHolder enumeration;
    const DWORD opened = WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, enumeration.Out());
    if (opened == ERROR_NO_NETWORK)
        GTEST_SKIP() << "no network provider";
    ASSERT_EQ(DWORD(NO_ERROR), opened);

    // A buffer too small for the first record: ERROR_MORE_DATA and the size
    // of that record, nothing read past it.
    PoisonedBuffer tiny(4);
    DWORD count = 1;
    DWORD size = 4;
    ArmLastError();
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), WNetEnumResourceA(enumeration.Get(), &count, tiny.Data(), &size));
    EXPECT_GT(size, DWORD(sizeof(NETRESOURCEA)));
    EXPECT_TRUE(tiny.UntouchedFrom(4));

    // Then one record at a time in a buffer of that size, to the end.
    DWORD read = 0;
    for (;;) {
        std::vector<char> buffer(size);
        count = 1;
        DWORD room = size;
        ArmLastError();
        const DWORD result = WNetEnumResourceA(enumeration.Get(), &count, buffer.data(), &room);
        if (result == ERROR_NO_MORE_ITEMS) {
            EXPECT_EQ(0u, count);
            break;
        }
        ASSERT_EQ(DWORD(NO_ERROR), result) << "record " << read;
        EXPECT_EQ(1u, count);
        ++read;
        ASSERT_LT(read, 100u) << "the list does not end";
        size = 16384;
    }
    EXPECT_GE(read, 1u);
    // And it stays at the end.
    count = 1;
    std::vector<char> buffer(16384);
    DWORD room = DWORD(buffer.size());
    EXPECT_EQ(DWORD(ERROR_NO_MORE_ITEMS), WNetEnumResourceA(enumeration.Get(), &count, buffer.data(), &room));
}

} // namespace
