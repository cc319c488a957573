// The host core: construction, the tracked exports, and the services that
// need no model (language texts, version, violations) or go to the front.
#include "HostCore.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#ifndef _WIN32
#include <climits>
#include <unistd.h>
#endif

#include "FixedText.h"
#include "LanguageFile.h"
#include "PlatformControl.h"

#ifndef QUILLET_PLUGIN_PATH
#define QUILLET_PLUGIN_PATH "Quillet.so"
#endif
#ifndef QUILLET_LANGUAGE_PATH
#define QUILLET_LANGUAGE_PATH "Quillet.en.lng"
#endif

namespace {

#ifdef _WIN32
// On Windows the plug-in and its language file lie beside the host's
// program, as Orvel keeps a plug-in's files together: the build puts them
// there.
std::string BesideProgram(const char* name)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length < sizeof path ? length : 0);
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + name;
}
#else
// Installed, the programs sit in bin/ and find the plug-in in lib/quillet/
// and its language file in share/quillet/ of the same prefix (the layout of
// packaging/CMakeLists.txt); a program run from the build tree finds
// neither there and takes the files this build made.
std::string InstalledOr(const char* relative, const char* buildPath)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return buildPath;
    std::string path(program, static_cast<size_t>(length));
    path = path.substr(0, path.find_last_of('/') + 1) + relative;
    return access(path.c_str(), R_OK) == 0 ? path : buildPath;
}
#endif

} // namespace

HostCore* HostCore::Current()
{
    // The core is the only handler of the services there is.
    return static_cast<HostCore*>(CurrentServiceHandler());
}

std::string HostCore::DefaultPluginPath()
{
    const char* path = std::getenv("QUILLET_PLUGIN");
#ifdef _WIN32
    return path != nullptr && *path ? path : BesideProgram("Quillet.dll");
#else
    return path != nullptr && *path ? path : InstalledOr("../lib/quillet/Quillet.so", QUILLET_PLUGIN_PATH);
#endif
}

std::string HostCore::DefaultLanguagePath()
{
    const char* path = std::getenv("QUILLET_LANGUAGE");
#ifdef _WIN32
    return path != nullptr && *path ? path : BesideProgram("Quillet.en.lng");
#else
    return path != nullptr && *path ? path : InstalledOr("../share/quillet/Quillet.en.lng", QUILLET_LANGUAGE_PATH);
#endif
}

template <typename Call>
auto HostCore::CallPlugin(const char* name, Call call) -> decltype(call())
{
    LogCall(std::string("plug-in ") + name);
    ++m_callDepth;
    m_callStack.push_back(name);
    struct DepthGuard
    {
        HostCore& Host;
        ~DepthGuard()
        {
            Host.m_callStack.pop_back();
            if (--Host.m_callDepth == 0)
                Host.AfterPluginCall();
        }
    } guard{*this};
    return call();
}

const PluginEntries& HostCore::Plugin() const
{
    if (!m_library)
        throw std::logic_error("this host runs without the plug-in");
    return m_tracked;
}

// The exports as the host hands them out: each call is logged, names the
// caller of what the plug-in asks meanwhile, and lets panel closes the
// plug-in asked for wait until it has returned. The entries reach the host
// as the current one, as the services do.
struct HostCore::TrackedEntries
{
    static HostCore& Host() { return *Current(); }
    static const PluginEntries& Raw() { return Current()->m_library->Entries(); }

