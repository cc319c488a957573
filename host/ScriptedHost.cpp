// The stand-in for Orvel that tests and the command-line host drive.
#include "ScriptedHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <sstream>
#include <stdexcept>

#include "LanguageFile.h"
#include "PlatformControl.h"

#ifndef QUILLET_PLUGIN_PATH
#define QUILLET_PLUGIN_PATH "Quillet.so"
#endif
#ifndef QUILLET_LANGUAGE_PATH
#define QUILLET_LANGUAGE_PATH "Quillet.en.lng"
#endif

namespace {

// The one live host. The constructor sets it and the destructor clears it; the functions in
// TrackedEntries are plain static ones without a context argument, so this pointer is their way
// back to the host.
ScriptedHost* g_current = nullptr;

// An edit item with this flag keeps the address of its history name in State instead of a number.
constexpr uint32_t DialogHistoryFlag = 0x40000;
// The longest text a detection query may pass: 16384 bytes are accepted, 16385 are a violation and
// get cut back to this length.
constexpr size_t DetectionLimit = 16384;
constexpr size_t DialogTextSize = sizeof(DialogItem::Text);

// Keeps a null argument apart from an empty text, so a record can tell a title that was not passed
// from one passed as "".
std::optional<std::string> OptionalText(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// Reads a fixed-size field that may be filled to its last byte without a terminating zero; strnlen
// stops at the field's end in that case.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Cuts the text to what fits and ends it with a zero: with a size of 4, "abcdef" becomes "abc".
// The size must be at least 1, because size - 1 is unsigned and would wrap.
void CopyField(char* field, size_t size, const std::string& text)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// Both null and -1 mean that no plug-in panel came of a call; OpenPlugin reports the null
// separately as a violation.
bool IsNoPanel(HANDLE handle)
{
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

} // namespace

// ---- Records ----

std::vector<std::string> MessageBoxRecord::Text() const
{
    const size_t end = Lines.size() >= static_cast<size_t>(ButtonCount) ? Lines.size() - ButtonCount : 0;
    return end > 1 ? std::vector<std::string>(Lines.begin() + 1, Lines.begin() + end) : std::vector<std::string>();
}

std::vector<std::string> MessageBoxRecord::Buttons() const
{
    // The buttons are the last lines; the clamp keeps the start of the range inside Lines when a
    // box claims more buttons than it has lines.
    const size_t count = std::min(Lines.size(), static_cast<size_t>(ButtonCount));
    return std::vector<std::string>(Lines.end() - count, Lines.end());
}

std::vector<int32_t> MenuRecord::SelectedEntries() const
{
    std::vector<int32_t> selected;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Selected)
            selected.push_back(static_cast<int32_t>(i));
    return selected;
}

// Copies an item into values the record owns. RunDialog does this before and after the script
// runs, so the two snapshots stay independent of the plug-in's array, which changes in between.
DialogItemRecord DialogItemRecord::From(const DialogItem& item)
{
    DialogItemRecord record;
    record.Kind = item.Kind;
    record.Left = item.Left;
    record.Top = item.Top;
    record.Right = item.Right;
    record.Bottom = item.Bottom;
    record.Focused = item.Focused;
    record.State = item.State;
    record.Flags = item.ItemFlags;
    record.IsDefault = item.IsDefault;
    record.Text = FieldText(item.Text, sizeof(item.Text));
    // Without the flag, State of an edit item is not known to be an address, so it must not be
    // read as a text.
    if (item.Kind == DialogEdit && (item.ItemFlags & DialogHistoryFlag) && item.State != 0)
        record.History = reinterpret_cast<const char*>(item.State);
    if (item.Kind == DialogComboBox && item.State != 0) {
        // A combo box carries the address of its list in State. The list belongs to the plug-in,
        // so its entries are copied here, each with whether it is the selected one.
        const HostList* list = reinterpret_cast<const HostList*>(item.State);
        for (int32_t i = 0; list->Items != nullptr && i < list->ItemsNumber; ++i)
            record.List.push_back({FieldText(list->Items[i].Text, sizeof(list->Items[i].Text)),
                                   (list->Items[i].Flags & ListEntrySelected) != 0});
    }
    return record;
}

// Queues replacing the item's whole text. The script methods return the script itself for
// chaining, and RunDialog applies the actions in the order they were added; item numbers are
// checked then, not here.
DialogScript& DialogScript::Type(int32_t item, std::string text)
{
    Actions.push_back({DialogAction::Kind::SetText, item, std::move(text), 0});
    return *this;
}

// Sets the state to the given value whatever it was before, whereas a Click on a check box without
// a handler toggles it.
DialogScript& DialogScript::Check(int32_t item, int32_t state)
{
    Actions.push_back({DialogAction::Kind::SetCheck, item, std::string(), state});
    return *this;
}

// The entry counts from 0 in the combo box's list as it stands when the action runs, so a list the
// plug-in fills during the dialog can be chosen from.
DialogScript& DialogScript::Choose(int32_t item, int32_t entry)
{
    Actions.push_back({DialogAction::Kind::SelectEntry, item, std::string(), entry});
    return *this;
}

DialogScript& DialogScript::Click(int32_t item)
{
    Actions.push_back({DialogAction::Kind::Click, item, std::string(), 0});
    return *this;
}

// Not an action but the result used when no action has closed the dialog, so its place in the
// chain does not matter and the last call wins.
DialogScript& DialogScript::Close(int32_t item)
{
    CloseWith = item;
    return *this;
}

// Lines must be filled before this is called, since ClearBlock sizes Selection by them, and
// startLine must not be negative, since the loop checks just the upper end.
void EditorModel::SetStreamBlock(int32_t startLine, int32_t startColumn, int32_t endLine, int32_t endColumn)
{
    ClearBlock();
    for (int32_t line = startLine; line <= endLine && line < static_cast<int32_t>(Lines.size()); ++line)
        Selection[line] = {line == startLine ? startColumn : 0, line == endLine ? endColumn : -1};
    State.BlockType = 1;
    State.BlockStartLine = startLine;
}

void EditorModel::ClearBlock()
{
    // The pair -1, -1 marks a line outside the block. Assigning also fits Selection to the present
    // number of lines, which keeps the indexing in SetStreamBlock valid.
    Selection.assign(Lines.size(), {-1, -1});
    State.BlockType = 0;
    State.BlockStartLine = 0;
}

// ---- The host ----

ScriptedHost* ScriptedHost::Current()
{
    return g_current;
}

std::string ScriptedHost::DefaultPluginPath()
{
    // An environment variable that is set but empty counts as not set, so the path built into the
    // program is used then.
    const char* path = std::getenv("QUILLET_PLUGIN");
    return path != nullptr && *path ? path : QUILLET_PLUGIN_PATH;
}

std::string ScriptedHost::DefaultLanguagePath()
{
    const char* path = std::getenv("QUILLET_LANGUAGE");
    return path != nullptr && *path ? path : QUILLET_LANGUAGE_PATH;
}

// Runs one call into the plug-in. Calls nest: a plug-in inside ProcessKey may ask for a panel
// update, which makes the host call GetFindData. The stack holds the names of the calls under way,
// innermost last, and the depth tells when the outermost one has ended.
template <typename Call>
auto ScriptedHost::CallPlugin(const char* name, Call call) -> decltype(call())
{
    LogCall(std::string("plug-in ") + name);
    ++m_callDepth;
    m_callStack.push_back(name);
    // The clean-up sits in a destructor so that it runs after the call's result is formed, works
    // for calls returning void as well, and also happens when the call throws.
    struct DepthGuard
    {
        ScriptedHost& Host;
        ~DepthGuard()
        {
            Host.m_callStack.pop_back();
            // Requested closes wait for the outermost call to end; at a greater depth the plug-in
            // still has code running that may use the panel.
            if (--Host.m_callDepth == 0)
                Host.AfterPluginCall();
        }
    } guard{*this};
    return call();
}

// Gives out the tracked table, not the library's own entries, so the host's own calls are logged
// and counted like any other.
const PluginEntries& ScriptedHost::Plugin() const
{
    if (!m_library)
        throw std::logic_error("this host runs without the plug-in");
    return m_tracked;
}

// The exports as the host hands them out: each call is logged, names the
// caller of what the plug-in asks meanwhile, and lets panel closes the
// plug-in asked for wait until it has returned. The entries reach the host
// as the current one, as the services do.
struct ScriptedHost::TrackedEntries
{
    // Valid just while a host exists: the constructor sets the pointer before the plug-in is
    // loaded, and the destructor clears it after the plug-in is gone.
    static ScriptedHost& Host() { return *g_current; }
    // The library's own exports. Going through Plugin() here would return this same table and make
    // each entry call itself without end.
    static const PluginEntries& Raw() { return g_current->m_library->Entries(); }

