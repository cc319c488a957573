// The fixture of the print source tests: the plug-in behind the scripted
// host, an emptied embedded spooler whose devices are held (so every job
// stays in its queue, to be read back byte for byte), a fixed clock for the
// banner, a fresh registry per test and a folder for the files to print.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DocumentCompare.h"
#include "ScratchFolder.h"
#include "PlatformControl.h"
#include "PluginFixture.h"
#include "spooler/SpoolerControl.h"
#include "StoredDocuments.h"
#include "TestTime.h"

namespace printsource {

inline const char* const MainPrinter = "Text Printer";
inline const char* const OtherPrinter = "Other Printer";

// The banner lines of a document named name, printed at PrintTestTime.
inline std::string Banner(const std::string& name)
{
    const std::string frame(48, '*');
    return frame + "\r\n* Filename:  " + name + "\r\n* Date&time: 03/14/2024 09:30:12\r\n" + frame + "\r\n\r\n";
}

using printcompare::ExpectSameBytes;
using printcompare::Printable;

// Stored option values of a printer, by value name.
using StoredOptions = std::vector<std::pair<const char*, std::string>>;

// One stored document of a queue: the job's document name and its bytes.
struct Document
{
    std::string Name;
    std::string Bytes;
};

class PrintSourceTest : public PluginTest
{
protected:
    // Whether the "Show dialog" setting is on when the plug-in starts.
    virtual bool ShowDialog() { return false; }
    // The printers the spooler holds; one printer is taken without a menu.
    virtual std::vector<std::string> Printers() { return {MainPrinter}; }

    void SetUp() override
    {
        const SYSTEMTIME now = MakeTime(2024, 3, 14, 9, 30, 12);
        PlatformSetSystemTime(&now);
        PlatformSetTimeZoneBias(0);
        PlatformSetPlatformId(VER_PLATFORM_WIN32_NT);
        ASSERT_TRUE(PlatformSetCodePages(866, 1251));

        ResetState();
        PluginTest::SetUp();
    }

    // Starts the next case of a table afresh: registry, spooler and folder
    // are emptied (the last case's host is idle by then), settings may store
    // interface settings, and a new host starts after the old one ended with
    // all its checks.
    void StartCase(const std::function<void()>& settings = {})
    {
        ResetState();
        if (settings)
            settings();
        Restart(HostOptions());
    }

    void TearDown() override
    {
        PluginTest::TearDown();
        PlatformSpoolerFailCall(nullptr, 0, 0);
        PlatformSpoolerSetShortWrites(0);
        PlatformFailNextRead(0, 0);
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_folder);
        PlatformSetRegistryFile(nullptr);
        PlatformSetCodePages(437, 1252);
        PlatformSetSystemTime(nullptr);
        PlatformSetTimeZoneBias(PLATFORM_REAL_TIME_ZONE);
    }

