// Helpers of the spooler and network tests: a private spooler per test (a
// fresh state directory, a fixed clock, nothing armed), holders that close
// what they hold, and readers that copy spooler records into plain values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Conformance.h"
#include "ScratchFolder.h"
#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"
#include "TestTime.h"

using Text = std::optional<std::string>;

inline Text TextOf(const char* text)
{
    return text ? Text(text) : std::nullopt;
}

inline char* Writable(const char* text)
{
    return const_cast<char*>(text);
}

// A printer handle closed with its holder.
class PrinterHolder
{
public:
    PrinterHolder() = default;
    explicit PrinterHolder(HANDLE handle) : m_handle(handle) {}
    ~PrinterHolder() { Close(); }
    PrinterHolder(const PrinterHolder&) = delete;
    PrinterHolder& operator=(const PrinterHolder&) = delete;

    HANDLE Get() const { return m_handle; }
    HANDLE* Out()
    {
        Close();
        return &m_handle;
    }
    bool IsOpen() const { return m_handle != nullptr; }
    void Close()
    {
        if (m_handle)
            ClosePrinter(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// Opens a printer with the access given (0: no defaults at all).
inline HANDLE OpenWith(const char* name, ACCESS_MASK access)
{
    HANDLE handle = nullptr;
    if (access == 0)
        return OpenPrinterA(Writable(name), &handle, nullptr) ? handle : nullptr;
    PRINTER_DEFAULTSA defaults = {Writable("RAW"), nullptr, access};
    return OpenPrinterA(Writable(name), &handle, &defaults) ? handle : nullptr;
}

// A level-2 printer record with the fields AddPrinterA needs.
inline PRINTER_INFO_2A PrinterRecord(const char* name)
{
    PRINTER_INFO_2A record = {};
    record.pPrinterName = Writable(name);
    record.pPortName = Writable("LPT1:");
    record.pDriverName = Writable("Generic / Text Only");
    record.pPrintProcessor = Writable("WinPrint");
    record.pDatatype = Writable("RAW");
    record.Priority = 1;
    return record;
}

// A job's level-2 record copied out of the spooler's buffer.
struct JobView
{
    DWORD JobId = 0;
    Text PrinterName, MachineName, UserName, Document, NotifyName, Datatype, PrintProcessor, Parameters, DriverName,
        Status;
    DWORD StatusBits = 0, Priority = 0, Position = 0, TotalPages = 0, Size = 0, Time = 0, PagesPrinted = 0;
    SYSTEMTIME Submitted = {};
};

inline JobView ViewOf(const JOB_INFO_2A& record)
{
    JobView view;
    view.JobId = record.JobId;
    view.PrinterName = TextOf(record.pPrinterName);
    view.MachineName = TextOf(record.pMachineName);
    view.UserName = TextOf(record.pUserName);
    view.Document = TextOf(record.pDocument);
    view.NotifyName = TextOf(record.pNotifyName);
    view.Datatype = TextOf(record.pDatatype);
    view.PrintProcessor = TextOf(record.pPrintProcessor);
    view.Parameters = TextOf(record.pParameters);
    view.DriverName = TextOf(record.pDriverName);
    view.Status = TextOf(record.pStatus);
    view.StatusBits = record.Status;
    view.Priority = record.Priority;
    view.Position = record.Position;
    view.TotalPages = record.TotalPages;
    view.Size = record.Size;
    view.Time = record.Time;
    view.PagesPrinted = record.PagesPrinted;
    view.Submitted = record.Submitted;
    return view;
}

// A printer's level-2 record copied out of the spooler's buffer.
struct PrinterView
{
    Text ServerName, PrinterName, ShareName, PortName, DriverName, Comment, Location, SepFile, PrintProcessor,
        Datatype, Parameters;
    DWORD Attributes = 0, Priority = 0, DefaultPriority = 0, StartTime = 0, UntilTime = 0, Status = 0, Jobs = 0,
          AveragePPM = 0;
};

inline PrinterView ViewOf(const PRINTER_INFO_2A& record)
{
    PrinterView view;
    view.ServerName = TextOf(record.pServerName);
    view.PrinterName = TextOf(record.pPrinterName);
    view.ShareName = TextOf(record.pShareName);
    view.PortName = TextOf(record.pPortName);
    view.DriverName = TextOf(record.pDriverName);
    view.Comment = TextOf(record.pComment);
    view.Location = TextOf(record.pLocation);
    view.SepFile = TextOf(record.pSepFile);
    view.PrintProcessor = TextOf(record.pPrintProcessor);
    view.Datatype = TextOf(record.pDatatype);
    view.Parameters = TextOf(record.pParameters);
    view.Attributes = record.Attributes;
    view.Priority = record.Priority;
    view.DefaultPriority = record.DefaultPriority;
    view.StartTime = record.StartTime;
    view.UntilTime = record.UntilTime;
    view.Status = record.Status;
    view.Jobs = record.cJobs;
    view.AveragePPM = record.AveragePPM;
    return view;
}

// The records an enumeration lists, as views: enumerate(buffer, size,
// needed, returned) is called as a program calls EnumPrintersA or EnumJobsA,
// first for the size, then with a buffer of that size. A failure of the
// second call is reported under the call's name and lists nothing.
template <class View, class Record, class Enumerate>
std::vector<View> EnumeratedViews(const char* call, Enumerate enumerate)
{
    DWORD needed = 0, returned = 0;
    enumerate(nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed + 1);
    std::vector<View> views;
    if (!enumerate(buffer.data(), needed, &needed, &returned)) {
        ADD_FAILURE() << call << " failed: " << GetLastError();
        return views;
    }
    auto* records = reinterpret_cast<const Record*>(buffer.data());
    for (DWORD index = 0; index < returned; ++index)
        views.push_back(ViewOf(records[index]));
    return views;
}

// The printers an enumeration lists.
inline std::vector<PrinterView> ListPrinters(DWORD flags)
{
    return EnumeratedViews<PrinterView, PRINTER_INFO_2A>(
        "EnumPrintersA", [flags](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
            return EnumPrintersA(flags, nullptr, 2, buffer, size, needed, returned);
        });
}

inline std::vector<std::string> PrinterNames(DWORD flags)
{
    std::vector<std::string> names;
    for (const PrinterView& view : ListPrinters(flags))
        names.push_back(view.PrinterName.value_or("(null)"));
    return names;
}

inline PrinterView ReadPrinter(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + 1);
    if (!GetPrinterA(printer, 2, buffer.data(), needed, &needed)) {
        ADD_FAILURE() << "GetPrinterA failed: " << GetLastError();
        return {};
    }
    return ViewOf(*reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()));
}

inline PrinterView ReadPrinter(const char* name)
{
    PrinterHolder printer(OpenWith(name, 0));
    if (!printer.IsOpen()) {
        ADD_FAILURE() << "cannot open " << name << ": " << GetLastError();
        return {};
    }
    return ReadPrinter(printer.Get());
}

// The whole queue of a printer.
inline std::vector<JobView> ListJobs(HANDLE printer)
{
    return EnumeratedViews<JobView, JOB_INFO_2A>(
        "EnumJobsA", [printer](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
            return EnumJobsA(printer, 0, 0x7FFFFFFF, 2, buffer, size, needed, returned);
        });
}

inline std::vector<JobView> ListJobs(const char* name)
{
    PrinterHolder printer(OpenWith(name, 0));
    if (!printer.IsOpen()) {
        ADD_FAILURE() << "cannot open " << name << ": " << GetLastError();
        return {};
    }
    return ListJobs(printer.Get());
}

inline std::vector<DWORD> JobIds(const char* name)
{
    std::vector<DWORD> ids;
    for (const JobView& job : ListJobs(name))
        ids.push_back(job.JobId);
    return ids;
}

// Prints bytes as one document of one page; the job id, 0 on failure.
inline DWORD PrintDocument(const char* printerName, const std::string& bytes, const char* document = "document")
{
    PrinterHolder printer(OpenWith(printerName, PRINTER_ACCESS_USE));
    if (!printer.IsOpen())
        return 0;
    DOC_INFO_1A info = {Writable(document), nullptr, Writable("RAW")};
    DWORD job = StartDocPrinterA(printer.Get(), 1, reinterpret_cast<LPBYTE>(&info));
    if (job == 0)
        return 0;
    DWORD written = 0;
    bool ok = StartPagePrinter(printer.Get()) &&
              WritePrinter(printer.Get(), const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
              written == bytes.size() && EndPagePrinter(printer.Get());
    ok = EndDocPrinter(printer.Get()) && ok;
    return ok ? job : 0;
}

// The stored bytes of a job's document; nullopt when there are none.
inline std::optional<std::string> StoredDocument(DWORD jobId)
{
    DWORD needed = 0;
    if (!PlatformSpoolerReadDocument(jobId, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::string bytes(needed, '\0');
    if (!PlatformSpoolerReadDocument(jobId, reinterpret_cast<LPBYTE>(bytes.data()), needed, &needed))
        return std::nullopt;
    return bytes;
}

// A job record for PlatformSpoolerAddJobs with the usual texts.
inline JOB_INFO_2A JobRecord(const char* document, const char* user, DWORD status = 0, DWORD size = 100)
{
    JOB_INFO_2A job = {};
    job.pMachineName = Writable("\\\\WORKSTATION");
    job.pUserName = Writable(user);
    job.pDocument = Writable(document);
    job.pNotifyName = Writable(user);
    job.pDatatype = Writable("RAW");
    job.pPrintProcessor = Writable("WinPrint");
    job.pDriverName = Writable("Generic / Text Only");
    job.Status = status;
    job.Priority = 1;
    job.TotalPages = 1;
    job.Size = size;
    return job;
}

// Each test gets its own spooler: a fresh state directory named after the
// test, a fixed clock, the user "tester", nothing armed; all undone after.
class PrivateSpooler : public testing::Test
{
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_directory = TestScratchDirectory() + "/spooler-" + info->test_suite_name() + "-" + info->name();
        std::filesystem::remove_all(m_directory);
        ASSERT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
        ASSERT_TRUE(PlatformSpoolerReset());
        SYSTEMTIME start = MakeTime(2024, 3, 1, 12, 0, 0);
        PlatformSetSystemTime(&start);
        PlatformSetUserName("tester");
    }

    void TearDown() override
    {
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSpoolerSetShortWrites(0);
        PlatformSetUserName(nullptr);
        PlatformSetNetwork(nullptr, 0);
        PlatformSpoolerSetDirectory(nullptr);
        PlatformSetSystemTime(nullptr);
    }

    // Adds local printers with the usual fields (status as given).
    void AddPrinters(std::initializer_list<const char*> names, DWORD status = 0)
    {
        std::vector<PRINTER_INFO_2A> records;
        for (const char* name : names) {
            records.push_back(PrinterRecord(name));
            records.back().Status = status;
        }
        ASSERT_TRUE(PlatformSpoolerAddPrinters(records.data(), static_cast<DWORD>(records.size())))
            << GetLastError();
    }

    // Adds jobs of the given users to a printer; their ids.
    std::vector<DWORD> AddJobs(const char* printer, std::initializer_list<const char*> users, DWORD status = 0)
    {
        std::vector<JOB_INFO_2A> records;
        for (const char* user : users)
            records.push_back(JobRecord("job", user, status));
        std::vector<DWORD> ids(records.size());
        EXPECT_TRUE(PlatformSpoolerAddJobs(printer, records.data(), static_cast<DWORD>(records.size()), ids.data()))
            << GetLastError();
        return ids;
    }

    // Makes the spooler read its state from disk again, as a new process would.
    void Reload()
    {
        ASSERT_TRUE(PlatformSpoolerSetDirectory(m_directory.c_str()));
    }

    std::string m_directory;
};