    static void WINAPI SetStartupInfo(const HostInfoRecord* info)
    {
        Host().CallPlugin("SetStartupInfo", [&] { Raw().SetStartupInfo(info); });
    }
    static void WINAPI GetPluginInfo(HostRegistration* registration)
    {
        Host().CallPlugin("GetPluginInfo", [&] { Raw().GetPluginInfo(registration); });
    }
    static HANDLE WINAPI OpenPlugin(int32_t openFrom, intptr_t data)
    {
        return Host().CallPlugin("OpenPlugin", [&] { return Raw().OpenPlugin(openFrom, data); });
    }
    static void WINAPI ClosePlugin(HANDLE panel)
    {
        Host().CallPlugin("ClosePlugin", [&] { Raw().ClosePlugin(panel); });
    }
    static void WINAPI GetOpenPluginInfo(HANDLE panel, PanelDescription* description)
    {
        Host().CallPlugin("GetOpenPluginInfo", [&] { Raw().GetOpenPluginInfo(panel, description); });
    }
    static int32_t WINAPI GetFindData(HANDLE panel, PanelItem** items, int32_t* count, int32_t operationMode)
    {
        return Host().CallPlugin("GetFindData", [&] { return Raw().GetFindData(panel, items, count, operationMode); });
    }
    static void WINAPI FreeFindData(HANDLE panel, PanelItem* items, int32_t count)
    {
        Host().CallPlugin("FreeFindData", [&] { Raw().FreeFindData(panel, items, count); });
    }
    static int32_t WINAPI SetDirectory(HANDLE panel, const char* directory, int32_t operationMode)
    {
        return Host().CallPlugin("SetDirectory", [&] { return Raw().SetDirectory(panel, directory, operationMode); });
    }
    static int32_t WINAPI ProcessKey(HANDLE panel, int32_t key, uint32_t controlState)
    {
        return Host().CallPlugin("ProcessKey", [&] { return Raw().ProcessKey(panel, key, controlState); });
    }
    static int32_t WINAPI PutFiles(HANDLE panel, PanelItem* items, int32_t count, int32_t move, int32_t operationMode)
    {
        return Host().CallPlugin("PutFiles", [&] { return Raw().PutFiles(panel, items, count, move, operationMode); });
    }
    static int32_t WINAPI Configure(int32_t itemNumber)
    {
        return Host().CallPlugin("Configure", [&] { return Raw().Configure(itemNumber); });
    }
    static int32_t WINAPI Compare(HANDLE panel, const PanelItem* first, const PanelItem* second, uint32_t mode)
    {
        return Host().CallPlugin("Compare", [&] { return Raw().Compare(panel, first, second, mode); });
    }
    static int32_t WINAPI ProcessEvent(HANDLE panel, int32_t event, void* parameter)
    {
        return Host().CallPlugin("ProcessEvent", [&] { return Raw().ProcessEvent(panel, event, parameter); });
    }

    static PluginEntries Table()
    {
        PluginEntries entries;
        entries.SetStartupInfo = SetStartupInfo;
        entries.GetPluginInfo = GetPluginInfo;
        entries.OpenPlugin = OpenPlugin;
        entries.ClosePlugin = ClosePlugin;
        entries.GetOpenPluginInfo = GetOpenPluginInfo;
        entries.GetFindData = GetFindData;
        entries.FreeFindData = FreeFindData;
        entries.SetDirectory = SetDirectory;
        entries.ProcessKey = ProcessKey;
        entries.PutFiles = PutFiles;
        entries.Configure = Configure;
        entries.Compare = Compare;
        entries.ProcessEvent = ProcessEvent;
        return entries;
    }
};

// HostCore - reads the language file first, so that a faulty file stops
// the host before the plug-in is loaded; then builds the startup record with
// every service at its offset (entries the record size does not cover are
// still filled: a call through them is a violation), loads the plug-in and
// starts it. Whatever was made before a failure its holder releases.
HostCore::HostCore(HostOptions options, HostFront& front)
    : m_options(std::move(options)), m_front(front), m_tables(m_options.Tables), m_current(*this)
{
#ifdef SIGXFSZ
    // A file that reaches the process's size limit must be a failed write
    // (EFBIG, which the layer gives as ERROR_DISK_FULL), as a full disk is
    // on Windows, not the end of the host in the middle of a print.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (m_options.PluginPath.empty())
        m_options.PluginPath = DefaultPluginPath();
    if (m_options.LanguagePath.empty())
        m_options.LanguagePath = DefaultLanguagePath();

    m_texts = ReadCatalogueLanguageFile(m_options.LanguagePath);

    // A record longer than ours carries bytes no plug-in may rely on.
    const size_t size = std::max<size_t>(sizeof(HostInfoRecord), m_options.RecordSize > 0 ? m_options.RecordSize : 0);
    m_record.assign(size, 0xA5);
    HostInfoRecord& record = *reinterpret_cast<HostInfoRecord*>(m_record.data());
    std::memset(&record, 0, sizeof(record));
    record.StructSize = m_options.RecordSize;
    CopyField(record.ModuleName, sizeof(record.ModuleName), m_options.PluginPath);
    record.ModuleNumber = m_options.ModuleNumber;
    record.RootKey = m_options.RootKey.c_str();
    FillServiceEntries(record);
    for (size_t offset : m_options.EmptyEntries)
        if (offset + 4 <= sizeof(HostInfoRecord))
            std::memset(m_record.data() + offset, 0, 4);

    if (m_options.LoadPlugin) {
        m_library = std::make_unique<PluginLibrary>(m_options.PluginPath);
        m_tracked = TrackedEntries::Table();
        if (m_options.Start)
            Start();
    }
    ResetHeapBaseline();
}

