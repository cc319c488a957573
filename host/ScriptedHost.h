// The stand-in for Orvel that tests and the command-line host drive: it
// loads the plug-in, offers every host service, records each call the
// plug-in makes, answers menus, boxes and dialogs from queues, and models
// the two panels, the editor and the viewer.
//
// Only one ScriptedHost exists at a time: the service entries are plain
// functions and reach it as the current host.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CharacterTables.h"
#include "HostServices.h"
#include "PanelModel.h"
#include "PluginLibrary.h"

// The host version word: minor in bits 0-7, major in 8-15, build above.
constexpr uint32_t HostVersionWord(uint32_t major, uint32_t minor, uint32_t build)
{
    return minor | (major << 8) | (build << 16);
}

struct HostOptions
{
    std::string PluginPath;            // empty: the plug-in this build made
    std::string LanguagePath;          // empty: lang/Quillet.en.lng of the source tree
    size_t RequiredMessages = 148;     // the language file must hold 0..147
    int32_t RecordSize = 372;          // 324, 332, 336, 364, 372 or larger
    uint32_t Version = HostVersionWord(1, 70, 1069);
    std::set<size_t> EmptyEntries;     // offsets (ServiceOffset) of services left empty
    std::string RootKey = "Software\\Orvel\\Plugins";
    int32_t ModuleNumber = 7;
    std::vector<CharacterTable> Tables = DefaultCharacterTables();
    bool Start = true;                 // call SetStartupInfo when constructed
    // false: serve the services without loading the plug-in, for unit tests
    // that hand StartupRecord() to the frame they link themselves.
    bool LoadPlugin = true;
};

// ---- Records of what the plug-in asked ----

// Every record names the export that was running when the plug-in made
// the call (the innermost one, when the host called the plug-in back
// meanwhile): Caller.

struct MessageBoxRecord
{
    std::string Caller;
    uint32_t Flags = 0;
    std::optional<std::string> HelpTopic;
    std::vector<std::string> Lines;    // all lines: title, text lines, button texts
    int32_t ButtonCount = 0;
    int32_t Answer = -1;
    bool Answered = false;             // false: no queued answer (or a notice)

    bool IsNotice() const { return ButtonCount == 0; }
    std::string Title() const { return Lines.empty() ? std::string() : Lines.front(); }
    std::vector<std::string> Text() const;      // the lines between title and buttons
    std::vector<std::string> Buttons() const;
};

struct MenuEntryRecord
{
    std::string Text;
    bool Selected = false;
    bool Checked = false;
    bool Separator = false;
};

struct MenuRecord
{
    std::string Caller;
    int32_t X = 0, Y = 0, MaxHeight = 0;
    uint32_t Flags = 0;
    std::optional<std::string> Title;
    std::optional<std::string> Bottom;
    std::optional<std::string> HelpTopic;
    std::optional<std::vector<int32_t>> BreakKeys;   // up to the 0 terminator
    bool HasBreakCode = false;
    std::vector<MenuEntryRecord> Entries;
    int32_t Answer = -1;
    int32_t BreakCode = -1;
    bool Answered = false;

    // The highlighted entries' indexes.
    std::vector<int32_t> SelectedEntries() const;
};

struct ListEntryRecord
{
    std::string Text;
    bool Selected = false;
};

struct DialogItemRecord
{
    int32_t Kind = 0, Left = 0, Top = 0, Right = 0, Bottom = 0, Focused = 0;
    intptr_t State = 0;
    uint32_t Flags = 0;
    int32_t IsDefault = 0;
    std::string Text;
    std::optional<std::string> History;          // edit lines with a history
    std::vector<ListEntryRecord> List;           // combo boxes

    static DialogItemRecord From(const DialogItem& item);
};

struct DialogMessageRecord
{
    bool ToHandler = false;          // true: the host called the handler; false: the plug-in sent it
    int32_t Message = 0;
    int32_t Param1 = 0;
    intptr_t Param2 = 0;
    intptr_t Result = 0;
};

struct DialogRecord
{
    std::string Caller;
    bool WithHandler = false;        // RunDialogEx
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // as passed: -1, -1, width, height
    std::optional<std::string> HelpTopic;
    std::vector<DialogItemRecord> Shown;     // the items as the dialog opened
    std::vector<DialogItemRecord> Closed;    // the items as it closed
    std::vector<DialogMessageRecord> Messages;
    int32_t Result = -1;
    bool Answered = false;
};

struct PanelCommandRecord
{
    std::string Caller;
    HANDLE Panel = nullptr;          // as passed (-1 for the active panel)
    int32_t Command = 0;
    bool HasParameter = false;
    int32_t ViewMode = 0;            // command 12
    bool HasPosition = false;        // command 5 with a position
    int32_t Current = 0, Top = 0;
};

struct ViewerRecord
{
    std::string Caller;
    std::string FileName;
    std::string Title;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    uint32_t Flags = 0;
    bool FileExisted = false;
    std::string Contents;            // the file's bytes when the viewer opened
};

