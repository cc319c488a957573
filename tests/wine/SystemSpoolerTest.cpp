// The plug-in over the spooler of the system it runs on, the same cases for
// both builds: Quillet.so over our Linux layer's embedded spooler, and
// Quillet.dll run as a Windows program under Wine, whose winspool prints to
// a private CUPS server (tests/wine/RunUnderWine.sh starts it, with raw
// queues whose jobs land in files). Nothing here uses a hook of the
// embedded spooler once the printers are made: the plug-in lists, enters,
// pauses and prints through the exports, as Orvel would drive it.
//
// Every document printed is kept: the Linux build writes it to
// QUILLET_REFERENCE_DIR (when set), the Windows build compares what its
// CUPS queue received with that file, byte for byte (the calibration
// page's date line apart, printed at another time). What Wine 8 does not
// implement is a known gap: the case checks what Wine does instead and says
// so in the output ("[ KNOWN GAP ]"), never skipping in silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/Conformance.h"
#include "ScratchFolder.h"
#include "PluginLibrary.h"
#include "ScriptedHost.h"
#include "StoredDocuments.h"
#include "Win32.h"

#ifndef _WIN32
#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"
#endif

namespace {

// The queues RunUnderWine.sh makes in CUPS, and the Linux fixture in the
// embedded spooler: two idle ones and one paused with two jobs waiting.
const char* const TextPrinter = "Text_Printer";
const char* const OtherPrinter = "Other_Printer";
const char* const PausedPrinter = "Paused_Printer";
const char* const Connection = "\\\\PRINTSERVER\\Plotter";
constexpr int WaitingJobs = 2;

#ifdef _WIN32
// How long a document may take from EndDocPrinter to the CUPS queue's file.
constexpr auto ArrivalTimeout = std::chrono::seconds(30);
#endif

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The printers of the system, local ones, in the spooler's order (the
// order of the plug-in's printer menu).
std::vector<std::string> LocalPrinters()
{
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    std::vector<std::string> names;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
        return names;
    const PRINTER_INFO_2A* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        names.push_back(printers[i].pPrinterName ? printers[i].pPrinterName : "");
    return names;
}

// What the printer received of its newest document: on Linux the embedded
// spooler's stored document, under Wine the newest file of the CUPS queue's
// raw listener (QUILLET_CUPS_JOBS names the folder that holds a
// "jobs-QUEUE" folder per queue), once complete.
class PrinterOutput
{
public:
    explicit PrinterOutput(const char* printer) : m_printer(printer), m_before(Count()) { }

    // The document printed since construction; false when none came.
    bool Received(std::string& bytes) const
    {
#ifdef _WIN32
        const auto deadline = std::chrono::steady_clock::now() + ArrivalTimeout;
        const std::string path = Folder() + "\\job-" + std::to_string(m_before + 1) + ".prn";
        std::string last;
        bool seen = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (FileExists(path)) {
                // Written in one go after the job's connection closed: two
                // equal reads a moment apart are the whole job.
                const std::string now = ReadFileBytes(path);
                if (seen && now == last) {
                    bytes = now;
                    return true;
                }
                last = now;
                seen = true;
            }
            Sleep(200);
        }
        return false;
#else
        std::string name = m_printer;
        HANDLE handle = nullptr;
        if (!OpenPrinterA(&name[0], &handle, nullptr))
            return false;
        std::vector<QueuedJob> jobs;
        const bool listed = ListQueuedJobs(handle, jobs);
        ClosePrinter(handle);
        if (!listed || static_cast<int>(jobs.size()) != m_before + 1)
            return false;
        return ReadStoredDocument(jobs.back().JobId, bytes);
#endif
    }

private:
#ifdef _WIN32
    std::string Folder() const { return Environment("QUILLET_CUPS_JOBS") + "\\jobs-" + m_printer; }
#endif

    // Documents the printer holds now.
    int Count() const
    {
#ifdef _WIN32
        int count = 0;
        while (FileExists(Folder() + "\\job-" + std::to_string(count + 1) + ".prn"))
            ++count;
        return count;
#else
        std::string name = m_printer;
        HANDLE handle = nullptr;
        if (!OpenPrinterA(&name[0], &handle, nullptr))
            return 0;
        std::vector<QueuedJob> jobs;
        ListQueuedJobs(handle, jobs);
        ClosePrinter(handle);
        return static_cast<int>(jobs.size());
#endif
    }

    std::string m_printer;
    int m_before;
};

class SystemSpoolerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = TestScratchDirectory() + "/system-spooler";
        std::filesystem::create_directories(m_folder);