// ~HostCore - the front still answers: what the plug-in asks while its
// panels close reaches it.
HostCore::~HostCore()
{
    if (!m_library)
        return;
    try {
        CloseAllPanels();
    } catch (...) {
    }
    m_library.reset();
}

const std::string& HostCore::Text(int32_t messageNumber) const
{
    static const std::string none;
    if (messageNumber < 0 || messageNumber >= static_cast<int32_t>(m_texts.size()))
        return none;
    return m_texts[messageNumber];
}

const HostInfoRecord& HostCore::StartupRecord() const
{
    return *reinterpret_cast<const HostInfoRecord*>(m_record.data());
}

void HostCore::ResetHeapBaseline()
{
#ifdef _WIN32
    // Windows counts no blocks for us; the Linux build checks the heaps.
    m_heapBaseline = 0;
#else
    m_heapBaseline = PlatformAllHeapsLiveBlocks();
#endif
}

void HostCore::Start()
{
    Plugin().SetStartupInfo(&StartupRecord());
}

HostRegistration HostCore::PluginInfo(const HostRegistration& initial)
{
    HostRegistration registration = initial;
    Plugin().GetPluginInfo(&registration);
    return registration;
}

int32_t HostCore::Configure(int32_t itemNumber)
{
    return Plugin().Configure(itemNumber);
}

void HostCore::ClearRecords()
{
    m_panelCommands.clear();
    m_codeTableQueries.clear();
    m_editorCommands.clear();
    m_viewerCommands.clear();
    m_shownTitles.clear();
    m_versionQueries = 0;
    m_editor.Redraws = 0;
}

// ---- Services ----

void HostCore::Violation(const std::string& what)
{
    m_violations.push_back(what);
    m_violationOrders.push_back(NextRecordOrder());
    LogCall("VIOLATION " + what);
}

const char* HostCore::LangString(int32_t messageNumber)
{
    if (messageNumber < 0 || messageNumber >= static_cast<int32_t>(m_texts.size())) {
        Violation("LangString asked for message " + std::to_string(messageNumber) +
                  ", which the language file does not hold");
        return "";
    }
    return m_texts[messageNumber].c_str();
}

intptr_t HostCore::AdvancedCommand(int32_t command, void* parameter)
{
    LogCall("AdvancedCommand " + std::to_string(command));
    if (command != 0) {
        Violation("AdvancedCommand " + std::to_string(command) + " is not one the host offers");
        return 0;
    }
    ++m_versionQueries;
    if (parameter != nullptr && m_options.ReportsVersion != VersionReport::ReturnOnly)
        *static_cast<uint32_t*>(parameter) = m_options.Version;
    return m_options.ReportsVersion == VersionReport::OutOnly ? 0 : static_cast<intptr_t>(m_options.Version);
}

// ---- Services the front answers ----

int32_t HostCore::ShowMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title,
                           const char* bottom, const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode,
                           const MenuEntry* items, int32_t count)
{
    return m_front.PresentMenu(x, y, maxHeight, flags, title, bottom, helpTopic, breakKeys, breakCode, items, count);
}

int32_t HostCore::ShowMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines, int32_t lineCount,
                                 int32_t buttonCount)
{
    return m_front.PresentMessageBox(flags, helpTopic, lines, lineCount, buttonCount);
}

int32_t HostCore::RunDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic, DialogItem* items,
                            int32_t count, DialogHandler handler)
{
    return m_front.PresentDialog(x1, y1, x2, y2, helpTopic, items, count, handler);
}

intptr_t HostCore::DialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    return m_front.SendToDialog(dialog, message, param1, param2);
}

intptr_t HostCore::DialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    return m_front.DialogDefault(dialog, message, param1, param2);
}

HANDLE HostCore::SaveScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return m_front.SaveScreenArea(x1, y1, x2, y2);
}

void HostCore::RestoreScreen(HANDLE screen)
{
    m_front.RestoreScreenArea(screen);
}

void HostCore::ScreenText(int32_t x, int32_t y, int32_t color, const char* text)
{
    m_front.WriteScreenText(x, y, color, text);
}

int32_t HostCore::OpenViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             uint32_t flags)
{
    return m_front.PresentViewer(fileName, title, x1, y1, x2, y2, flags);
}