    // Each entry has the signature of the export it stands for. Its lambda may capture the
    // arguments by reference because CallPlugin runs it before the entry returns.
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

    // A new export needs both an entry function above and an assignment here; without the
    // assignment the host would not reach it through Plugin().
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

// ScriptedHost - reads the language file first, so that a faulty file stops
// the host before the plug-in is loaded; then builds the startup record with
// every service at its offset (entries the record size does not cover are
// still filled: a call through them is a violation), loads the plug-in and
// starts it.
ScriptedHost::ScriptedHost(HostOptions options) : m_options(std::move(options)), m_tables(m_options.Tables)
{
    // The current host and the service handler are single slots, so a second host would take the
    // plug-in's calls away from the first. The test comes before either slot is touched, which
    // leaves the first host working.
    if (g_current != nullptr)
        throw std::logic_error("only one ScriptedHost may exist at a time");
    if (m_options.PluginPath.empty())
        m_options.PluginPath = DefaultPluginPath();
    if (m_options.LanguagePath.empty())
        m_options.LanguagePath = DefaultLanguagePath();

    m_texts = ReadLanguageFile(m_options.LanguagePath, m_options.RequiredMessages);

    // A record longer than ours carries bytes no plug-in may rely on.
    const size_t size = std::max<size_t>(sizeof(HostInfoRecord), m_options.RecordSize > 0 ? m_options.RecordSize : 0);
    // The buffer is never smaller than HostInfoRecord, even if RecordSize is, so filling the
    // fields cannot run past it. The record itself is zeroed next, which leaves the pattern just
    // in the bytes beyond it.
    m_record.assign(size, 0xA5);
    HostInfoRecord& record = *reinterpret_cast<HostInfoRecord*>(m_record.data());
    std::memset(&record, 0, sizeof(record));
    // States the size asked for in the options, not the buffer's, so that the plug-in can be shown
    // a record shorter or longer than the host's own.
    record.StructSize = m_options.RecordSize;
    CopyField(record.ModuleName, sizeof(record.ModuleName), m_options.PluginPath);
    record.ModuleNumber = m_options.ModuleNumber;
    // Points into m_options, which lives as long as the host; the text must not be changed once
    // the plug-in has the record.
    record.RootKey = m_options.RootKey.c_str();
    FillServiceEntries(record);
    // Has to follow FillServiceEntries, which would otherwise put the services back. Four bytes
    // are zeroed at each named offset, and an offset whose four bytes would not fit in the record
    // is passed over.
    for (size_t offset : m_options.EmptyEntries)
        if (offset + 4 <= sizeof(HostInfoRecord))
            std::memset(m_record.data() + offset, 0, 4);

    // Set before the library is loaded and started, because Start already goes through the tracked
    // entries, and they look the host up here.
    g_current = this;
    SetServiceHandler(this);
    // A host without the plug-in still answers services, but Plugin() throws in it.
    if (!m_options.LoadPlugin) {
        ResetHeapBaseline();
        return;
    }
    try {
        m_library = std::make_unique<PluginLibrary>(m_options.PluginPath);
        m_tracked = TrackedEntries::Table();
    } catch (...) {
        // A constructor that throws gets no destructor call, so both slots are given back by hand;
        // otherwise the next host would be refused as a second one.
        SetServiceHandler(nullptr);
        g_current = nullptr;
        throw;
    }
    if (m_options.Start)
        Start();
    // Taken after the start, so that blocks the plug-in keeps from its start onwards belong to the
    // baseline.
    ResetHeapBaseline();
}


ScriptedHost::~ScriptedHost()
{
    // Panels are closed while the library is still loaded, since closing calls into it. An
    // exception must not leave a destructor, so a failure here does not stop the rest of the
    // shutdown.
    try {
        CloseAllPanels();
    } catch (...) {
    }
    // Unloaded explicitly at this point: left to the member's own destruction, the library would
    // go after the handler and the current host had been cleared, and code running at its unload
    // would find neither.
    m_library.reset();
    SetServiceHandler(nullptr);
    g_current = nullptr;
}

// For the test's own lookups: an unknown number gives an empty text and no violation, unlike
// LangString, which serves the plug-in.
const std::string& ScriptedHost::Text(int32_t messageNumber) const
{
    static const std::string none;
    if (messageNumber < 0 || messageNumber >= static_cast<int32_t>(m_texts.size()))
        return none;
    return m_texts[messageNumber];
}

const HostInfoRecord& ScriptedHost::StartupRecord() const
{
    return *reinterpret_cast<const HostInfoRecord*>(m_record.data());
}

void ScriptedHost::ResetHeapBaseline()
{
    m_heapBaseline = PlatformAllHeapsLiveBlocks();
}

// AfterPluginCall - closes the panels the plug-in asked to close, now that
// it no longer runs on their behalf.
void ScriptedHost::AfterPluginCall()
{
    // The set is read afresh in each round, because closing a panel calls the plug-in, and the end
    // of that call comes back into this method and may empty the set further.
    while (!m_pendingCloses.empty()) {
        HANDLE handle = *m_pendingCloses.begin();
        // Removed before the lookup, so that a handle no panel shows any longer leaves the set too
        // and the loop comes to an end.
        m_pendingCloses.erase(m_pendingCloses.begin());
        if (PanelModel* panel = PanelOf(handle))
            ClosePanel(*panel);
    }
}

void ScriptedHost::Start()
{
    Plugin().SetStartupInfo(&StartupRecord());
}

// The plug-in fills a copy of the given record, so fields it leaves alone come back with the
// caller's values and can be recognised as untouched.
HostRegistration ScriptedHost::PluginInfo(const HostRegistration& initial)
{
    HostRegistration registration = initial;
    Plugin().GetPluginInfo(&registration);
    return registration;
}

HANDLE ScriptedHost::OpenPlugin(int32_t openFrom, intptr_t data)
{
    // The plug-in is asked first and the old panel closed afterwards, so a refusal leaves the
    // active panel as it was.
    HANDLE handle = Plugin().OpenPlugin(openFrom, data);
    if (handle == nullptr)
        Violation("OpenPlugin returned a null handle instead of -1");
    if (IsNoPanel(handle))
        return handle;
    PanelModel& panel = ActivePanel();
    ClosePanel(panel);
    panel.Attach(handle);
    ReadPanel(panel);
    return handle;
}

HANDLE ScriptedHost::OpenFromCommandLine(const std::string& text)
{
    // Kept in a member because the plug-in gets the bare address as an integer; a temporary text
    // would be gone once this method returned.
    m_commandLine = text;
    return OpenPlugin(4, reinterpret_cast<intptr_t>(m_commandLine.c_str()));
}

void ScriptedHost::ClosePluginPanel()
{
    ClosePanel(ActivePanel());
}

void ScriptedHost::CloseAllPanels()
{
    for (PanelModel& panel : m_panels)
        ClosePanel(panel);
}

// ReadPanel - what a host does to show a plug-in panel: its description,
// then its items (the old list given back first).
void ScriptedHost::ReadPanel(PanelModel& panel)
{
    // The handle is remembered because a call can end with the panel closed or replaced: a close
    // the plug-in asks for is carried out as soon as the outermost call returns.
    HANDLE handle = panel.Plugin();
    if (handle == nullptr)
        return;
    PanelDescription description = {};
    Plugin().GetOpenPluginInfo(handle, &description);
    // The panel no longer belongs to this handle, so the description just read must not be stored
    // with whatever the panel shows now.
    if (panel.Plugin() != handle)
        return;
    panel.Info = PanelInfoRecord::From(description);

    // A null list with a count other than 0 is handed back as well, so the plug-in gets exactly
    // what it gave.
    if (panel.PluginList() != nullptr || panel.PluginListCount() != 0) {
        PanelItem* old = panel.PluginList();
        const int32_t oldCount = panel.PluginListCount();
        // Forgotten before the call, so that a read or a close that the plug-in sets off from
        // FreeFindData finds no list and does not give it back a second time.
        panel.SetPluginList(nullptr, 0);
        Plugin().FreeFindData(handle, old, oldCount);
    }
    PanelItem* items = nullptr;
    int32_t count = 0;
    const int32_t result = Plugin().GetFindData(handle, &items, &count, 0);
    if (panel.Plugin() != handle)
        return;
    const bool addUpItem = (panel.Info.Flags & PanelAddsUpItem) != 0;
    // A negative mode means that none has been chosen yet: the first read takes the plug-in's
    // start mode, and later reads keep the mode the panel has.
    if (panel.SortMode() < 0)
        panel.SetSortMode(panel.Info.StartSortMode);
    if (result != 0) {
        // Kept as it came, pointer and count, because FreeFindData must get the same list back.
        // Sorting therefore works on the copy below.
        panel.SetPluginList(items, count);
        // A null list or a count below 1 gives an empty copy. The copied items still point at
        // texts such as the description in the plug-in's memory, which is why the list is not
        // given back until the next read or the close.
        std::vector<PanelItem> sorted(items, items + (items != nullptr && count > 0 ? count : 0));
        SortItems(handle, panel.SortMode(), sorted);
        panel.ShowPluginItems(sorted.data(), static_cast<int32_t>(sorted.size()), addUpItem);
    } else {
        // When GetFindData fails the panel is shown empty, apart from the ".." item if the plug-in
        // wants one.
        panel.ShowPluginItems(nullptr, 0, addUpItem);
    }
}

// SortItems - orders a plug-in panel's items as the host does in a sort
// mode: the plug-in's Compare decides first; where it answers -2 the
// host's own order holds (names for mode 1, descriptions for mode 8, both
// ignoring case; equal items keep the plug-in's order). Mode 0 keeps the
// plug-in's order altogether.
void ScriptedHost::SortItems(HANDLE panel, int32_t sortMode, std::vector<PanelItem>& items)
{
    if (sortMode <= 0)
        return;
    // The host's own order: descriptions for mode 8, where a missing one counts as empty and so
    // sorts first, and names for the other modes.
    auto hostOrder = [sortMode](const PanelItem& first, const PanelItem& second) {
        if (sortMode == 8)
            return strcasecmp(first.Description ? first.Description : "", second.Description ? second.Description : "");
        return strcasecmp(first.Name, second.Name);
    };
    // A stable sort keeps items that compare as equal in the order the plug-in listed them. The
    // comparison calls the plug-in, so each one also adds a line to the log.
    std::stable_sort(items.begin(), items.end(), [&](const PanelItem& first, const PanelItem& second) {
        int32_t order = Plugin().Compare(panel, &first, &second, static_cast<uint32_t>(sortMode));
        // Has to be replaced before the sign is tested, since -2 would otherwise read as "first is
        // smaller" for both orders of a pair. For "b.txt" against "A.txt" the names decide and the
        // result is positive, so "A.txt" comes first.
        if (order == -2)
            order = hostOrder(first, second);
        return order < 0;
    });
}

// RedrawPanel - what a host does to draw a plug-in panel: it asks for the
// description and shows its title. The description read with the items
// stays the panel's Info.
void ScriptedHost::RedrawPanel(PanelModel& panel)
{
    HANDLE handle = panel.Plugin();
    if (handle == nullptr)
        return;
    PanelDescription description = {};
    Plugin().GetOpenPluginInfo(handle, &description);
    // A missing title is kept as an empty text, so the list has one entry for each redraw of a
    // plug-in panel.
    m_shownTitles.push_back(description.PanelTitle != nullptr ? description.PanelTitle : "");
}

// ClosePanel - gives the plug-in's list back and closes its panel; the file
// panel it covered comes back.
void ScriptedHost::ClosePanel(PanelModel& panel)
{
    HANDLE handle = panel.Plugin();
    if (handle == nullptr)
        return;
    // Drops a close still waiting for this panel, as when OpenPlugin replaces it; the handle must
    // not be looked up again once the plug-in has closed it.
    m_pendingCloses.erase(handle);
    if (panel.PluginList() != nullptr || panel.PluginListCount() != 0) {
        PanelItem* items = panel.PluginList();
        const int32_t count = panel.PluginListCount();
        // Forgotten before the plug-in is called, as in ReadPanel, so the list cannot be given
        // back twice.
        panel.SetPluginList(nullptr, 0);
        Plugin().FreeFindData(handle, items, count);
    }
    Plugin().ClosePlugin(handle);
    // Comes last, so that services the plug-in calls with its handle while it closes still find
    // the panel.
    panel.Detach();
}

// Returns the plug-in's answer, where 0 leaves the key to the host. On a file panel the key goes
// straight to the host and the result is 0.
int32_t ScriptedHost::PressKey(int32_t key, uint32_t controlState)
{
    PanelModel& panel = ActivePanel();
    LogCall("key " + std::to_string(key) + " state " + std::to_string(controlState));
    if (!panel.IsPlugin()) {
        HostHandlesKey(panel, key, controlState);
        return 0;
    }
    HANDLE handle = panel.Plugin();
    const int32_t result =
        Plugin().ProcessKey(handle, key, controlState);
    // The plug-in may leave a key to the host and still have closed its panel while handling it;
    // the key must not then act on the file panel that came back.
    if (result == 0 && panel.Plugin() == handle)
        HostHandlesKey(panel, key, controlState);
    return result;
}

// HostHandlesKey - the few keys the host acts on itself: Enter on ".." or a
// folder of a plug-in panel changes its directory; cursor keys and Insert
// move and mark; Ctrl+R reads a plug-in panel again.
void ScriptedHost::HostHandlesKey(PanelModel& panel, int32_t key, uint32_t controlState)
{
    const int32_t current = panel.Current();
    if (controlState == 0 && key == HostKey::Enter) {
        // The position may lie past the last item, as in an empty panel, and must be checked
        // before the item is read.
        if (!panel.IsPlugin() || current >= panel.ItemCount())
            return;
        const PanelItem& item = panel.Item(current);
        if (std::strcmp(item.Name, "..") != 0 && !(item.Attributes & FileAttributeDirectory))
            return;
        HANDLE handle = panel.Plugin();
        // Copied because the plug-in may have the panel read again from within SetDirectory, which
        // replaces the items that the reference points into.
        const std::string name = item.Name;
        Plugin().SetDirectory(handle, name.c_str(), 0);
        // The answer of SetDirectory is not looked at: the panel is read again either way,
        // provided it still belongs to the same handle.
        if (panel.Plugin() == handle)
            ReadPanel(panel);
        return;
    }
    if (controlState == HostKey::Ctrl && key == HostKey::R) {
        ReadPanel(panel);
        return;
    }
    if (controlState != 0)
        return;
    switch (key) {
    case HostKey::Up:
        panel.SetCurrent(current - 1);
        break;
    case HostKey::Down:
        panel.SetCurrent(current + 1);
        break;
    case HostKey::Home:
        panel.SetCurrent(0);
        break;
    case HostKey::End:
        panel.SetCurrent(panel.ItemCount() - 1);
        break;
    case HostKey::Insert:
        // Insert toggles the mark and moves on to the next item; an empty panel has no item to
        // mark.
        if (current < panel.ItemCount()) {
            panel.Select(current, !panel.IsSelected(current));
            panel.SetCurrent(current + 1);
        }
        break;
    default:
        break;
    }
}

void ScriptedHost::RefreshPanel()
{
    ReadPanel(ActivePanel());
}

int32_t ScriptedHost::SendIdle()
{
    PanelModel& panel = ActivePanel();
    if (!panel.IsPlugin())
        return 0;
    HANDLE handle = panel.Plugin();
    constexpr int32_t IdleEvent = 2;
    return Plugin().ProcessEvent(handle, IdleEvent, nullptr);
}

int32_t ScriptedHost::CopyToPluginPanel(int32_t move)
{
    PanelModel& target = PassivePanel();
    if (!target.IsPlugin()) {
        Violation("CopyToPluginPanel: the passive panel is no plug-in panel");
        return 0;
    }
    // A copy is handed over, so what the plug-in changes in the items does not reach the panel
    // directly.
    std::vector<PanelItem> items = ActivePanel().Selection();
    HANDLE handle = target.Plugin();
    // Keeps the items as they were before the call; UnmarkCopiedItems gets both states and can
    // tell what the plug-in changed.
    const std::vector<PanelItem> before = items;
    const int32_t result = Plugin().PutFiles(handle, items.empty() ? nullptr : items.data(),
                                             static_cast<int32_t>(items.size()), move, 0);
    UnmarkCopiedItems(before, items);
    return result;
}

int32_t ScriptedHost::Configure(int32_t itemNumber)
{
    return Plugin().Configure(itemNumber);
}

int32_t ScriptedHost::CompareItems(int32_t first, int32_t second, uint32_t sortMode)
{
    PanelModel& panel = ActivePanel();
    HANDLE handle = panel.Plugin();
    // Copied so that the plug-in's Compare works on items that stay put even if the panel is read
    // again meanwhile. The answer is returned as given, -2 included, without the host's own order
    // stepping in.
    const PanelItem a = panel.Item(first);
    const PanelItem b = panel.Item(second);
    return Plugin().Compare(handle, &a, &b, sortMode);
}

// Answers wait in a queue, and each ShowMenu takes the oldest. An answer left over from one menu
// is therefore used by the next one.
void ScriptedHost::AnswerMenu(int32_t choice, int32_t breakCode)
{
    m_menuAnswers.push_back({choice, breakCode});
}

// Boxes without buttons take no answer, so answers need to be queued just for boxes that have
// some.
void ScriptedHost::AnswerMessageBox(int32_t button)
{
    m_boxAnswers.push_back(button);
}

void ScriptedHost::AnswerDialog(DialogScript script)
{
    m_dialogAnswers.push_back(std::move(script));
}

// Clears what was recorded so far but leaves violations, unanswered questions and queued answers
// alone, so a check at the end still sees problems from earlier steps.
void ScriptedHost::ClearRecords()
{
    m_boxes.clear();
    m_menus.clear();
    m_dialogs.clear();
    m_panelCommands.clear();
    m_viewers.clear();
    m_codeTableQueries.clear();
    m_editorCommands.clear();
    m_viewerCommands.clear();
    m_log.clear();
    m_shownTitles.clear();
    m_screenSaves = 0;
    m_screenFlushes = 0;
    m_versionQueries = 0;
    m_editor.Redraws = 0;
}

PanelModel* ScriptedHost::PanelOf(HANDLE panel)
{
    // The value -1 names the active panel, whether it is a file panel or a plug-in panel, so a
    // result from here does not prove that the panel is the plug-in's.
    if (panel == INVALID_HANDLE_VALUE)
        return &ActivePanel();
    for (PanelModel& model : m_panels)
        if (model.Plugin() == panel)
            return &model;
    return nullptr;
}

// ---- Services ----

void ScriptedHost::Violation(const std::string& what)
{
    // A violation is recorded, not thrown, and the service goes on to return an answer, so one run
    // can gather several of them.
    m_violations.push_back(what);
    LogCall("VIOLATION " + what);
}

int32_t ScriptedHost::ShowMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title,
                               const char* bottom, const char* helpTopic, const int32_t* breakKeys,
                               int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    MenuRecord record;
    record.Caller = Caller();
    record.X = x;
    record.Y = y;
    record.MaxHeight = maxHeight;
    record.Flags = flags;
    record.Title = OptionalText(title);
    record.Bottom = OptionalText(bottom);
    record.HelpTopic = OptionalText(helpTopic);
    if (breakKeys != nullptr) {
        std::vector<int32_t> keys;
        // The keys end with a zero; the bound keeps the record at 256 keys at most if none is
        // found.
        for (int i = 0; breakKeys[i] != 0 && i < 256; ++i)
            keys.push_back(breakKeys[i]);
        record.BreakKeys = keys;
    }
    record.HasBreakCode = breakCode != nullptr;
    for (int32_t i = 0; items != nullptr && i < count; ++i)
        record.Entries.push_back({FieldText(items[i].Text, sizeof(items[i].Text)), items[i].IsSelected != 0,
                                  items[i].IsChecked != 0, items[i].IsSeparator != 0});
    LogCall("ShowMenu " + record.Title.value_or(""));