#ifndef _WIN32
        ASSERT_TRUE(PlatformSetRegistryFile((m_folder + "/registry.txt").c_str()));
        ASSERT_TRUE(PlatformSpoolerSetDirectory((m_folder + "/spooler").c_str()));
        ASSERT_TRUE(PlatformSpoolerReset());
        // Held devices keep every job in its queue, to be read back.
        ASSERT_TRUE(PlatformSpoolerHoldDevices(TRUE));
        for (const char* name : {OtherPrinter, PausedPrinter, TextPrinter, Connection}) {
            PRINTER_INFO_2A record = {};
            record.pPrinterName = const_cast<char*>(name);
            record.pPortName = const_cast<char*>("LPT1:");
            record.pDriverName = const_cast<char*>("Generic / Text Only");
            record.pPrintProcessor = const_cast<char*>("WinPrint");
            record.pDatatype = const_cast<char*>("RAW");
            record.Status = name == PausedPrinter ? PRINTER_STATUS_PAUSED : 0;
            ASSERT_TRUE(PlatformSpoolerAddPrinters(&record, 1)) << name << ": " << GetLastError();
        }
        std::vector<JOB_INFO_2A> jobs(WaitingJobs);
        for (JOB_INFO_2A& job : jobs)
            job.pDocument = const_cast<char*>("waiting");
        ASSERT_TRUE(PlatformSpoolerAddJobs(PausedPrinter, jobs.data(), WaitingJobs, nullptr));
#endif
        // No print options dialog: the stored options print.
        WriteSetting("INTERFACE", "Show dialog", "0");
        m_host.emplace();
    }

    void TearDown() override
    {
        m_host.reset();
#ifndef _WIN32
        PlatformSpoolerSetDirectory(nullptr);
        PlatformSetRegistryFile(nullptr);
#endif
    }

    ScriptedHost& Host() { return *m_host; }
    const std::string& Folder() const { return m_folder; }

    static void WriteSetting(const std::string& key, const char* name, const char* value)
    {
        const std::string path = HostOptions().RootKey + "\\Quillet\\" + key;
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
        RegCloseKey(handle);
    }

    // Says what the implementation under test lacks, in the output and in
    // the result file, for a case that then checks what it does instead.
    static void KnownGap(const std::string& what) { ReportKnownGap("Wine 8", what); }

    // The printer panel's items: name and description.
    std::vector<std::pair<std::string, std::string>> PanelItems()
    {
        std::vector<std::pair<std::string, std::string>> items;
        PanelModel& panel = Host().ActivePanel();
        for (int32_t i = 0; i < panel.ItemCount(); ++i)
        {
            const char* description = panel.Item(i).Description;
            items.emplace_back(panel.ItemName(i), description ? description : "");
        }
        return items;
    }

    // Puts the cursor on the item of that name; false when there is none.
    bool GoTo(const std::string& name)
    {
        PanelModel& panel = Host().ActivePanel();
        const int32_t index = panel.IndexOf(name);
        if (index >= 0)
            panel.SetCurrent(index);
        return index >= 0;
    }

    std::vector<std::string> ReportTitles() const
    {
        std::vector<std::string> titles;
        for (const MessageBoxRecord& box : m_host->MessageBoxes())
            if (!box.IsNotice())
                titles.push_back(box.Title());
        return titles;
    }

private:
    std::string m_folder;
    std::optional<ScriptedHost> m_host;
};

// --- The library --------------------------------------------------------------

TEST_F(SystemSpoolerTest, TheLibraryExportsTheThirteenEntryPointsByTheirNames)
{
    const std::vector<std::string> expected = {"ClosePlugin", "Compare",          "Configure",     "FreeFindData",
                                               "GetFindData", "GetOpenPluginInfo", "GetPluginInfo", "OpenPlugin",
                                               "ProcessEvent", "ProcessKey",      "PutFiles",      "SetDirectory",
                                               "SetStartupInfo"};
    const std::string path = HostCore::DefaultPluginPath();
    EXPECT_NO_THROW(PluginLibrary library(path)) << path;
#ifdef _WIN32
    // The export table as the loader reads it, shown in the output.
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_EXPORT_DIRECTORY* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const DWORD* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const WORD* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const DWORD* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    std::printf("export table of %s (%s): %lu functions, %lu names\n",
                reinterpret_cast<const char*>(base + exports->Name), path.c_str(),
                static_cast<unsigned long>(exports->NumberOfFunctions),
                static_cast<unsigned long>(exports->NumberOfNames));
    std::printf("  ordinal  RVA       name\n");
    std::vector<std::string> found;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const char* name = reinterpret_cast<const char*>(base + names[i]);
        std::printf("  %7u  %08lx  %s\n", static_cast<unsigned>(exports->Base + ordinals[i]),
                    static_cast<unsigned long>(functions[ordinals[i]]), name);
        found.push_back(name);
    }
    FreeLibrary(module);
    EXPECT_EQ(found, expected) << "names in the table's (sorted) order, undecorated, nothing more";
