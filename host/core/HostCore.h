// The host core: what every front of the stand-in host shares. It reads the
// language file, builds the startup record with every service, loads the
// plug-in and calls its exports as the user's actions ask, models the two
// panels, the editor, the viewer and the character tables, and answers the
// services that read or change those models. The services that put
// something in front of the user (menus, boxes, dialogs, the screen, the
// viewer) it passes to its front (HostFront.h).
//
// A front holds its core and hands itself over when it makes it: the core
// starts the plug-in in its constructor and closes and unloads it in its
// destructor, and the plug-in's calls meanwhile reach the front. So a front
// makes its core last of its members, once it can answer, and loses it
// first, while it still can.
//
// Only one host exists at a time: the service entries are plain functions
// and reach it as the current host, which the core's CurrentHostHolder sets
// for its life.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CallRecords.h"
#include "CharacterTables.h"
#include "EditorViewerModels.h"
#include "HostFront.h"
#include "HostServices.h"
#include "LanguageMessages.h"
#include "PanelModel.h"
#include "PluginLibrary.h"

// The host version word: minor in bits 0-7, major in 8-15, build above.
constexpr uint32_t HostVersionWord(uint32_t major, uint32_t minor, uint32_t build)
{
    return minor | (major << 8) | (build << 16);
}

// How the advanced command 0 hands the version over: some hosts return it,
// some only write it to the out argument, most do both.
enum class VersionReport
{
    ReturnAndOut,
    ReturnOnly,
    OutOnly,
};

struct HostOptions
{
    std::string PluginPath;            // empty: the plug-in this build made
    std::string LanguagePath;          // empty: lang/Quillet.en.lng of the source tree
    int32_t RecordSize = 372;          // 324, 332, 336, 364, 372 or larger
    uint32_t Version = HostVersionWord(1, 70, 1069);
    VersionReport ReportsVersion = VersionReport::ReturnAndOut;
    std::set<size_t> EmptyEntries;     // offsets (ServiceOffset) of services left empty
    std::string RootKey = "Software\\Orvel\\Plugins";
    int32_t ModuleNumber = 7;
    std::vector<CharacterTable> Tables = DefaultCharacterTables();
    bool Start = true;                 // call SetStartupInfo when constructed
    // false: serve the services without loading the plug-in, for unit tests
    // that hand StartupRecord() to the frame they link themselves.
    bool LoadPlugin = true;
    // Where the call log goes: one line per service called and per export
    // called, in order, as it happens. Empty: no log is written at all, as a
    // long session would pile it up (a line per panel item read).
    std::function<void(const std::string&)> CallLog;
};

// Virtual-key codes and control states of the keys the host passes on.
namespace HostKey {
constexpr int32_t Enter = 13, Escape = 27, End = 35, Home = 36, Up = 38, Down = 40, Insert = 45, R = 82;
constexpr int32_t F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119;
constexpr uint32_t Ctrl = 1, Alt = 2, Shift = 4;
} // namespace HostKey

class HostCore : public HostServiceHandler
{
public:
    // Reads the language file (every message of the catalogue must be
    // there) and loads the plug-in, raising LanguageFileError or
    // PluginLoadError; then calls SetStartupInfo unless the options say not
    // to, and takes the heap baseline. The front answers the services the
    // core passes on, from the plug-in's start on.
    HostCore(HostOptions options, HostFront& front);
    // Closes what the plug-in still shows (asking the front what the
    // plug-in asks on its way out) and unloads it.
    ~HostCore() override;
    HostCore(const HostCore&) = delete;
    HostCore& operator=(const HostCore&) = delete;

    static HostCore* Current();
    static std::string DefaultPluginPath();
    static std::string DefaultLanguagePath();

    const HostOptions& Options() const { return m_options; }
    // The version the advanced command reports from now on.
    void SetVersion(uint32_t version) { m_options.Version = version; }
    // The plug-in's exports as the host calls them: tracked, so that what
    // the plug-in asks meanwhile names the export as its caller and panel
    // closes wait for the export to return. Raises std::logic_error for a
    // host without the plug-in.
    const PluginEntries& Plugin() const;
    const std::string& Text(int32_t messageNumber) const;
    const std::string& Text(Msg message) const { return Text(MessageNumber(message)); }
    const std::vector<std::string>& Texts() const { return m_texts; }
    CharacterTables& Tables() { return m_tables; }
    // The startup record as handed to SetStartupInfo.
    const HostInfoRecord& StartupRecord() const;