    if (m_menuAnswers.empty()) {
        // Without a queued answer the record's initial answer is returned, and the menu is noted
        // by its title so that the test can report it.
        m_unanswered.push_back("menu \"" + record.Title.value_or("") + "\"");
        m_unansweredQuestions.push_back(m_unanswered.back());
    } else {
        const MenuAnswer answer = m_menuAnswers.front();
        m_menuAnswers.pop_front();
        record.Answered = true;
        record.Answer = answer.Choice;
        record.BreakCode = answer.BreakCode;
        // With 3 entries, 0 to 2 are valid choices and 3 is a violation. Negative choices pass,
        // and in either case the answer is returned as scripted.
        if (answer.Choice >= count)
            Violation("menu answer " + std::to_string(answer.Choice) + " beyond its " + std::to_string(count) +
                      " entries");
    }
    // Written even when no answer was queued, so the plug-in does not read its own old value.
    if (breakCode != nullptr)
        *breakCode = record.BreakCode;
    // Read out before the record is moved into the list.
    const int32_t result = record.Answer;
    m_menus.push_back(std::move(record));
    return result;
}

int32_t ScriptedHost::ShowMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines,
                                     int32_t lineCount, int32_t buttonCount)
{
    MessageBoxRecord record;
    record.Caller = Caller();
    record.Flags = flags;
    record.HelpTopic = OptionalText(helpTopic);
    for (int32_t i = 0; lines != nullptr && i < lineCount; ++i)
        record.Lines.push_back(lines[i] != nullptr ? lines[i] : "");
    record.ButtonCount = buttonCount;
    LogCall("ShowMessageBox " + record.Title());
    // The lines must hold the title and one line for each button: a box with 2 buttons needs at
    // least 3 lines.
    if (buttonCount < 0 || lineCount < buttonCount + 1)
        Violation("message box with " + std::to_string(lineCount) + " lines and " + std::to_string(buttonCount) +
                  " buttons");

    // Stays -1 for a box without buttons and for one that nobody answered.
    int32_t result = -1;
    if (buttonCount > 0) {
        if (m_boxAnswers.empty()) {
            m_unanswered.push_back("message box \"" + record.Title() + "\"");
            // A box with a single button leaves nothing to decide, so it is listed as unanswered
            // but not as an unanswered question.
            if (buttonCount > 1)
                m_unansweredQuestions.push_back(m_unanswered.back());
        } else {
            result = m_boxAnswers.front();
            m_boxAnswers.pop_front();
            record.Answered = true;
            if (result >= buttonCount)
                Violation("message box answer " + std::to_string(result) + " beyond its buttons");
        }
    }
    record.Answer = result;
    m_boxes.push_back(std::move(record));
    return result;
}