#else
    // The shared object: each name resolves (PluginLibrary looked them up).
    for (const std::string& name : expected)
        std::printf("  %s\n", name.c_str());
#endif
}

// --- Listing ------------------------------------------------------------------

TEST_F(SystemSpoolerTest, ThePrinterPanelShowsTheSystemsPrinters)
{
    ASSERT_NE(Host().OpenPlugin(0), INVALID_HANDLE_VALUE);
    const auto items = PanelItems();
    auto description = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& [item, text] : items)
            if (item == name)
                return text;
        return std::nullopt;
    };
    for (const char* name : {TextPrinter, OtherPrinter, PausedPrinter})
        EXPECT_TRUE(description(name).has_value()) << name << " is not listed";
    const std::string ready = description(TextPrinter).value_or("");
    EXPECT_FALSE(ready.empty());

    if (RunningUnderWine()) {
        KnownGap("GetPrinterA reports status 0 and no jobs for a paused CUPS queue with jobs waiting: "
                 "the paused printer shows as ready");
        EXPECT_EQ(description(PausedPrinter).value_or(""), ready);
        KnownGap("EnumPrintersA with PRINTER_ENUM_CONNECTIONS lists nothing: no printer connection is shown");
        EXPECT_FALSE(description(Connection).has_value());
    } else {
        EXPECT_NE(description(PausedPrinter).value_or(ready), ready) << "the paused printer shows its state";
        EXPECT_TRUE(description(Connection).has_value()) << "the connection is listed";
    }
    EXPECT_TRUE(ReportTitles().empty());
}

