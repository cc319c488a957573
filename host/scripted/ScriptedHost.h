// The scripted front of the stand-in host, which tests and the command-line
// host drive: it holds a host core (plug-in, startup record, panels,
// editor, viewer, tables), answers menus, boxes and dialogs from queues,
// counts the screens saved, records each prompt the plug-in shows and,
// unless told not to, keeps the call log. The core's actions, models and
// records it offers as its own, so that a test reads as the user's session.
//
// Only one host exists at a time (HostCore.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "HostCore.h"
#include "PromptRecords.h"

// Dialog messages the host knows.
namespace HostDialogMessage {
constexpr int32_t Close = 1;
constexpr int32_t SetItem = 12;
constexpr int32_t ButtonClick = 4097;
} // namespace HostDialogMessage

// Whether the scripted host keeps the call log (Log()): tests read it; the
// command-line host writes it to a file only when asked (--trace).
enum class CallLog
{
    Kept,
    NotKept,
};

class ScriptedHost : private HostFront
{
public:
    // Makes the core (HostCore: language file, plug-in, SetStartupInfo),
    // raising what it raises. A CallLog the options give gets the lines too.
    explicit ScriptedHost(HostOptions options = {}, CallLog callLog = CallLog::Kept);

    static std::string DefaultPluginPath() { return HostCore::DefaultPluginPath(); }
    static std::string DefaultLanguagePath() { return HostCore::DefaultLanguagePath(); }

    HostCore& Core() { return m_core; }
    const HostOptions& Options() const { return m_core.Options(); }
    void SetVersion(uint32_t version) { m_core.SetVersion(version); }
    const PluginEntries& Plugin() const { return m_core.Plugin(); }
    const std::string& Text(int32_t messageNumber) const { return m_core.Text(messageNumber); }
    const std::string& Text(Msg message) const { return m_core.Text(message); }
    const std::vector<std::string>& Texts() const { return m_core.Texts(); }
    CharacterTables& Tables() { return m_core.Tables(); }
    const HostInfoRecord& StartupRecord() const { return m_core.StartupRecord(); }

    // ---- What the user does (HostCore.h) ----

    void Start() { m_core.Start(); }
    HostRegistration PluginInfo(const HostRegistration& initial = HostRegistration{})
    {
        return m_core.PluginInfo(initial);
    }
    HANDLE OpenPlugin(int32_t openFrom, intptr_t data = 0) { return m_core.OpenPlugin(openFrom, data); }
    HANDLE OpenFromCommandLine(const std::string& text) { return m_core.OpenFromCommandLine(text); }
    void ClosePluginPanel() { m_core.ClosePluginPanel(); }
    void CloseAllPanels() { m_core.CloseAllPanels(); }
    int32_t PressKey(int32_t key, uint32_t controlState = 0) { return m_core.PressKey(key, controlState); }
    void RefreshPanel() { m_core.RefreshPanel(); }
    int32_t SendIdle() { return m_core.SendIdle(); }
    int32_t CopyToPluginPanel(int32_t move = 0) { return m_core.CopyToPluginPanel(move); }
    int32_t Configure(int32_t itemNumber = 0) { return m_core.Configure(itemNumber); }
    HANDLE RunCommandLine(const std::string& line) { return m_core.RunCommandLine(line); }
    HANDLE PickInEditorMenu() { return m_core.PickInEditorMenu(); }
    HANDLE PickInViewerMenu() { return m_core.PickInViewerMenu(); }
    int32_t CompareItems(int32_t first, int32_t second, uint32_t sortMode)
    {
        return m_core.CompareItems(first, second, sortMode);
    }

    // ---- Models and the core's records ----

    PanelModel& ActivePanel() { return m_core.ActivePanel(); }
    PanelModel& PassivePanel() { return m_core.PassivePanel(); }
    void SwitchPanels() { m_core.SwitchPanels(); }
    EditorModel& Editor() { return m_core.Editor(); }
    ViewerModel& Viewer() { return m_core.Viewer(); }
    const std::vector<PanelCommandRecord>& PanelCommands() const { return m_core.PanelCommands(); }
    const std::vector<CodeTableQueryRecord>& CodeTableQueries() const { return m_core.CodeTableQueries(); }
    const std::vector<EditorCommandRecord>& EditorCommands() const { return m_core.EditorCommands(); }
    const std::vector<ViewerCommandRecord>& ViewerCommands() const { return m_core.ViewerCommands(); }
    const std::vector<std::string>& ShownTitles() const { return m_core.ShownTitles(); }
    int32_t VersionQueries() const { return m_core.VersionQueries(); }
    const std::vector<std::string>& Violations() const { return m_core.Violations(); }
    const std::vector<uint64_t>& ViolationOrders() const { return m_core.ViolationOrders(); }
    uint32_t HeapBaseline() const { return m_core.HeapBaseline(); }
    void ResetHeapBaseline() { m_core.ResetHeapBaseline(); }
    int32_t ModuleNumber() const { return m_core.ModuleNumber(); }
    // One line per service call and per export called, in order (empty
    // when the log is not kept).
    const std::vector<std::string>& Log() const { return m_log; }