int32_t ScriptedHost::RunDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic,
                                DialogItem* items, int32_t count, DialogHandler handler)
{
    DialogRecord record;
    record.Caller = Caller();
    record.WithHandler = handler != nullptr;
    record.X1 = x1;
    record.Y1 = y1;
    record.X2 = x2;
    record.Y2 = y2;
    record.HelpTopic = OptionalText(helpTopic);
    for (int32_t i = 0; items != nullptr && i < count; ++i)
        record.Shown.push_back(DialogItemRecord::From(items[i]));
    // The first item's text serves as the dialog's title in the log and in the list of unanswered
    // questions.
    const std::string title = record.Shown.empty() ? std::string() : record.Shown.front().Text;
    LogCall(std::string(handler ? "RunDialogEx " : "RunDialog ") + title);
    m_dialogs.push_back(std::move(record));
    // An index is kept instead of a reference, because a dialog opened from this one's handler
    // appends its own record and may move the others.
    const size_t recordIndex = m_dialogs.size() - 1;

    // The running dialogs form a stack with the innermost at the back. Handles are numbered
    // upwards and not reused, so a message to a finished dialog is recognised as such.
    m_runningDialogs.push_back({reinterpret_cast<HANDLE>(m_nextDialog++), items, count, handler, recordIndex});
    if (m_dialogAnswers.empty()) {
        m_unanswered.push_back("dialog \"" + title + "\"");
        m_unansweredQuestions.push_back(m_unanswered.back());
    } else {
        const DialogScript script = m_dialogAnswers.front();
        // Taken off the queue before the actions run, so that a dialog opened by one of them gets
        // the next script and not this one again.
        m_dialogAnswers.pop_front();
        m_dialogs[recordIndex].Answered = true;
        for (const DialogAction& action : script.Actions) {
            // An action may have closed the dialog, through a button or the handler; what the
            // script still holds is then dropped. The entry is looked up anew each time because
            // nested dialogs may move the stack's entries.
            if (m_runningDialogs.back().Closed)
                break;
            ApplyDialogAction(m_runningDialogs.back(), action);
        }
        // The script's own result applies just when no action has closed the dialog; otherwise the
        // result set by that action stands.
        if (!m_runningDialogs.back().Closed) {
            m_runningDialogs.back().Closed = true;
            m_runningDialogs.back().Result = script.CloseWith;
        }
    }

    // Copied before the entry leaves the stack, since the result is needed afterwards.
    const RunningDialog dialog = m_runningDialogs.back();
    m_runningDialogs.pop_back();
    DialogRecord& finished = m_dialogs[recordIndex];
    // The second snapshot shows the items as the script and the handler left them, for comparison
    // with the Shown one.
    for (int32_t i = 0; items != nullptr && i < count; ++i)
        finished.Closed.push_back(DialogItemRecord::From(items[i]));
    finished.Result = dialog.Result;
    return dialog.Result;
}