    // An empty registry of this test's own with "Show dialog" as the
    // fixture says, an emptied spooler whose devices are held, holding the
    // fixture's printers, and an empty folder for the files.
    void ResetState()
    {
        m_registry = TestScratchDirectory() + "/print-registry.txt";
        std::filesystem::remove(m_registry);
        ASSERT_TRUE(PlatformSetRegistryFile(m_registry.c_str()));

        ASSERT_TRUE(PlatformSpoolerReset());
        ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
        for (const std::string& name : Printers()) {
            std::string printerName = name;
            PRINTER_INFO_2A record = {};
            record.pPrinterName = &printerName[0];
            record.pPortName = const_cast<char*>("LPT1:");
            record.pDriverName = const_cast<char*>("Generic / Text Only");
            record.pPrintProcessor = const_cast<char*>("WinPrint");
            record.pDatatype = const_cast<char*>("RAW");
            ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1)) << name << ": " << GetLastError();
        }
        WriteInterfaceSetting("Show dialog", ShowDialog() ? "1" : "0");

        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = TestScratchDirectory() + "/files/" + test->test_suite_name() + "." + test->name();
        if (std::filesystem::exists(m_folder))
            std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    // ---- Settings ----

    static std::string SettingsPath() { return HostOptions().RootKey + "\\Quillet\\"; }

    static void WriteValue(const std::string& path, const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // An interface setting; the plug-in reads them when it starts.
    static void WriteInterfaceSetting(const char* name, const std::string& value)
    {
        WriteValue(SettingsPath() + "INTERFACE", name, value);
    }

    // A stored option of a printer ("Chars per line", "Copies", ...); the
    // plug-in reads them at every print.
    static void WritePrinterOption(const char* name, const std::string& value, const char* printer = MainPrinter)
    {
        WriteValue(SettingsPath() + "DEFAULT\\" + printer, name, value);
    }

    // A stored option of a printer as the registry holds it; none when it
    // is not stored.
    static std::optional<std::string> ReadPrinterOption(const char* name, const char* printer = MainPrinter)
    {
        const std::string path = SettingsPath() + "DEFAULT\\" + printer;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        char value[512] = {};
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        return std::string(value);
    }

    // ---- Files ----

    const std::string& Folder() const { return m_folder; }

    // Writes a file of the test's folder; its full name.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(file.good()) << path;
        return path;
    }

    std::string MakeFolder(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }

    // ---- The spooler ----

    // The stored documents of a printer's queue, in queue order. Every one
    // must have been ended: a job still spooling is a document left open.
    std::vector<Document> Documents(const char* printer = MainPrinter)
    {
        std::vector<Document> documents;
        std::string name = printer;
        HANDLE handle = nullptr;
        if (!OpenPrinterA(&name[0], &handle, nullptr)) {
            ADD_FAILURE() << "cannot open " << printer << ": " << GetLastError();
            return documents;
        }
        std::vector<QueuedJob> jobs;
        if (!ListQueuedJobs(handle, jobs))
            ADD_FAILURE() << "EnumJobsA failed: " << GetLastError();
        for (const QueuedJob& job : jobs) {
            EXPECT_EQ(job.Status & JOB_STATUS_SPOOLING, 0u) << "job " << job.JobId << " is still open";
            std::string bytes;
            if (!ReadStoredDocument(job.JobId, bytes))
                ADD_FAILURE() << "no document for job " << job.JobId << ": " << GetLastError();
            documents.push_back({job.Document, bytes});
        }
        ClosePrinter(handle);
        return documents;
    }

    // Compares a queue with the expected documents, name and bytes.
    void ExpectDocuments(const std::vector<Document>& expected, const char* printer = MainPrinter)
    {
        const std::vector<Document> actual = Documents(printer);
        ASSERT_EQ(actual.size(), expected.size()) << "documents in the queue of " << printer;
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].Name, expected[i].Name) << "document " << i;
            ExpectSameBytes(actual[i].Bytes, expected[i].Bytes, "document " + std::to_string(i));
        }
    }

    // Every queue of the fixture's printers is empty.
    void ExpectNothingPrinted()
    {
        for (const std::string& printer : Printers())
            ExpectDocuments({}, printer.c_str());
    }

    // ---- Panels ----

    // Opens the plug-in on the right panel, enters the printer's job list
    // there (unless printer is empty: the printer list stays) and makes the
    // left, a file panel, the active one.
    void OpenPrinterBeside(const std::string& printer)
    {
        ScriptedHost& host = Host();
        host.SwitchPanels();
        ASSERT_NE(host.OpenPlugin(0), INVALID_HANDLE_VALUE);
        if (!printer.empty()) {
            PanelModel& panel = host.ActivePanel();
            const int32_t index = panel.IndexOf(printer);
            ASSERT_GE(index, 0) << "no printer " << printer;
            panel.SetCurrent(index);
            ASSERT_EQ(host.PressKey(HostKey::Enter), 1);
        }
        host.SwitchPanels();
        host.ClearRecords();
    }

    // The names the plug-in's panel beside shows.
    std::vector<std::string> PluginPanelNames()
    {
        std::vector<std::string> names;
        PanelModel& panel = Host().PassivePanel();
        for (int32_t i = 0; i < panel.ItemCount(); ++i)
            names.push_back(panel.ItemName(i));
        return names;
    }

    // ---- What the plug-in showed ----

    // The error reports shown (warnings with one button): their titles.
    std::vector<std::string> ReportTitles() const
    {
        std::vector<std::string> titles;
        for (const MessageBoxRecord& box : Host().MessageBoxes())
            if (!box.IsNotice())
                titles.push_back(box.Title());
        return titles;
    }

    // The file each report shown names: the line of its box before the
    // button, after the error's lines; empty for a box of two lines or fewer.
    std::vector<std::string> ReportedFileNames() const
    {
        std::vector<std::string> names;
        for (const MessageBoxRecord& box : Host().MessageBoxes())
            if (!box.IsNotice())
                names.push_back(box.Lines.size() > 4 ? box.Lines[box.Lines.size() - 2] : std::string());
        return names;
    }

    // The error codes the Win32 error reports shown name ("... Code: N."),
    // in the order shown.
    std::vector<DWORD> ReportedCodes() const
    {
        std::vector<DWORD> codes;
        const std::string mark = "Code: ";
        for (const MessageBoxRecord& box : Host().MessageBoxes()) {
            if (box.IsNotice())
                continue;
            for (const std::string& line : box.Lines) {
                const size_t at = line.find(mark);
                if (at != std::string::npos) {
                    codes.push_back(static_cast<DWORD>(std::strtoul(line.c_str() + at + mark.size(), nullptr, 10)));
                    break;
                }
            }
        }
        return codes;
    }

    // The notices shown while printing: their lines after the title.
    std::vector<std::vector<std::string>> Notices() const
    {
        std::vector<std::vector<std::string>> notices;
        for (const MessageBoxRecord& box : Host().MessageBoxes())
            if (box.IsNotice())
                notices.push_back(box.Lines);
        return notices;
    }

    // The title of the exception report of an entry point (for the
    // failures of the private heap that the sweeps arm).
    std::string ExceptionIn(const std::string& entryPoint) const { return "SystemError in " + entryPoint; }

    // The title of the Win32 error report of an operation.
    std::string Failed(const std::string& operation) const { return operation + " failed"; }

    ScriptedHost& Host() const { return const_cast<PrintSourceTest*>(this)->PluginTest::Host(); }

private:
    std::string m_registry;
    std::string m_folder;
};

// A print source's fixture with the "Show dialog" setting on.
template <typename Fixture>
class WithDialog : public Fixture
{
protected:
    bool ShowDialog() override { return true; }
};

// A print source's fixture whose spooler holds two printers, so that a
// print asks which one to take.
template <typename Fixture>
class WithTwoPrinters : public Fixture
{
protected:
    std::vector<std::string> Printers() override { return {MainPrinter, OtherPrinter}; }
};

} // namespace printsource