TEST_F(SystemSpoolerTest, EnteringAPrinterListsItsQueue)
{
    ASSERT_NE(Host().OpenPlugin(0), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GoTo(PausedPrinter));
    Host().PressKey(HostKey::Enter);
    std::vector<std::string> jobs;
    for (const auto& [name, description] : PanelItems())
        if (name != "..")
            jobs.push_back(name);
    if (RunningUnderWine()) {
        KnownGap("EnumJobsA is a stub that fails with error 0: the queue shows no jobs");
        EXPECT_TRUE(jobs.empty());
    } else {
        EXPECT_EQ(static_cast<int>(jobs.size()), WaitingJobs);
    }

    // A job command, as F6 on a job sends it, on a job of this test's own.
    std::string name = PausedPrinter;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(&name[0], &printer, nullptr)) << GetLastError();
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<char*>("held");
    info.pDatatype = const_cast<char*>("RAW");
    const DWORD job = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u) << GetLastError();
    EXPECT_TRUE(SetJobA(printer, job, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    if (RunningUnderWine()) {
        KnownGap("SetJobA succeeds without effect: the job is not held");
    } else {
        DWORD needed = 0;
        GetJobA(printer, job, 2, nullptr, 0, &needed);
        std::vector<BYTE> record(needed + 1);
        ASSERT_TRUE(GetJobA(printer, job, 2, record.data(), needed, &needed)) << GetLastError();
        EXPECT_NE(reinterpret_cast<const JOB_INFO_2A*>(record.data())->Status & JOB_STATUS_PAUSED, 0u);
    }
    EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
    ClosePrinter(printer);
}

// Alt+Shift+F4 in a queue: only the jobs of the user the plug-in runs as
// (GetUserNameA, the owner the spooler records), the title saying so, the
// choice stored in the printer's key, on both builds alike.
TEST_F(SystemSpoolerTest, OnlyMyJobsFromThePanel)
{
    ASSERT_NE(Host().OpenPlugin(0), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GoTo(PausedPrinter));
    Host().PressKey(HostKey::Enter);
    EXPECT_EQ(Host().ActivePanel().Info.KeyBar[5][3], Host().Text(Msg::MyJobsKeyLabel));

    // A job of this test's own beside the two waiting ones, which have no
    // owner.
    std::string name = PausedPrinter;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(&name[0], &printer, nullptr)) << GetLastError();
    DOC_INFO_1A info = {};
    info.pDocName = const_cast<char*>("mine");
    info.pDatatype = const_cast<char*>("RAW");
    ASSERT_NE(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info)), 0u) << GetLastError();

    EXPECT_EQ(Host().PressKey(HostKey::F4, HostKey::Alt | HostKey::Shift), 1);
    const PanelInfoRecord& shown = Host().ActivePanel().Info;
    std::string title = Host().Text(Msg::MyJobsTitle);
    title.replace(title.find("%s"), 2, PausedPrinter);
    EXPECT_EQ(shown.PanelTitle, title);
    EXPECT_EQ(shown.CurDir, PausedPrinter);
    std::vector<std::string> jobs;
    for (const auto& [item, description] : PanelItems())
        if (item != "..")
            jobs.push_back(item);
    if (RunningUnderWine()) {
        KnownGap("EnumJobsA is a stub that fails with error 0: no job of the user's is shown either");
        EXPECT_TRUE(jobs.empty());
    } else {
        EXPECT_EQ(jobs, std::vector<std::string>{"mine"});
    }
    EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
    ClosePrinter(printer);

    const std::string path = HostOptions().RootKey + "\\Quillet\\DEFAULT\\" + PausedPrinter;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << path;
    char value[16] = {};
    DWORD size = sizeof value - 1;
    EXPECT_EQ(RegQueryValueExA(key, "My jobs only", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Windows' ANSI read may add the zero that the plug-in does not write.
    EXPECT_STREQ(value, "1");

    // Off again, so that the next run starts from the whole queue.
    EXPECT_EQ(Host().PressKey(HostKey::F4, HostKey::Alt | HostKey::Shift), 1);
    EXPECT_EQ(Host().ActivePanel().Info.PanelTitle, PausedPrinter);
    EXPECT_TRUE(ReportTitles().empty());
}

TEST_F(SystemSpoolerTest, PausingAPrinterFromThePanel)
{
    ASSERT_NE(Host().OpenPlugin(0), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GoTo(OtherPrinter));
    Host().PressKey(HostKey::F6);
    std::string name = OtherPrinter;
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(&name[0], &printer, nullptr));
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + 1);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed)) << GetLastError();
    const DWORD status = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())->Status;
    if (RunningUnderWine()) {
        KnownGap("SetPrinterA at level 0 fails with 124 (ERROR_INVALID_LEVEL): pausing is reported as failed");
        EXPECT_EQ(ReportTitles(), (std::vector<std::string>{"PrinterCommand failed"}));
        EXPECT_EQ(status & PRINTER_STATUS_PAUSED, 0u);
    } else {
        EXPECT_TRUE(ReportTitles().empty());
        EXPECT_NE(status & PRINTER_STATUS_PAUSED, 0u);
        // The other cases find it idle again.
        SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_RESUME);
    }
    ClosePrinter(printer);
}

// --- Printing -----------------------------------------------------------------

// How a case prints its input.
enum class Source
{
    Files,        // copied onto the printer panel (PutFiles)
    CommandLine,  // "prn:FILE"
    Editor,       // the editor's text (its lines as the input's lines)
    ViewerText,   // the viewer's file as text
    ViewerHex,    // the viewer's file as a hex dump
    Calibration,  // the printer's calibration page (Alt+Shift+F3 on it); no input
};

struct PrintCase
{
    const char* Name;     // also the reference file's name
    Source From;
    std::string Input;
    std::vector<std::pair<const char*, const char*>> Options;   // stored printer options
};