// Finds just dialogs still on the stack. The pointer may go stale as soon as another dialog starts
// or ends.
ScriptedHost::RunningDialog* ScriptedHost::DialogOf(HANDLE dialog)
{
    for (RunningDialog& running : m_runningDialogs)
        if (running.Handle == dialog)
            return &running;
    return nullptr;
}

// ApplyDialogAction - one user action on the running dialog. Typing,
// checking and choosing change the items as the user would see them; a
// click goes to the handler when there is one, else a button closes the
// dialog and a check box toggles.
void ScriptedHost::ApplyDialogAction(RunningDialog& dialog, const DialogAction& action)
{
    // A wrong item number skips this one action; the actions after it still run.
    if (action.Item < 0 || action.Item >= dialog.Count) {
        Violation("dialog script names item " + std::to_string(action.Item) + " of " +
                  std::to_string(dialog.Count));
        return;
    }
    DialogItem& item = dialog.Items[action.Item];
    // Typing, checking and choosing change the items without a message to the handler, which hears
    // of clicks alone.
    switch (action.ActionKind) {
    case DialogAction::Kind::SetText:
        CopyField(item.Text, DialogTextSize, action.Text);
        break;
    case DialogAction::Kind::SetCheck:
        item.State = action.Value;
        break;
    case DialogAction::Kind::SelectEntry: {
        // Just a combo box has a list behind State; for other kinds the value must not be taken
        // for an address, so choosing in them ends as a violation.
        HostList* list = item.Kind == DialogComboBox ? reinterpret_cast<HostList*>(item.State) : nullptr;
        if (list == nullptr || action.Value < 0 || action.Value >= list->ItemsNumber) {
            Violation("dialog script chooses entry " + std::to_string(action.Value) + " of item " +
                      std::to_string(action.Item));
            break;
        }
        // The old choice is cleared first so that exactly one entry is selected afterwards. The
        // item's text then follows the chosen entry, as the plug-in may read either.
        for (int32_t i = 0; i < list->ItemsNumber; ++i)
            list->Items[i].Flags &= ~ListEntrySelected;
        list->Items[action.Value].Flags |= ListEntrySelected;
        CopyField(item.Text, DialogTextSize, FieldText(list->Items[action.Value].Text, sizeof(ListEntry::Text)));
        break;
    }
    case DialogAction::Kind::Click:
        if (dialog.Handler != nullptr) {
            // With a handler the host neither closes the dialog nor toggles the box itself: the
            // dialog ends early just if the plug-in sends the close message.
            SendToHandler(dialog, HostDialogMessage::ButtonClick, action.Item, 0);
        } else if (item.Kind == DialogButton) {
            dialog.Closed = true;
            // The button's item number becomes the result that RunDialog returns.
            dialog.Result = action.Item;
        } else if (item.Kind == DialogCheckBox) {
            item.State = item.State ? 0 : 1;
        }
        break;
    }
}