    // ---- Answers to prompts ----

    void AnswerMenu(int32_t choice, int32_t breakCode = -1);
    void AnswerMessageBox(int32_t button);
    void AnswerDialog(DialogScript script);
    // The user types these keys (key-down events in the console input) as
    // soon as a message box shows a line holding text, once: the way a key
    // pressed while a long operation shows its progress reaches the plug-in.
    void TypeWhenShown(std::string text, std::vector<int32_t> virtualKeys);
    size_t PendingAnswers() const
    {
        return m_menuAnswers.size() + m_boxAnswers.size() + m_dialogAnswers.size() + m_typeWhenShown.size();
    }
    // Forgets the answers no prompt took (for runs that may fail before
    // they ask).
    void DropPendingAnswers()
    {
        m_menuAnswers.clear();
        m_boxAnswers.clear();
        m_dialogAnswers.clear();
        m_typeWhenShown.clear();
    }
    // Prompts that found no queued answer and were cancelled: all of them,
    // and those that ask something (menus, dialogs, boxes of two or more
    // buttons), leaving out the boxes with one button that only acknowledge.
    const std::vector<std::string>& UnansweredPrompts() const { return m_unanswered; }
    const std::vector<std::string>& UnansweredQuestions() const { return m_unansweredQuestions; }

    // The entries of an edit-line history, oldest first: what the dialogs
    // closed with an item (not Esc) held in the lines with that history.
    // An empty line with a history that asks for it opens with the newest.
    std::vector<std::string>& History(const std::string& name);

    // ---- Records of the prompts ----

    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
    const std::vector<MenuRecord>& Menus() const { return m_menus; }
    const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
    const std::vector<ViewerRecord>& Viewers() const { return m_viewers; }
    int32_t ScreenSaves() const { return m_screenSaves; }
    int32_t UnrestoredScreens() const { return static_cast<int32_t>(m_savedScreens.size()); }
    int32_t ScreenFlushes() const { return m_screenFlushes; }
    // Forgets every record (not the answers, panels or violations).
    void ClearRecords();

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

    // ---- HostFront ----

    int32_t PresentMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title, const char* bottom,
                     const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items,
                     int32_t count) override;
    int32_t PresentMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines, int32_t lineCount,
                           int32_t buttonCount) override;
    int32_t PresentDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic, DialogItem* items,
                      int32_t count, DialogHandler handler) override;
    intptr_t SendToDialog(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) override;
    intptr_t DialogDefault(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) override;
    HANDLE SaveScreenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void RestoreScreenArea(HANDLE screen) override;
    void WriteScreenText(int32_t x, int32_t y, int32_t color, const char* text) override;
    int32_t PresentViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       uint32_t flags) override;

    // Queues the keys a TypeWhenShown waits to type once a box shows its text.
    void TypeKeysForBox(const MessageBoxRecord& record);
    void PresetHistories(DialogItem* items, int32_t count);
    void KeepHistories(const DialogItem* items, int32_t count);
    RunningDialog* DialogOf(HANDLE dialog);
    // The index of the item ref names in the running dialog; -1, after
    // recording a violation, when it names none.
    int32_t ItemOf(const RunningDialog& dialog, const DialogItemRef& ref);
    void ApplyDialogAction(RunningDialog& dialog, const DialogAction& action);
    void SetItem(DialogItem& item, const std::string& value);
    intptr_t SendToHandler(RunningDialog& dialog, int32_t message, int32_t param1, intptr_t param2);

    std::deque<MenuAnswer> m_menuAnswers;
    std::deque<int32_t> m_boxAnswers;
    std::deque<DialogScript> m_dialogAnswers;
    std::vector<std::pair<std::string, std::vector<int32_t>>> m_typeWhenShown;
    std::vector<std::string> m_unanswered;
    std::vector<std::string> m_unansweredQuestions;

    std::vector<MessageBoxRecord> m_boxes;
    std::vector<MenuRecord> m_menus;
    std::vector<DialogRecord> m_dialogs;
    std::vector<ViewerRecord> m_viewers;

    std::set<intptr_t> m_savedScreens;
    intptr_t m_nextScreen = 0x5C000;
    int32_t m_screenSaves = 0;
    int32_t m_screenFlushes = 0;

    std::vector<RunningDialog> m_runningDialogs;
    std::map<std::string, std::vector<std::string>> m_histories;
    intptr_t m_nextDialog = 0xD1A000;
    std::vector<std::string> m_log;

    // Last: it starts the plug-in, whose calls reach this front, once
    // everything above is made, and closes it before any of it goes.
    HostCore m_core;
};