struct CodeTableQueryRecord
{
    bool Detect = false;
    int32_t Table = 0;               // the table number (queries)
    int32_t Size = 0;                // the size argument (buffer size or text length)
    std::string Text;                // the text (detection)
    int32_t Result = 0;
};

struct EditorCommandRecord
{
    int32_t Command = 0;
    bool HasParameter = false;
    EditorPosition Position = {};    // command 7
    int32_t Result = 0;
};

struct ViewerCommandRecord
{
    int32_t Command = 0;
    int32_t Result = 0;
};

// ---- Answers ----

// One user action inside a dialog, in order; see DialogScript.
struct DialogAction
{
    enum class Kind
    {
        SetText,      // type Text into item
        SetCheck,     // set a check box's state to Value
        SelectEntry,  // pick entry Value of a combo box's list
        Click,        // press item: a button closes a plain dialog; with a handler the handler hears of it
    };
    Kind ActionKind = Kind::Click;
    int32_t Item = 0;
    std::string Text;
    int32_t Value = 0;
};

// What the user does in one dialog: the actions, then the item that closes
// it (-1: Esc) unless an action already closed it.
struct DialogScript
{
    std::vector<DialogAction> Actions;
    int32_t CloseWith = -1;

    DialogScript& Type(int32_t item, std::string text);
    DialogScript& Check(int32_t item, int32_t state);
    DialogScript& Choose(int32_t item, int32_t entry);
    DialogScript& Click(int32_t item);
    DialogScript& Close(int32_t item);
};

// ---- Editor and viewer the plug-in may print from ----

struct EditorModel
{
    bool Open = false;               // no editor: command 6 answers 0
    std::string FileName;
    std::vector<std::string> Lines;
    std::string LineEnd = "\r\n";
    EditorState State = {};          // cursor, screen, block type, block start, code page
    // Per line: selection start and end (-1, -1 outside the block).
    std::vector<std::pair<int32_t, int32_t>> Selection;
    int32_t Redraws = 0;

    // A stream block from (startLine, startColumn) to (endLine, endColumn),
    // the end column exclusive.
    void SetStreamBlock(int32_t startLine, int32_t startColumn, int32_t endLine, int32_t endColumn);
    void ClearBlock();
};

struct ViewerModel
{
    bool Open = false;               // no viewer: command 0 answers 0
    std::string FileName;
    int32_t TableNum = -1;
    int32_t AnsiMode = 0;
    int32_t Unicode = 0;
    int32_t Hex = 0;
};

// Virtual-key codes and control states of the keys the host passes on.
namespace HostKey {
constexpr int32_t Enter = 13, Escape = 27, End = 35, Home = 36, Up = 38, Down = 40, Insert = 45, R = 82;
constexpr int32_t F1 = 112, F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119;
constexpr uint32_t Ctrl = 1, Alt = 2, Shift = 4;
} // namespace HostKey

// Dialog messages the host knows.
namespace HostDialogMessage {
constexpr int32_t Close = 1;
constexpr int32_t SetItem = 12;
constexpr int32_t ButtonClick = 4097;
} // namespace HostDialogMessage

class ScriptedHost : public HostServiceHandler
{
public:
    // Reads the language file and loads the plug-in (raising
    // LanguageFileError or PluginLoadError), then, unless told otherwise,
    // calls SetStartupInfo.
    explicit ScriptedHost(HostOptions options = {});
    // Closes what the plug-in still shows and unloads it.
    ~ScriptedHost() override;
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    static ScriptedHost* Current();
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

    // ---- Panels ----

    PanelModel& ActivePanel() { return m_panels[m_active]; }
    PanelModel& PassivePanel() { return m_panels[1 - m_active]; }
    void SwitchPanels() { m_active = 1 - m_active; }

    EditorModel& Editor() { return m_editor; }
    ViewerModel& Viewer() { return m_viewer; }

    // ---- Answers to prompts ----

    void AnswerMenu(int32_t choice, int32_t breakCode = -1);
    void AnswerMessageBox(int32_t button);
    void AnswerDialog(DialogScript script);
    size_t PendingAnswers() const { return m_menuAnswers.size() + m_boxAnswers.size() + m_dialogAnswers.size(); }
    // Prompts that found no queued answer and were cancelled: all of them,
    // and those that ask something (menus, dialogs, boxes of two or more
    // buttons), leaving out the boxes with one button that only acknowledge.
    const std::vector<std::string>& UnansweredPrompts() const { return m_unanswered; }
    const std::vector<std::string>& UnansweredQuestions() const { return m_unansweredQuestions; }