intptr_t ScriptedHost::SendToHandler(RunningDialog& dialog, int32_t message, int32_t param1, intptr_t param2)
{
    // Copied up front because the handler may open a dialog of its own, which grows the stack and
    // can leave the reference pointing at freed memory.
    const HANDLE handle = dialog.Handle;
    const size_t recordIndex = dialog.Record;
    const DialogHandler handler = dialog.Handler;
    LogCall("dialog handler " + std::to_string(message) + " " + std::to_string(param1));
    const intptr_t result = handler(handle, message, param1, param2);
    // Added once the handler has returned, so messages the plug-in sent from within it stand
    // before it in the record. The leading true marks a message to the handler, false one from the
    // plug-in.
    m_dialogs[recordIndex].Messages.push_back({true, message, param1, param2, result});
    return result;
}

intptr_t ScriptedHost::DialogSendMessage(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    RunningDialog* running = DialogOf(dialog);
    LogCall("DialogSendMessage " + std::to_string(message) + " " + std::to_string(param1));
    if (running == nullptr) {
        Violation("DialogSendMessage to a dialog that is not running");
        return 0;
    }
    intptr_t result = 0;
    if (message == HostDialogMessage::Close) {
        // Just marks the dialog as closed. The handler goes on to its end, and RunDialog stops
        // before the next action and returns param1.
        running->Closed = true;
        running->Result = param1;
        result = 1;
    } else if (message == HostDialogMessage::SetItem) {
        if (param1 < 0 || param1 >= running->Count || param2 == 0)
            Violation("DialogSendMessage set item " + std::to_string(param1) + " without a valid item");
        else {
            // Replaces the whole item, State included, so an edit or combo box must bring a valid
            // address along in it. Number and pointer are checked above, before the copy.
            running->Items[param1] = *reinterpret_cast<const DialogItem*>(param2);
            result = 1;
        }
    }
    // Messages of other kinds are recorded too, with the result 0 and without a violation.
    m_dialogs[running->Record].Messages.push_back({false, message, param1, param2, result});
    return result;
}

