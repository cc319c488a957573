// The fixture of the panel tests: a fresh plug-in behind the scripted host,
// an empty embedded spooler on a fixed clock, and helpers to fill the
// spooler and walk the panel. The shared leak checks (printer handles,
// files, keys, blocks) and the host's (screens, plug-in blocks) end each
// test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LanguageMessages.h"
#include "ScratchFolder.h"
#include "MessageText.h"
#include "PlatformControl.h"
#include "PluginFixture.h"
#include "spooler/SpoolerControl.h"
#include "TestTime.h"

// The user the spooler records for new jobs and checks ownership against.
inline const char* const TestUser = "tester";

// A printer as a test describes it; fields left empty stay null.
struct PrinterSpec
{
    std::string Name;
    std::string Driver = "Generic / Text Only";
    DWORD Status = 0;
    std::optional<std::string> Comment = std::nullopt;
    std::optional<std::string> Location = std::nullopt;
};

// A job as a test describes it.
struct JobSpec
{
    std::string Document;
    std::string User = TestUser;
    DWORD Status = 0;
    DWORD Size = 100;
    std::optional<std::string> StatusText = std::nullopt;
    DWORD Position = 0;                    // 0: at the end
    DWORD TotalPages = 0;
    DWORD PagesPrinted = 0;
    DWORD Time = 0;                        // milliseconds: printing, or from submission to the end
};

// Switches the console and Windows code pages for one test and puts the
// pair in force before back at its end.
class CodePageScope
{
public:
    CodePageScope(UINT oemCodePage, UINT ansiCodePage) : m_oem(GetOEMCP()), m_ansi(GetACP())
    {
        EXPECT_TRUE(PlatformSetCodePages(oemCodePage, ansiCodePage));
    }
    ~CodePageScope() { PlatformSetCodePages(m_oem, m_ansi); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    UINT m_oem;
    UINT m_ansi;
};

// The UTC time the platform clock stands at in every panel test.
inline SYSTEMTIME PanelTestTime()
{
    return MakeTime(2024, 3, 14, 9, 30, 12);
}

class PanelTest : public PluginTest
{
protected:
    void SetUp() override
    {
        const SYSTEMTIME now = PanelTestTime();
        PlatformSetSystemTime(&now);
        PlatformSetPlatformId(VER_PLATFORM_WIN32_NT);
        PlatformSetUserName(TestUser);
        ASSERT_TRUE(PlatformSpoolerReset());
        ClearInterfaceSettings();
        PluginTest::SetUp();
    }

    void TearDown() override
    {
        PluginTest::TearDown();
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSetPlatformId(VER_PLATFORM_WIN32_NT);
        PlatformSetSystemTime(nullptr);
    }

    // The registry key of the interface settings under the host's root key.
    static std::string InterfaceKeyPath() { return HostOptions().RootKey + "\\Quillet\\INTERFACE"; }

    static void ClearInterfaceSettings() { RegDeleteKeyA(HKEY_CURRENT_USER, InterfaceKeyPath().c_str()); }

    // The registry key of one printer's settings under the host's root key.
    static std::string PrinterKeyPath(const std::string& printer)
    {
        return HostOptions().RootKey + "\\Quillet\\DEFAULT\\" + printer;
    }

    static void ClearPrinterSettings(const std::string& printer)
    {
        RegDeleteKeyA(HKEY_CURRENT_USER, PrinterKeyPath(printer).c_str());
    }

    // A value of a printer's settings as stored; nullopt when there is none.
    static std::optional<std::string> StoredPrinterSetting(const std::string& printer, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, PrinterKeyPath(printer).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        char text[256] = {};
        DWORD size = sizeof text - 1;
        const LSTATUS status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        return std::string(text, size);
    }

    // Stores one interface setting; the plug-in reads it at its start.
    static void WriteInterfaceSetting(const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, InterfaceKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }

    // Removes a printer from the spooler behind the plug-in's back.
    static void RemovePrinter(const std::string& name)
    {
        std::string printerName = name;
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA administer = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA(&printerName[0], &printer, &administer)) << name;
        // A printer with jobs would stay until its queue has printed.
        EXPECT_TRUE(SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_PURGE));
        EXPECT_TRUE(DeletePrinter(printer));
        ClosePrinter(printer);
        ASSERT_FALSE(PrinterState(name)) << name << " is still there";
    }

    // Sets a printer's whole status word, as a port monitor would.
    static void SetPrinterStatus(const std::string& name, DWORD status)
    {
        std::string printerName = name;
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA administer = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA(&printerName[0], &printer, &administer)) << name;
        EXPECT_TRUE(SetPrinterA(printer, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
        ClosePrinter(printer);
    }

    static void AddPrinter(const PrinterSpec& spec)
    {
        std::string name = spec.Name, driver = spec.Driver;
        std::string comment = spec.Comment.value_or(""), location = spec.Location.value_or("");
        PRINTER_INFO_2A record = {};
        record.pPrinterName = &name[0];
        record.pDriverName = spec.Driver.empty() ? nullptr : &driver[0];
        record.pComment = spec.Comment ? &comment[0] : nullptr;
        record.pLocation = spec.Location ? &location[0] : nullptr;
        record.Status = spec.Status;
        ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1)) << spec.Name << ": error " << GetLastError();
    }

    static void AddPrinters(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            AddPrinter({name});
    }

    // Adds the jobs in order; their ids.
    static std::vector<DWORD> AddJobs(const std::string& printer, const std::vector<JobSpec>& specs)
    {
        std::vector<DWORD> ids;
        for (const JobSpec& spec : specs) {
            std::string document = spec.Document, user = spec.User, status = spec.StatusText.value_or("");
            JOB_INFO_2A record = {};
            record.pDocument = &document[0];
            record.pUserName = &user[0];
            record.pStatus = spec.StatusText ? &status[0] : nullptr;
            record.Status = spec.Status;
            record.Size = spec.Size;
            record.Position = spec.Position;
            record.TotalPages = spec.TotalPages;
            record.PagesPrinted = spec.PagesPrinted;
            record.Time = spec.Time;
            record.Priority = 1;   // the lowest, as a printer without a default priority gives
            DWORD id = 0;
            EXPECT_TRUE(PlatformSpoolerAddJobs(printer.c_str(), &record, 1, &id))
                << spec.Document << ": error " << GetLastError();
            ids.push_back(id);
        }
        return ids;
    }

    // Opens the panel from the disks menu: the printer list.
    void OpenPanel()
    {
        ASSERT_NE(Host().OpenPlugin(0), INVALID_HANDLE_VALUE);
    }

    PanelModel& Panel() { return Host().ActivePanel(); }

    // The names the panel shows, ".." included.
    std::vector<std::string> ItemNames()
    {
        std::vector<std::string> names;
        for (int32_t index = 0; index < Panel().ItemCount(); ++index)
            names.push_back(Panel().ItemName(index));
        return names;
    }

    // The names in the plug-in's own order: the host's sort turned off.
    std::vector<std::string> UnsortedNames()
    {
        const int32_t mode = Panel().SortMode();
        Panel().SetSortMode(0);
        Host().RefreshPanel();
        std::vector<std::string> names = ItemNames();
        Panel().SetSortMode(mode);
        Host().RefreshPanel();
        return names;
    }

    // The index of the item of that name; -1 when the panel has none.
    int32_t IndexOf(const std::string& name)
    {
        for (int32_t index = 0; index < Panel().ItemCount(); ++index)
            if (Panel().ItemName(index) == name)
                return index;
        return -1;
    }

    const PanelItem& ItemNamed(const std::string& name)
    {
        const int32_t index = IndexOf(name);
        EXPECT_GE(index, 0) << "no item " << name;
        return Panel().Item(index < 0 ? 0 : index);
    }

    // Moves the cursor to the printer and presses Enter.
    void EnterPrinter(const std::string& name)
    {
        const int32_t index = IndexOf(name);
        ASSERT_GT(index, 0) << "no printer " << name;
        Panel().SetCurrent(index);
        ASSERT_EQ(Host().PressKey(HostKey::Enter), 1);
    }

    // ReadPrinterRecord - what read takes from the spooler's level-2 record
    // of one printer; the texts the record points to last only as long as
    // read runs. nullopt when the spooler has no such printer.
    template <typename Read>
    static auto ReadPrinterRecord(const std::string& name, Read read)
        -> std::optional<decltype(read(std::declval<const PRINTER_INFO_2A&>()))>
    {
        std::string printerName = name;
        HANDLE printer = nullptr;
        if (!OpenPrinterA(&printerName[0], &printer, nullptr))
            return std::nullopt;
        std::vector<BYTE> buffer(65536);
        DWORD needed = 0;
        std::optional<decltype(read(std::declval<const PRINTER_INFO_2A&>()))> value;
        if (GetPrinterA(printer, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
            value = read(*reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()));
        ClosePrinter(printer);
        return value;
    }

    // The spooler's record of one printer, for its numbers (status, job
    // count): its texts lived in a buffer that is gone, so their pointers
    // come back null. nullopt when it has no such printer.
    static std::optional<PRINTER_INFO_2A> PrinterState(const std::string& name)
    {
        return ReadPrinterRecord(name, [](const PRINTER_INFO_2A& record) {
            PRINTER_INFO_2A numbers = record;
            numbers.pServerName = numbers.pPrinterName = numbers.pShareName = numbers.pPortName = nullptr;
            numbers.pDriverName = numbers.pComment = numbers.pLocation = numbers.pSepFile = nullptr;
            numbers.pPrintProcessor = numbers.pDatatype = numbers.pParameters = nullptr;
            numbers.pDevMode = nullptr;
            numbers.pSecurityDescriptor = nullptr;
            return numbers;
        });
    }

    // The spooler's queue of one printer: id and status of each job.
    struct QueuedJob
    {
        DWORD Id;
        DWORD Status;
        std::string Document;
        DWORD PagesPrinted;
        DWORD Priority;
    };
    static std::vector<QueuedJob> Queue(const std::string& name)
    {
        std::vector<QueuedJob> jobs;
        std::string printerName = name;
        HANDLE printer = nullptr;
        if (!OpenPrinterA(&printerName[0], &printer, nullptr))
            return jobs;
        DWORD needed = 0, returned = 0;
        EnumJobsA(printer, 0, 1000, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed + 1);
        if (EnumJobsA(printer, 0, 1000, 2, buffer.data(), needed, &needed, &returned)) {
            const auto* records = reinterpret_cast<const JOB_INFO_2A*>(buffer.data());
            for (DWORD index = 0; index < returned; ++index)
                jobs.push_back({records[index].JobId, records[index].Status,
                                records[index].pDocument ? records[index].pDocument : "",
                                records[index].PagesPrinted, records[index].Priority});
        }
        ClosePrinter(printer);
        return jobs;
    }

    // The titles of the boxes shown so far.
    std::vector<std::string> BoxTitles()
    {
        std::vector<std::string> titles;
        for (const MessageBoxRecord& box : Host().MessageBoxes())
            titles.push_back(box.Title());
        return titles;
    }

    // A message of one "%s" with the text put in its place.
    std::string MessageWithText(Msg message, const std::string& text)
    {
        std::string format = TextOf(Host(), message);
        const size_t at = format.find("%s");
        EXPECT_NE(at, std::string::npos) << format;
        return at == std::string::npos ? format : format.replace(at, 2, text);
    }

    // The Win32 report title for an operation, as message 13 makes it.
    std::string ReportTitle(const std::string& operation) { return MessageWithText(Msg::Win32ErrorTitle, operation); }

    // The panel commands one export sent itself since the records were
    // cleared (not those of the calls the host made meanwhile), as numbers:
    // "5@0,0" is a redraw with a position.
    std::vector<std::string> PanelCommandsOf(const std::string& exportName)
    {
        std::vector<std::string> commands;
        for (const PanelCommandRecord& record : Host().PanelCommands()) {
            if (record.Caller != exportName)
                continue;
            std::string text = std::to_string(record.Command);
            if (record.HasPosition)
                text += "@" + std::to_string(record.Current) + "," + std::to_string(record.Top);
            commands.push_back(text);
        }
        return commands;
    }
};