    // ---- Records ----

    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
    const std::vector<MenuRecord>& Menus() const { return m_menus; }
    const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
    const std::vector<PanelCommandRecord>& PanelCommands() const { return m_panelCommands; }
    const std::vector<ViewerRecord>& Viewers() const { return m_viewers; }
    const std::vector<CodeTableQueryRecord>& CodeTableQueries() const { return m_codeTableQueries; }
    const std::vector<EditorCommandRecord>& EditorCommands() const { return m_editorCommands; }
    const std::vector<ViewerCommandRecord>& ViewerCommands() const { return m_viewerCommands; }
    // The panel titles the redraws showed that the plug-in asked for (panel
    // command 5 on a plug-in panel makes the host ask GetOpenPluginInfo).
    const std::vector<std::string>& ShownTitles() const { return m_shownTitles; }
    int32_t ScreenSaves() const { return m_screenSaves; }
    int32_t UnrestoredScreens() const { return static_cast<int32_t>(m_savedScreens.size()); }
    int32_t ScreenFlushes() const { return m_screenFlushes; }
    int32_t VersionQueries() const { return m_versionQueries; }
    // One line per service call and per export called, in order.
    const std::vector<std::string>& Log() const { return m_log; }
    // Calls the host could not accept.
    const std::vector<std::string>& Violations() const { return m_violations; }
    // Forgets every record (not the answers, panels or violations).
    void ClearRecords();

    // Blocks on every heap now live, for leak checks: the count taken after
    // the start is the module's own.
    uint32_t HeapBaseline() const { return m_heapBaseline; }
    void ResetHeapBaseline();

    // ---- HostServiceHandler ----

    int32_t RecordSize() const override { return m_options.RecordSize; }
    int32_t ModuleNumber() const override { return m_options.ModuleNumber; }
    void Violation(const std::string& what) override;
    int32_t ShowMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title, const char* bottom,
                     const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items,
                     int32_t count) override;
    int32_t RunDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic, DialogItem* items,
                      int32_t count, DialogHandler handler) override;
    int32_t ShowMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines, int32_t lineCount,
                           int32_t buttonCount) override;
    const char* LangString(int32_t messageNumber) override;
    int32_t PanelCommand(HANDLE panel, int32_t command, void* parameter) override;
    HANDLE SaveScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void RestoreScreen(HANDLE screen) override;
    int32_t OpenViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       uint32_t flags) override;
    int32_t CodeTableQuery(int32_t command, void* buffer, int32_t size) override;
    void ScreenText(int32_t x, int32_t y, int32_t color, const char* text) override;
    int32_t EditorCommand(int32_t command, void* parameter) override;
    intptr_t AdvancedCommand(int32_t command, void* parameter) override;
    intptr_t DialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) override;
    intptr_t DialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) override;
    int32_t ViewerCommand(int32_t command, void* parameter) override;

private:
    struct MenuAnswer
    {
        int32_t Choice;
        int32_t BreakCode;
    };

    // One running dialog (dialogs may nest through their handlers).
    struct RunningDialog
    {
        HANDLE Handle;
        DialogItem* Items;
        int32_t Count;
        DialogHandler Handler;
        size_t Record;
        bool Closed = false;
        int32_t Result = -1;
    };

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
    void ReadPanel(PanelModel& panel);
    void RedrawPanel(PanelModel& panel);
    void SortItems(HANDLE panel, int32_t sortMode, std::vector<PanelItem>& items);
    void ClosePanel(PanelModel& panel);
    void HostHandlesKey(PanelModel& panel, int32_t key, uint32_t controlState);
    RunningDialog* DialogOf(HANDLE dialog);
    void ApplyDialogAction(RunningDialog& dialog, const DialogAction& action);
    intptr_t SendToHandler(RunningDialog& dialog, int32_t message, int32_t param1, intptr_t param2);
    void LogCall(const std::string& line) { m_log.push_back(line); }
    std::string Caller() const { return m_callStack.empty() ? std::string() : m_callStack.back(); }

    HostOptions m_options;
    std::vector<std::string> m_texts;
    CharacterTables m_tables;
    std::unique_ptr<PluginLibrary> m_library;
    PluginEntries m_tracked;
    std::vector<unsigned char> m_record;
    std::string m_commandLine;

    PanelModel m_panels[2];
    int m_active = 0;
    EditorModel m_editor;
    ViewerModel m_viewer;

    std::deque<MenuAnswer> m_menuAnswers;
    std::deque<int32_t> m_boxAnswers;
    std::deque<DialogScript> m_dialogAnswers;
    std::vector<std::string> m_unanswered;
    std::vector<std::string> m_unansweredQuestions;

    std::vector<MessageBoxRecord> m_boxes;
    std::vector<MenuRecord> m_menus;
    std::vector<DialogRecord> m_dialogs;
    std::vector<PanelCommandRecord> m_panelCommands;
    std::vector<ViewerRecord> m_viewers;
    std::vector<CodeTableQueryRecord> m_codeTableQueries;
    std::vector<EditorCommandRecord> m_editorCommands;
    std::vector<ViewerCommandRecord> m_viewerCommands;
    std::vector<std::string> m_log;
    std::vector<std::string> m_violations;
    std::vector<std::string> m_shownTitles;
    std::vector<std::string> m_callStack;

    std::set<intptr_t> m_savedScreens;
    intptr_t m_nextScreen = 0x5C000;
    int32_t m_screenSaves = 0;
    int32_t m_screenFlushes = 0;
    int32_t m_versionQueries = 0;

    std::vector<RunningDialog> m_runningDialogs;
    intptr_t m_nextDialog = 0xD1A000;

    int m_callDepth = 0;
    std::set<HANDLE> m_pendingCloses;
    uint32_t m_heapBaseline = 0;
};