intptr_t ScriptedHost::DialogDefaultHandler(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    LogCall("DialogDefaultHandler " + std::to_string(message) + " " + std::to_string(param1));
    if (DialogOf(dialog) == nullptr)
        Violation("DialogDefaultHandler for a dialog that is not running");
    // The host has no default behaviour to add: the call is logged and 0 is returned for each
    // message.
    return 0;
}

const char* ScriptedHost::LangString(int32_t messageNumber)
{
    if (messageNumber < 0 || messageNumber >= static_cast<int32_t>(m_texts.size())) {
        Violation("LangString asked for message " + std::to_string(messageNumber) +
                  ", which the language file does not hold");
        return "";
    }
    // The address points into the host's own texts, which are read once in the constructor, so the
    // plug-in may keep it while the host lives.
    return m_texts[messageNumber].c_str();
}

int32_t ScriptedHost::PanelCommand(HANDLE panel, int32_t command, void* parameter)
{
    PanelCommandRecord record;
    record.Caller = Caller();
    record.Panel = panel;
    record.Command = command;
    record.HasParameter = parameter != nullptr;
    if (command == PanelSetViewMode && parameter != nullptr)
        record.ViewMode = *static_cast<const int32_t*>(parameter);
    if (command == PanelRedraw && parameter != nullptr) {
        record.HasPosition = true;
        record.Current = static_cast<const int32_t*>(parameter)[0];
        record.Top = static_cast<const int32_t*>(parameter)[1];
    }
    // Recorded before the panel is looked up, so commands that are refused below appear in the
    // records too.
    m_panelCommands.push_back(record);
    LogCall("PanelCommand " + std::to_string(command) + (panel == INVALID_HANDLE_VALUE ? " active" : " plug-in"));

    PanelModel* model = PanelOf(panel);
    if (model == nullptr) {
        // While OpenPlugin runs, the plug-in may already name the panel it
        // is about to return (a command-line print updates "its" panel); a
        // host finds no such panel yet and does nothing.
        if (IsPanelBeingOpened(panel)) {
            LogCall("PanelCommand " + std::to_string(command) + " for the panel being opened: no such panel yet");
            return 0;
        }
        Violation("PanelCommand " + std::to_string(command) + " for a panel handle the host does not show");
        return 0;
    }
    switch (command) {
    case PanelClose:
        if (!model->IsPlugin()) {
            Violation("PanelCommand 0 on a file panel");
            return 0;
        }
        // The close is just noted, since the plug-in asking for it is usually still running. The
        // handles form a set, so asking twice closes the panel once.
        m_pendingCloses.insert(model->Plugin());
        // With no plug-in call under way, no returning call would carry out the close, so it is
        // done at once.
        if (m_callDepth == 0)
            AfterPluginCall();
        return 1;
    case PanelGetSnapshot:
        if (parameter == nullptr) {
            Violation("PanelCommand 1 without a snapshot record");
            return 0;
        }
        model->FillSnapshot(*static_cast<PanelSnapshot*>(parameter));
        return 1;
    case PanelUpdate:
        // Calls the plug-in again from within its own call, for the description and the items. A
        // file panel has nothing to read, and the answer is still 1.
        ReadPanel(*model);
        return 1;
    case PanelRedraw:
        // A redraw without a position leaves the cursor and the top line where they are.
        if (record.HasPosition) {
            model->SetCurrent(record.Current);
            model->SetTop(record.Top);
        }
        RedrawPanel(*model);
        return 1;
    case PanelRedrawOther:
        return 1;
    case PanelSetViewMode:
        if (parameter == nullptr) {
            Violation("PanelCommand 12 without a view mode");
            return 0;
        }
        // Taken from the record, which holds the value just because the parameter was found not to
        // be null.
        model->SetViewMode(record.ViewMode);
        return 1;
    default:
        Violation("PanelCommand " + std::to_string(command) + " is not one the host offers");
        return 0;
    }
}

HANDLE ScriptedHost::SaveScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    LogCall("SaveScreenArea " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
            std::to_string(y2));
    ++m_screenSaves;
    // No picture is kept, just a number for each save, so that RestoreScreen can match the two.
    const intptr_t screen = m_nextScreen++;
    m_savedScreens.insert(screen);
    return reinterpret_cast<HANDLE>(screen);
}

void ScriptedHost::RestoreScreen(HANDLE screen)
{
    LogCall("RestoreScreenArea");
    // Erasing finds nothing for an unknown handle and for one restored before, so restoring twice
    // is a violation.
    if (m_savedScreens.erase(reinterpret_cast<intptr_t>(screen)) == 0)
        Violation("RestoreScreenArea of a screen that is not saved");
}

int32_t ScriptedHost::OpenViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2, uint32_t flags)
{
    ViewerRecord record;
    record.Caller = Caller();
    record.FileName = fileName != nullptr ? fileName : "";
    record.Title = title != nullptr ? title : "";
    record.X1 = x1;
    record.Y1 = y1;
    record.X2 = x2;
    record.Y2 = y2;
    record.Flags = flags;
    // The contents are read during the call, so the record still has them if the plug-in deletes
    // the file afterwards.
    std::ifstream file(record.FileName, std::ios::binary);
    if (file) {
        std::ostringstream contents;
        contents << file.rdbuf();
        record.FileExisted = true;
        record.Contents = contents.str();
    }
    LogCall("OpenViewer " + record.Title);
    const int32_t result = record.FileExisted ? 1 : 0;
    m_viewers.push_back(std::move(record));
    return result;
}