// The calibration page with its date line (the third) blanked: the two
// builds print it at different times, and in the locale each one has.
std::string WithoutDateLine(const std::string& page)
{
    const size_t npos = std::string::npos;
    const size_t first = page.find("\r\n");
    const size_t second = first == npos ? npos : page.find("\r\n", first + 2);
    const size_t third = second == npos ? npos : page.find("\r\n", second + 2);
    if (third == npos)
        return page;
    return page.substr(0, second + 2) + "(date)" + page.substr(third);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST_F(SystemSpoolerTest, DocumentsArriveByteForByteAsTheLinuxBuildPrintsThem)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + (i % 3 == 0 ? "\twith a tab" : "") +
                std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)) +
                (i % 5 == 0 ? "\r\n" : "\n");
    std::string binary;
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>((i * 37 + i / 7) & 0xFF);
    const PrintCase cases[] = {
        {"files-text", Source::Files, text, {{"Chars per line", "60"}, {"Lines per page", "50"}}},
        {"files-prologue-epilogue", Source::Files, "short\n\ttabbed\n",
         {{"Print before", "1"}, {"Print before data", "%1B@"}, {"Print after", "1"}, {"Print after data", "%0C<end>"}}},
        {"command-line", Source::CommandLine, text, {}},
        {"editor", Source::Editor, text, {{"Chars per line", "70"}}},
        {"viewer-text", Source::ViewerText, text, {}},
        {"viewer-hex", Source::ViewerHex, binary, {}},
        {"calibration-page", Source::Calibration, "",
         {{"Chars per line", "80"}, {"Lines per page", "66"}, {"Print after", "1"}, {"Print after data", "%1B@"}}},
        // Converted by the system's CharToOemBuffA: its best fits, and the
        // cells that would become control codes drawn as '.'.
        {"calibration-page-1252-to-437", Source::Calibration, "",
         {{"Chars per line", "80"}, {"Lines per page", "66"}, {"Convert data", "1"},
          {"Source table", ".windows (ANSI)"}, {"Printer table", ".dos/default (OEM)"}}},
    };
    const std::string references = Environment("QUILLET_REFERENCE_DIR");
    const std::vector<std::string> printers = LocalPrinters();
    int32_t menuIndex = -1;
    for (size_t i = 0; i < printers.size(); ++i)
        if (printers[i] == TextPrinter)
            menuIndex = static_cast<int32_t>(i);
    ASSERT_GE(menuIndex, 0) << "no " << TextPrinter;

    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        for (const auto& [name, value] : c.Options)
            WriteSetting(std::string("DEFAULT\\") + TextPrinter, name, value);
        const std::string path = Folder() + "/" + c.Name + ".txt";
        WriteFileBytes(path, c.Input);

        PrinterOutput output(TextPrinter);
        ScriptedHost& host = Host();
        host.AnswerMenu(menuIndex);   // the printer menu, where one asks
        switch (c.From) {
        case Source::Files: {
            ASSERT_NE(host.OpenPlugin(0), INVALID_HANDLE_VALUE);
            host.SwitchPanels();
            host.ActivePanel().SetItems({PanelModel::FileItem(path)});
            host.ActivePanel().Select(0);
            EXPECT_EQ(host.CopyToPluginPanel(), 1);
            break;
        }
        case Source::CommandLine:
            host.RunCommandLine("prn:" + path);
            break;
        case Source::Editor:
            host.Editor().Open = true;
            host.Editor().FileName = path;
            host.Editor().Lines = SplitLines(c.Input);
            host.Editor().State.TotalLines = static_cast<int32_t>(host.Editor().Lines.size());
            host.Editor().State.TableNum = -1;
            host.PickInEditorMenu();
            break;
        case Source::ViewerText:
        case Source::ViewerHex:
            host.Viewer().Open = true;
            host.Viewer().FileName = path;
            host.Viewer().TableNum = -1;
            host.Viewer().Hex = c.From == Source::ViewerHex ? 1 : 0;
            host.PickInViewerMenu();
            break;
        case Source::Calibration:
            ASSERT_NE(host.OpenPlugin(0), INVALID_HANDLE_VALUE);
            ASSERT_TRUE(GoTo(TextPrinter));
            EXPECT_EQ(host.PressKey(HostKey::F3, HostKey::Alt | HostKey::Shift), 1);
            host.DropPendingAnswers();   // no printer menu: the page is the printer's own
            break;
        }
        EXPECT_TRUE(ReportTitles().empty()) << ReportTitles()[0];

        std::string received;
        ASSERT_TRUE(output.Received(received)) << "no document reached " << TextPrinter << " (menu entry "
                                               << menuIndex << " of " << host.Menus().size() << " menus shown)";
        EXPECT_FALSE(received.empty());
        if (references.empty())
            continue;
        const std::string reference = references + "/" + c.Name + ".prn";
        if (RunningUnderWine()) {
            ASSERT_TRUE(FileExists(reference)) << "no document of the Linux build: " << reference;
            const std::string expected = ReadFileBytes(reference);
            const bool same = c.From == Source::Calibration ? WithoutDateLine(received) == WithoutDateLine(expected)
                                                            : received == expected;
            EXPECT_TRUE(same)
                << "differs from the Linux build's document (" << received.size() << " and " << expected.size()
                << " bytes)";
            std::printf("  %s: %zu bytes, the same as the Linux build's\n", c.Name, received.size());
        } else {
            WriteFileBytes(reference, received);
            std::printf("  %s: %zu bytes kept as the reference\n", c.Name, received.size());
        }
    }
}

} // namespace