    // ---- What the user does (each a call of the plug-in's exports) ----

    void Start();                                     // SetStartupInfo
    // GetPluginInfo into a record that starts as initial (zero by default).
    HostRegistration PluginInfo(const HostRegistration& initial = HostRegistration{});
    // OpenPlugin; a panel it returns is shown on the active panel (its
    // description and items read). Returns the handle (-1: none).
    HANDLE OpenPlugin(int32_t openFrom, intptr_t data = 0);
    HANDLE OpenFromCommandLine(const std::string& text);   // mode 4, the text after the prefix
    // Leaves the plug-in panel on the active panel (ClosePlugin).
    void ClosePluginPanel();
    // Leaves every plug-in panel the host shows.
    void CloseAllPanels();
    // A key on the active panel: offered to the plug-in when it is a
    // plug-in panel, else (or when the plug-in leaves it) handled as the
    // host does (Enter on ".." or a folder, cursor keys, Insert, Ctrl+R).
    // Returns what ProcessKey answered (0 on a file panel).
    int32_t PressKey(int32_t key, uint32_t controlState = 0);
    // Reads the active plug-in panel again (description and items).
    void RefreshPanel();
    // The host's idle event on the active plug-in panel: ProcessEvent(2).
    int32_t SendIdle();
    // Copies the active file panel's selection onto the passive plug-in
    // panel: PutFiles. Returns its result.
    int32_t CopyToPluginPanel(int32_t move = 0);
    int32_t Configure(int32_t itemNumber = 0);
    // The command line as the user enters it: a line that starts with the
    // plug-in's registered prefix and a colon (any case) is the plug-in's,
    // and OpenPlugin gets mode 4 with the text after the colon; any other
    // line is not for the plug-in (-1, nothing called but GetPluginInfo).
    HANDLE RunCommandLine(const std::string& line);
    // The plug-in picked from the editor's or the viewer's plug-ins menu:
    // OpenPlugin mode 5 or 6 (with the editor or viewer as the models hold
    // them). Returns what OpenPlugin returned.
    HANDLE PickInEditorMenu();
    HANDLE PickInViewerMenu();
    // Compare on two items of the active plug-in panel, by index.
    int32_t CompareItems(int32_t first, int32_t second, uint32_t sortMode);

    // ---- Models ----

    PanelModel& ActivePanel() { return m_panels[m_active]; }
    PanelModel& PassivePanel() { return m_panels[1 - m_active]; }
    void SwitchPanels() { m_active = 1 - m_active; }

    EditorModel& Editor() { return m_editor; }
    ViewerModel& Viewer() { return m_viewer; }

    // ---- Records of the services the core answers ----

    const std::vector<PanelCommandRecord>& PanelCommands() const { return m_panelCommands; }
    const std::vector<CodeTableQueryRecord>& CodeTableQueries() const { return m_codeTableQueries; }
    const std::vector<EditorCommandRecord>& EditorCommands() const { return m_editorCommands; }
    const std::vector<ViewerCommandRecord>& ViewerCommands() const { return m_viewerCommands; }
    // The panel titles the redraws showed that the plug-in asked for (panel
    // command 5 on a plug-in panel makes the host ask GetOpenPluginInfo).
    const std::vector<std::string>& ShownTitles() const { return m_shownTitles; }
    int32_t VersionQueries() const { return m_versionQueries; }
    // Calls the host could not accept.
    const std::vector<std::string>& Violations() const { return m_violations; }
    // When each violation happened, in the order records share (Order).
    const std::vector<uint64_t>& ViolationOrders() const { return m_violationOrders; }
    // Forgets every record (not the panels or violations).
    void ClearRecords();

    // Blocks on every heap now live, for leak checks: the count taken after
    // the start is the module's own.
    uint32_t HeapBaseline() const { return m_heapBaseline; }
    void ResetHeapBaseline();

    // ---- HostServiceHandler ----