int32_t ScriptedHost::CodeTableQuery(int32_t command, void* buffer, int32_t size)
{
    CodeTableQueryRecord record;
    record.Size = size;
    if (command == CodeTableDetect) {
        record.Detect = true;
        if (size < 0 || static_cast<size_t>(size) > DetectionLimit)
            Violation("detection asked over " + std::to_string(size) + " bytes");
        // The length is brought into range before the buffer is read: 20000 becomes 16384 and -5
        // becomes 0.
        const int32_t length = std::max<int32_t>(0, std::min<int32_t>(size, DetectionLimit));
        if (buffer != nullptr)
            record.Text.assign(static_cast<const char*>(buffer), length);
        record.Result = m_tables.Detect(reinterpret_cast<const unsigned char*>(record.Text.data()),
                                        static_cast<int32_t>(record.Text.size()));
        LogCall("CodeTableQuery detect");
    } else {
        record.Table = command;
        if (size != static_cast<int32_t>(sizeof(CodeTableRecord)) || buffer == nullptr)
            Violation("table query with size " + std::to_string(size));
        // Filling writes a whole record, so a buffer stated to be smaller is not touched. A larger
        // size is a violation but is still filled.
        const bool filled = buffer != nullptr && size >= static_cast<int32_t>(sizeof(CodeTableRecord)) &&
                            m_tables.Fill(command, *static_cast<CodeTableRecord*>(buffer));
        // Success returns the table's own number, so 0 is a valid answer for table 0 and -1 alone
        // means failure.
        record.Result = filled ? command : -1;
        LogCall("CodeTableQuery " + std::to_string(command));
    }
    m_codeTableQueries.push_back(record);
    return record.Result;
}

void ScriptedHost::ScreenText(int32_t x, int32_t y, int32_t color, const char* text)
{
    LogCall(text == nullptr ? std::string("ScreenText flush") : "ScreenText " + std::string(text));
    // A null text is the request to bring the screen up to date, and is counted apart from drawn
    // texts.
    if (text == nullptr)
        ++m_screenFlushes;
}

int32_t ScriptedHost::EditorCommand(int32_t command, void* parameter)
{
    EditorCommandRecord record;
    record.Command = command;
    record.HasParameter = parameter != nullptr;
    LogCall("EditorCommand " + std::to_string(command));
    int32_t result = 0;
    // Without an open editor each command gives 0, but it is still recorded below.
    if (m_editor.Open) {
        EditorState& state = m_editor.State;
        const int32_t lineCount = static_cast<int32_t>(m_editor.Lines.size());
        switch (command) {
        case EditorGetInfo:
            if (parameter != nullptr) {
                EditorState& out = *static_cast<EditorState*>(parameter);
                out = state;
                // The name and the line count come from the model after the copy, because the test
                // sets them outside State. The pointer holds as long as the model's name is
                // unchanged.
                out.FileName = m_editor.FileName.c_str();
                out.TotalLines = lineCount;
                result = 1;
            }
            break;
        case EditorGetString:
            if (parameter != nullptr) {
                EditorLine& line = *static_cast<EditorLine*>(parameter);
                // The number -1 asks for the line the cursor is on; the record's own LineNumber is
                // left as it came.
                const int32_t number = line.LineNumber == -1 ? state.CurLine : line.LineNumber;
                if (number >= 0 && number < lineCount) {
                    const std::string& text = m_editor.Lines[number];
                    line.Text = text.c_str();
                    line.Length = static_cast<int32_t>(text.size());
                    line.LineEnd = m_editor.LineEnd.c_str();
                    // Lines added after the block was set have no entry in Selection and count as
                    // outside it.
                    const bool inBlock = state.BlockType != 0 && number < static_cast<int32_t>(m_editor.Selection.size());
                    line.SelStart = inBlock ? m_editor.Selection[number].first : -1;
                    line.SelEnd = inBlock ? m_editor.Selection[number].second : -1;
                    result = 1;
                }
            }
            break;
        case EditorSetPosition:
            if (parameter != nullptr) {
                const EditorPosition& position = *static_cast<const EditorPosition*>(parameter);
                record.Position = position;
                auto set = [](int32_t& field, int32_t value) {
                    if (value != -1)
                        field = value;
                };
                set(state.CurLine, position.Line);
                set(state.CurPos, position.Column);
                set(state.CurTabPos, position.TabPos);
                set(state.TopScreenLine, position.TopScreenLine);
                set(state.LeftPos, position.LeftPos);
                set(state.Overtype, position.Overtype);
                result = 1;
            }
            break;
        case EditorRedraw:
            ++m_editor.Redraws;
            result = 1;
            break;
        default:
            break;
        }
    }
    record.Result = result;
    m_editorCommands.push_back(record);
    return result;
}

intptr_t ScriptedHost::AdvancedCommand(int32_t command, void* parameter)
{
    LogCall("AdvancedCommand " + std::to_string(command));
    if (command != 0) {
        Violation("AdvancedCommand " + std::to_string(command) + " is not one the host offers");
        return 0;
    }
    ++m_versionQueries;
    // The version goes out both through the parameter, when there is one, and as the result.
    if (parameter != nullptr)
        *static_cast<uint32_t*>(parameter) = m_options.Version;
    return static_cast<intptr_t>(m_options.Version);
}

int32_t ScriptedHost::ViewerCommand(int32_t command, void* parameter)
{
    ViewerCommandRecord record;
    record.Command = command;
    LogCall("ViewerCommand " + std::to_string(command));
    int32_t result = 0;
    if (command == 0 && parameter != nullptr && m_viewer.Open) {
        ViewerState& state = *static_cast<ViewerState*>(parameter);
        // The caller has to set StructSize before the call; it is compared with the host's own
        // size for the record.
        if (state.StructSize != static_cast<int32_t>(sizeof(ViewerState)))
            Violation("ViewerCommand 0 with record size " + std::to_string(state.StructSize));
        state.ViewerId = 1;
        // Points into the viewer model, so the name is valid as long as the model is not changed.
        state.FileName = m_viewer.FileName.c_str();
        state.TableNum = m_viewer.TableNum;
        state.AnsiMode = m_viewer.AnsiMode;
        state.Unicode = m_viewer.Unicode;
        state.Hex = m_viewer.Hex;
        result = 1;
    }
    record.Result = result;
    m_viewerCommands.push_back(record);
    return result;
}