    int32_t RecordSize() const override { return m_options.RecordSize; }
    int32_t ModuleNumber() const override { return m_options.ModuleNumber; }
    void Violation(const std::string& what) override;
    const char* LangString(int32_t messageNumber) override;
    int32_t PanelCommand(HANDLE panel, int32_t command, void* parameter) override;
    int32_t CodeTableQuery(int32_t command, void* buffer, int32_t size) override;
    int32_t EditorCommand(int32_t command, void* parameter) override;
    intptr_t AdvancedCommand(int32_t command, void* parameter) override;
    int32_t ViewerCommand(int32_t command, void* parameter) override;
    // Passed to the front.
    int32_t ShowMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title, const char* bottom,
                     const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items,
                     int32_t count) final;
    int32_t RunDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic, DialogItem* items,
                      int32_t count, DialogHandler handler) final;
    int32_t ShowMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines, int32_t lineCount,
                           int32_t buttonCount) final;
    HANDLE SaveScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) final;
    void RestoreScreen(HANDLE screen) final;
    int32_t OpenViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       uint32_t flags) final;
    void ScreenText(int32_t x, int32_t y, int32_t color, const char* text) final;
    intptr_t DialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) final;
    intptr_t DialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) final;

    // ---- What a front shares with the core ----

    // A line of the call log, when the options ask for one.
    void LogCall(const std::string& line)
    {
        if (m_options.CallLog)
            m_options.CallLog(line);
    }
    // The next number of the order every record of the host shares (panel
    // commands, violations, and a front's prompts), so that a front can
    // tell in which order things happened across kinds of records.
    uint64_t NextRecordOrder() { return ++m_recordOrder; }
    // The export running now (the innermost one), empty outside them.
    std::string Caller() const { return m_callStack.empty() ? std::string() : m_callStack.back(); }

private:
    struct TrackedEntries;
    friend struct TrackedEntries;

    // Calls an export, counting the depth so that panel closes the plug-in
    // asked for happen once it has returned, as a real host does them.
    template <typename Call>
    auto CallPlugin(const char* name, Call call) -> decltype(call());
    void AfterPluginCall();

    PanelModel* PanelOf(HANDLE panel);
    // Whether a panel command naming a handle no panel shows comes from
    // inside OpenPlugin, about the panel it may be about to return.
    bool IsPanelBeingOpened(HANDLE panel) const;
    // Unmarks the items of the active panel whose selection flag PutFiles
    // cleared in the copies it was given, as a host does after a copy.
    void UnmarkCopiedItems(const std::vector<PanelItem>& before, const std::vector<PanelItem>& after);
    void GiveListBack(PanelModel& panel);
    void ReadPanel(PanelModel& panel);
    void RedrawPanel(PanelModel& panel);
    void SortItems(HANDLE panel, int32_t sortMode, const PanelItem* items, std::vector<int32_t>& order);
    void ClosePanel(PanelModel& panel);
    void HostHandlesKey(PanelModel& panel, int32_t key, uint32_t controlState);

    HostOptions m_options;
    HostFront& m_front;
    std::vector<std::string> m_texts;
    CharacterTables m_tables;
    // Before the library: the plug-in reaches this host until it is unloaded.
    CurrentHostHolder m_current;
    std::unique_ptr<PluginLibrary> m_library;
    PluginEntries m_tracked;
    std::vector<unsigned char> m_record;
    std::string m_commandLine;

    PanelModel m_panels[2];
    int m_active = 0;
    EditorModel m_editor;
    ViewerModel m_viewer;

    std::vector<PanelCommandRecord> m_panelCommands;
    std::vector<CodeTableQueryRecord> m_codeTableQueries;
    std::vector<EditorCommandRecord> m_editorCommands;
    std::vector<ViewerCommandRecord> m_viewerCommands;
    std::vector<std::string> m_violations;
    std::vector<uint64_t> m_violationOrders;
    uint64_t m_recordOrder = 0;
    std::vector<std::string> m_shownTitles;
    std::vector<std::string> m_callStack;
    int32_t m_versionQueries = 0;

    int m_callDepth = 0;
    std::set<HANDLE> m_pendingCloses;
    uint32_t m_heapBaseline = 0;
};
