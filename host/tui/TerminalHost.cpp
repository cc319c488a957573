// The full-screen host: the two-panel screen, its keys, and the services
// the core passes to its front.
#include "TerminalHost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DialogWindow.h"
#include "EditorWindow.h"
#include "FileListing.h"
#include "FixedText.h"
#include "KeyBar.h"
#include "KeyHelpWindow.h"
#include "MenuWindow.h"
#include "MessageWindow.h"
#include "PanelView.h"
#include "ScreenText.h"
#include "ViewerWindow.h"

namespace {

// The largest file the editor opens: it holds the whole text as lines.
constexpr uint64_t LargestEditedFile = 16u << 20;
// The bit in the flags of PresentMessageBox that makes the box a warning.
constexpr uint32_t WarningFlag = 1;
// The bit in the flags of PresentMenu; the host's own menus set the field of the request directly.
constexpr uint32_t AutomaticHotKeys = 4;
constexpr int32_t OpenFromPluginsMenu = 1;
// The first index of the plug-in's KeyBar table and the size of KeyBarGroupStates. The two are
// read with the same index, so number and order have to stay in step.
constexpr int32_t KeyBarGroups = 7;

// The modifier groups of the plug-in's key bar, in its order.
const uint32_t KeyBarGroupStates[KeyBarGroups] = {
    ControlState::None,
    ControlState::Ctrl,
    ControlState::Alt,
    ControlState::Shift,
    ControlState::Ctrl | ControlState::Shift,
    ControlState::Alt | ControlState::Shift,
    ControlState::Ctrl | ControlState::Alt,
};

// The host's own labels: plain function keys only.
const char* const HostLabels[12] = {"Help", "", "View", "Edit", "Copy", "", "", "", "Config", "Quit", "Plugin", ""};

// The host's own keys, as F1 lists them.
const KeyHelpLine HostKeys[] = {
    {"Tab", "the other panel"},
    {"Up, Down, PgUp, PgDn", "move the cursor"},
    {"Insert", "mark the item"},
    {"Enter", "enter a folder or a printer; run the command line"},
    {"F3, F4", "view, edit the file (file panel)"},
    {"F5", "copy (print) onto the plug-in's panel on the other side"},
    {"F9", "configure the plug-in"},
    {"F10", "quit"},
    {"Ctrl+C", "quit at once; in a window: close the window only"},
    {"F11", "the plug-ins menu"},
    {"F12", "hold Ctrl, Alt, Shift or Alt+Shift for the next key"},
    {"Ctrl+R", "read the panel again"},
    {"prn:FILE", "on the command line: print FILE (prn: alone opens the panel)"},
    {"Mouse", "click: cursor; double click: Enter; key bar: its key"},
};

} // namespace

TerminalHost::TerminalHost(TerminalHostOptions options, TerminalScreen& screen)
    : m_screen(screen), m_ui(screen, [this] { DrawPanels(); }), m_idleMilliseconds(options.IdleMilliseconds),
      m_confirmQuit(options.ConfirmQuit), m_core(std::move(options.Host), *this)
{
    // A new size shows the panels from their first rows again, as far as
    // the cursor lets them.
    m_ui.SetResizeHandler([this] {
        m_core.ActivePanel().SetTop(0);
        m_core.PassivePanel().SetTop(0);
    });
    // Both directories are set before ReadFilePanels, which lists whatever folder each panel
    // names. A folder that cannot be listed leaves its panel without new items.
    m_core.ActivePanel().SetDirectory(options.Directory);
    m_core.PassivePanel().SetDirectory(options.Directory);
    ReadFilePanels();
}

// ---- The screen ----

PanelArea TerminalHost::LeftArea() const
{
    // The two lowest rows belong to the command line and the key bar. A screen of 81 by 25 gives a
    // left panel of 40 columns and a right one of 41, both 23 rows high with 18 rows of items.
    return {0, 0, m_screen.Width() / 2, std::max(3, m_screen.Height() - 2)};
}

PanelArea TerminalHost::RightArea() const
{
    const int width = m_screen.Width();
    // Taking the rest of the width, not half of it, gives the odd column to the right panel and
    // leaves no gap.
    return {width / 2, 0, width - width / 2, std::max(3, m_screen.Height() - 2)};
}

void TerminalHost::DrawPanels()
{
    DrawPanel(m_screen, LeftPanel(), LeftArea(), m_leftActive);
    DrawPanel(m_screen, RightPanel(), RightArea(), !m_leftActive);
    DrawCommandLine();
    DrawPanelKeyBar();
}

void TerminalHost::DrawCommandLine()
{
    const int y = m_screen.Height() - 2;
    std::string prompt = ActiveDirectory() + ">";
    const std::string latched = ControlStateName(LatchedState());
    m_screen.Fill(0, y, m_screen.Width(), 1, Paint::CommandLine);
    // The latched name takes two brackets and a blank before it. On 80 columns "Ctrl" leaves 73
    // for the line, and the label stands in columns 74 to 79.
    const int room = m_screen.Width() - (latched.empty() ? 0 : static_cast<int>(latched.size()) + 3);
    std::string line = prompt + m_commandLine;
    // Keeps the end of the line, where the user types, one short of the room so that the cursor
    // has a cell behind it. With room for 80, a line of 100 loses its first 21 and the cursor
    // stands at column 79.
    if (static_cast<int>(line.size()) >= room)
        line = line.substr(line.size() - room + 1);
    m_screen.Put(0, y, Paint::CommandLine, line);
    if (!latched.empty())
        m_screen.Put(m_screen.Width() - static_cast<int>(latched.size()) - 2, y, Paint::KeyLabel, "[" + latched + "]");
    // With a window open the panels are drawn only as its background, and the cursor is not theirs
    // to place.
    if (!m_ui.HasLayers())
        m_screen.ShowCursor(static_cast<int>(line.size()), y);
}

// DrawPanelKeyBar - the group of the modifier held (latched): the host's
// labels, over which the plug-in's panel puts its own (an empty one hides
// the host's).
void TerminalHost::DrawPanelKeyBar()
{
    const uint32_t state = LatchedState();
    int group = 0;
    for (int i = 0; i < KeyBarGroups; ++i)
        if (KeyBarGroupStates[i] == state)
            group = i;
    std::string labels[12];
    for (int key = 0; key < 12; ++key)
        labels[key] = state == ControlState::None ? HostLabels[key] : "";
    PanelModel& panel = m_core.ActivePanel();
    if (panel.IsPlugin())
        for (int key = 0; key < 12; ++key)
            if (panel.Info.KeyBar[group][key])
                labels[key] = *panel.Info.KeyBar[group][key];
    // F12 names the group it latches next.
    static const uint32_t next[] = {ControlState::Ctrl, ControlState::Alt, ControlState::Shift,
                                    ControlState::Alt | ControlState::Shift, ControlState::None};
    static const uint32_t order[] = {ControlState::None, ControlState::Ctrl, ControlState::Alt, ControlState::Shift,
                                     ControlState::Alt | ControlState::Shift};
    // The two tables are read in step: with Alt latched order[2] matches and next[2] names Shift.
    // This runs last, so the name of the next group replaces even a label the plug-in gave F12.
    for (size_t i = 0; i < 5; ++i)
        if (order[i] == state)
            labels[11] = next[i] == ControlState::None ? "Plain" : ControlStateName(next[i]);
    DrawKeyBar(m_screen, labels);
}

// The directory that commands and relative names refer to. While the plug-in's panel is active,
// this is the folder of the file panel on the other side. With the plug-in on both sides it is
// empty: the prompt is a bare ">" and ReadFilePanels leaves the working directory alone.
std::string TerminalHost::ActiveDirectory()
{
    PanelModel& panel = m_core.ActivePanel();
    if (!panel.IsPlugin())
        return panel.Directory();
    PanelModel& other = m_core.PassivePanel();
    return other.IsPlugin() ? std::string() : other.Directory();
}

// Lists the file panels afresh and puts the user's place back. Run calls it after each key, mouse
// and idle event it handles, so files made or removed by the plug-in, the editor or another
// program show up without a key for it. It also moves the process to the active directory.
void TerminalHost::ReadFilePanels()
{
    for (PanelModel* panel : {&m_core.ActivePanel(), &m_core.PassivePanel()}) {
        if (panel->IsPlugin())
            continue;
        std::vector<PanelItem> items;
        // A folder that cannot be read at the moment keeps the items it showed before.
        if (!ListDirectory(panel->Directory(), items))
            continue;
        // The cursor's name, the marks and the scroll position are taken before SetItems replaces
        // the list they belong to. Names are kept and not indexes, because a new or removed file
        // shifts the indexes.
        const std::string current = panel->Current() < panel->ItemCount() ? panel->ItemName(panel->Current()) : "";
        std::set<std::string> marked;
        for (int32_t i = 0; i < panel->ItemCount(); ++i)
            if (panel->IsSelected(i))
                marked.insert(panel->ItemName(i));
        const int32_t top = panel->Top();
        const int32_t oldCurrent = panel->Current();
        panel->SetItems(items);
        int32_t found = -1;
        for (int32_t i = 0; i < panel->ItemCount(); ++i) {
            if (marked.count(panel->ItemName(i)))
                panel->Select(i);
            if (found < 0 && panel->ItemName(i) == current)
                found = i;
        }
        // When the item under the cursor is gone, the cursor keeps its index or falls back to the
        // last item: at index 7 of 8 items, with that file deleted, it moves to 6.
        panel->SetCurrent(found >= 0 ? found : std::min(oldCurrent, panel->ItemCount() - 1));
        // Only the old scroll position is put back here; DrawPanel corrects it if the cursor would
        // be out of view.
        panel->SetTop(top);
    }
    // Names the plug-in is given are the active file panel's, as in a file
    // manager that works in the directory it shows.
    const std::string directory = ActiveDirectory();
    // This moves the whole process, which is why main makes its paths absolute before it builds
    // the host. If chdir fails the process stays in the directory it was in.
    if (!directory.empty() && chdir(directory.c_str()) != 0)
        return;
}

void TerminalHost::ChangeDirectory(PanelModel& panel, const std::string& directory)
{
    std::vector<PanelItem> items;
    // Listed before the panel is touched, so a folder that cannot be read leaves the panel where
    // it was.
    if (!ListDirectory(directory, items)) {
        ShowNotice("Folder", "The folder " + directory + " cannot be read.");
        return;
    }
    const std::string previous = panel.Directory();
    panel.SetDirectory(directory);
    panel.SetItems(items);
    // Going up puts the cursor on the folder that was left.
    const size_t slash = previous.find_last_of('/');
    // The last part of the old path: on the way from /srv/data/docs to /srv/data it is docs, the
    // item to look for in the new list.
    const std::string left = slash == std::string::npos ? previous : previous.substr(slash + 1);
    for (int32_t i = 0; i < panel.ItemCount(); ++i)
        if (panel.ItemName(i) == left && previous.size() > directory.size())
            panel.SetCurrent(i);
    // Reads the new folder once more, which keeps the cursor just set because it is found again by
    // name, and moves the working directory along.
    ReadFilePanels();
}

// ---- The main loop ----

void TerminalHost::Run()
{
    // Each round draws, waits for one event and handles it. HandleMouse and HandleKey return false
    // when the user has chosen to quit, which is the only way out besides the interrupt and
    // Ctrl+C; those two skip the question that F10 asks.
    for (;;) {
        // A session may last long: the core's records of calls are for tests.
        m_core.ClearRecords();
        // With a window still open, the panels are not drawn over it from here.
        if (!m_ui.HasLayers()) {
            DrawPanels();
            m_screen.Show();
        }
        const TerminalKey key = m_ui.NextKey(m_idleMilliseconds);
        if (key.What == TerminalKey::Kind::Interrupt)
            return;
        if (key.What == TerminalKey::Kind::Idle) {
            // The plug-in has its turn first, so the listing that follows already shows files its
            // refresh made or removed.
            SendIdleToPanels();
            ReadFilePanels();
            continue;
        }
        if (key.What == TerminalKey::Kind::Mouse) {
            if (!HandleMouse(key))
                return;
            ReadFilePanels();
            continue;
        }
        if (key.What != TerminalKey::Kind::Key)
            continue;
        // Ctrl+C leaves at once, as the interrupt key does.
        if (key.Is('C', ControlState::Ctrl))
            return;
        if (!HandleKey(key))
            return;
        ReadFilePanels();
    }
}

// SendIdleToPanels - the idle event drives the plug-in's monitor refresh,
// of a queue shown on the passive side too.
void TerminalHost::SendIdleToPanels()
{
    constexpr int32_t IdleEvent = 2;
    // The panel on the passive side is told first, the active one last; file panels are passed
    // over.
    for (PanelModel* panel : {&m_core.PassivePanel(), &m_core.ActivePanel()})
        if (panel->IsPlugin())
            m_core.Plugin().ProcessEvent(panel->Plugin(), IdleEvent, nullptr);
}

bool TerminalHost::ConfirmQuit()
{
    if (!m_confirmQuit)
        return true;
    MessageRequest request;
    request.Title = "Quit";
    request.Text = {"Do you want to quit quillet-tui?"};
    request.Buttons = {"Yes", "No"};
    // Only 0, the index of "Yes", quits. Any other result keeps the host running.
    return RunMessageBox(m_ui, request) == 0;
}

// HandleMouse - a click on the key bar is its key; on a panel it makes
// that panel active and puts the cursor on the item (a double click then
// presses Enter); the wheel moves the cursor of the panel under it.
bool TerminalHost::HandleMouse(const TerminalKey& event)
{
    using Action = TerminalKey::MouseAction;
    // The lowest row is the key bar; it is tested first because it lies outside both panel areas.
    if (event.MouseY == m_screen.Height() - 1) {
        const int number = KeyBarKeyAt(event.MouseX);
        if (number == 0 || event.Action == Action::WheelUp || event.Action == Action::WheelDown)
            return true;
        const TerminalKey pressed = FunctionKeyPressed(number);
        // Where the click gives no key press, there is nothing to handle and true keeps the host
        // running. Otherwise the answer of HandleKey is passed on, so a click on F10 can quit as
        // the key does.
        return pressed.What != TerminalKey::Kind::Key || HandleKey(pressed);
    }
    const PanelArea left = LeftArea(), right = RightArea();
    const bool onLeft = event.MouseX < right.X;
    const PanelArea& area = onLeft ? left : right;
    if (event.MouseY >= area.Y + area.Height)
        return true;
    PanelModel& panel = onLeft ? LeftPanel() : RightPanel();
    constexpr int WheelLines = 3;
    if (event.Action == Action::WheelUp || event.Action == Action::WheelDown) {
        const int step = event.Action == Action::WheelUp ? -WheelLines : WheelLines;
        // The lower limit is applied last, so an empty panel, whose last index would be -1, gets
        // 0. From item 1 a turn upwards gives -2 and ends at 0. The wheel does not change which
        // panel is active.
        panel.SetCurrent(std::max(0, std::min(panel.Current() + step, panel.ItemCount() - 1)));
        return true;
    }
    // The core's active panel and m_leftActive change together, or the frame drawn as active would
    // not be the panel that gets the keys. The listing that follows moves the working directory to
    // the new side.
    if (onLeft != m_leftActive) {
        m_core.SwitchPanels();
        m_leftActive = onLeft;
        ReadFilePanels();
    }
    // The items begin two rows below the panel's upper edge. In a panel at row 0 a click on screen
    // row 5 is item row 3, and with the top item at 10 it means item 13.
    const int row = event.MouseY - (area.Y + 2);
    if (row < 0 || row >= area.ItemRows())
        return true;
    const int32_t index = panel.Top() + row;
    if (index >= panel.ItemCount())
        return true;
    panel.SetCurrent(index);
    if (event.Action == Action::DoubleClick) {
        // Enter on the item, whatever the command line holds.
        TerminalKey enter;
        enter.What = TerminalKey::Kind::Key;
        enter.Code = VirtualKey::Enter;
        // Goes past HandleKey, where Enter with text on the command line would run that text and
        // not open the item.
        if (panel.IsPlugin())
            HandlePluginPanelKey(enter);
        else
            HandleFilePanelKey(enter);
    }
    return true;
}

// The keys common to both kinds of panel. What is taken here does not reach the plug-in's panel:
// F10, Tab, F1, F11 and F9, and Enter and Backspace while the command line holds text. With an
// empty command line those last two go on to the panel. The result is false only when the user
// confirms quitting.
bool TerminalHost::HandleKey(const TerminalKey& key)
{
    if (key.IsFunction(10))
        return !ConfirmQuit();
    if (key.Is(VirtualKey::Tab)) {
        m_core.SwitchPanels();
        // Has to go with each SwitchPanels that lasts, because the drawing and the mouse use it to
        // tell which side is active.
        m_leftActive = !m_leftActive;
        ReadFilePanels();
        return true;
    }
    if (key.IsFunction(1)) {
        ShowHelp();
        return true;
    }
    if (key.IsFunction(11)) {
        ShowPluginsMenu();
        return true;
    }
    if (key.IsFunction(9)) {
        ShowConfigurationMenu();
        return true;
    }
    if (key.Is(VirtualKey::Enter) && !m_commandLine.empty()) {
        RunCommand();
        return true;
    }
    if (key.Is(VirtualKey::Backspace) && !m_commandLine.empty()) {
        m_commandLine.pop_back();
        return true;
    }
    if (m_core.ActivePanel().IsPlugin())
        HandlePluginPanelKey(key);
    else
        HandleFilePanelKey(key);
    return true;
}

// HandlePluginPanelKey - every key goes to the plug-in first; what it
// leaves is the host's (the core's own keys, then paging and typing into
// the command line).
void TerminalHost::HandlePluginPanelKey(const TerminalKey& key)
{
    // A character without a key code has nothing PressKey could be given, so it goes straight to
    // the command line.
    if (key.Code == 0) {
        if (key.IsText())
            m_commandLine += m_screen.FromWide(key.Character);
        return;
    }
    // Any result but 0 means that the key has been used, and the host must not act on it a second
    // time.
    const int32_t taken = m_core.PressKey(key.Code, key.State);
    if (taken != 0)
        return;
    PanelModel& panel = m_core.ActivePanel();
    // The screen less the command line, the key bar and the five rows of a panel without items: on
    // 25 rows a page is 18, as many as ItemRows gives.
    const int32_t page = std::max(1, m_screen.Height() - 7);
    if (key.Is(VirtualKey::PageDown))
        panel.SetCurrent(panel.Current() + page);
    else if (key.Is(VirtualKey::PageUp))
        panel.SetCurrent(panel.Current() - page);
    else if (key.Is(VirtualKey::Escape))
        m_commandLine.clear();
    else if (key.IsText())
        m_commandLine += m_screen.FromWide(key.Character);
}

// Here the host comes first and the core gets only the keys left at the end, the reverse of
// HandlePluginPanelKey. An empty panel has no item, and Enter, F3 and F4 then do nothing.
void TerminalHost::HandleFilePanelKey(const TerminalKey& key)
{
    PanelModel& panel = m_core.ActivePanel();
    const bool hasItem = panel.Current() < panel.ItemCount();
    const PanelItem* item = hasItem ? &panel.Item(panel.Current()) : nullptr;
    // A string of its own, because ChangeDirectory replaces the list that item points into while
    // it still uses the path.
    const std::string path = item != nullptr ? EnterDirectory(panel.Directory(), item->Name) : std::string();
    const int32_t page = std::max(1, m_screen.Height() - 7);
    if (key.Is(VirtualKey::Enter)) {
        // Enter on a plain file does nothing; F3 and F4 in turn pass over folders.
        if (item != nullptr && (item->Attributes & FileAttributeDirectory))
            ChangeDirectory(panel, path);
    } else if (key.IsFunction(3)) {
        if (item != nullptr && !(item->Attributes & FileAttributeDirectory))
            ViewFile(path);
    } else if (key.IsFunction(4)) {
        if (item != nullptr && !(item->Attributes & FileAttributeDirectory))
            EditFile(path);
    } else if (key.IsFunction(5)) {
        CopyToOtherPanel();
    } else if (key.Is(VirtualKey::PageDown)) {
        panel.SetCurrent(panel.Current() + page);
    } else if (key.Is(VirtualKey::PageUp)) {
        panel.SetCurrent(panel.Current() - page);
    } else if (key.Is(VirtualKey::Escape)) {
        m_commandLine.clear();
    } else if (key.IsText()) {
        m_commandLine += m_screen.FromWide(key.Character);
    } else if (key.Is('R', ControlState::Ctrl)) {
        ReadFilePanels();
    } else {
        m_core.PressKey(key.Code, key.State);
    }
}

void TerminalHost::RunCommand()
{
    // The command line is emptied before the command runs, so it is clear again whatever the
    // command does, also when it is refused below.
    const std::string line = m_commandLine;
    m_commandLine.clear();
    const HostRegistration registration = m_core.PluginInfo();
    const std::string prefix = registration.CommandPrefix != nullptr ? registration.CommandPrefix : "";
    // The length is tested before the character behind the prefix is read. The prefix has to be
    // followed directly by a colon and its case does not matter: with the prefix prn, PRN:a.txt is
    // accepted and prnx:a.txt is not. A plug-in without a prefix has every line refused.
    if (prefix.empty() || line.size() <= prefix.size() || line[prefix.size()] != ':' ||
        strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) != 0) {
        ShowNotice("Command line", "This host runs only the plug-in's commands: " + prefix + ":FILE, " + prefix +
                                       ":sel:, " + prefix + ":cur:, or " + prefix + ": alone for its panel.");
        return;
    }
    // The whole line goes on, prefix included.
    m_core.RunCommandLine(line);
}

// Lets the user choose among the entries the plug-in registered for its menu or its configuration.
// The result is the entry's index; a negative one means that nothing was chosen, and the callers
// then do nothing.
int32_t TerminalHost::ChoosePluginEntry(const std::string& title, bool configuration)
{
    const HostRegistration registration = m_core.PluginInfo();
    const char* const* strings = configuration ? registration.PluginConfigStrings : registration.PluginMenuStrings;
    const int32_t count = configuration ? registration.PluginConfigStringsNumber : registration.PluginMenuStringsNumber;
    MenuRequest request;
    request.Title = title;
    request.AutomaticHotKeys = true;
    for (int32_t i = 0; strings != nullptr && i < count; ++i) {
        MenuLine line;
        // A null entry still takes a line, since leaving it out would shift the index of each
        // entry after it.
        line.Text = strings[i] != nullptr ? strings[i] : "";
        request.Lines.push_back(line);
    }
    if (request.Lines.empty()) {
        ShowNotice(title, "The plug-in offers nothing here.");
        return -1;
    }
    return RunMenu(m_ui, request).Index;
}

void TerminalHost::ShowPluginsMenu()
{
    const int32_t entry = ChoosePluginEntry("Plugins", false);
    if (entry >= 0)
        m_core.OpenPlugin(OpenFromPluginsMenu, entry);
}

void TerminalHost::ShowConfigurationMenu()
{
    const int32_t entry = ChoosePluginEntry("Plugins configuration", true);
    if (entry >= 0)
        m_core.Configure(entry);
}

// Given to the viewer and the editor as the function that opens the plug-ins menu over them. The
// menu only decides whether the plug-in is called: the index itself is not passed on.
void TerminalHost::PickFromMenu(bool inEditor)
{
    if (ChoosePluginEntry("Plugins", false) < 0)
        return;
    if (inEditor)
        m_core.PickInEditorMenu();
    else
        m_core.PickInViewerMenu();
}

// ShowHelp - the keys of the panel the user is on: on the plug-in's panel
// first the keys its key bar names in every modifier group, then the
// host's own.
void TerminalHost::ShowHelp()
{
    std::vector<KeyHelpLine> lines;
    PanelModel& panel = m_core.ActivePanel();
    if (panel.IsPlugin()) {
        // A line with an empty key serves as a heading, and one with both parts empty as the gap
        // before the next.
        lines.push_back({"", "This panel (" + panel.Info.PanelTitle.value_or("plug-in") + ")"});
        for (int group = 0; group < KeyBarGroups; ++group)
            for (int key = 0; key < 12; ++key)
                if (panel.Info.KeyBar[group][key] && !panel.Info.KeyBar[group][key]->empty())
                    lines.push_back({ModifiedKeyName(KeyBarGroupStates[group], "F" + std::to_string(key + 1)),
                                     *panel.Info.KeyBar[group][key]});
        lines.push_back({"", ""});
    }
    lines.push_back({"", "The host"});
    lines.insert(lines.end(), std::begin(HostKeys), std::end(HostKeys));
    ShowKeyHelp(m_ui, "Keys", lines);
}

void TerminalHost::ShowNotice(const std::string& title, const std::string& text)
{
    MessageRequest request;
    request.Title = title;
    // A line of its own for each part, so a long file name wraps alone.
    request.Text.clear();
    // Runs once even for an empty text, which gives one empty line. The refusal in EditFile
    // becomes three lines: the path, the limit and the hint at F3.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        request.Text.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    request.Buttons = {"OK"};
    RunMessageBox(m_ui, request);
}

// CopyToOtherPanel - F5 on a file panel: its marked files (or the one under
// the cursor) go to the plug-in's panel on the other side.
void TerminalHost::CopyToOtherPanel()
{
    if (!m_core.PassivePanel().IsPlugin()) {
        ShowNotice("Copy", "Open the plug-in's panel on the other side first (F11 or prn: there).");
        return;
    }
    // With nothing marked and no item to take, the key is ignored without a notice.
    if (m_core.ActivePanel().Selection().empty())
        return;
    m_core.CopyToPluginPanel();
    // Both panels show what the copy changed, as after any copy.
    m_core.SwitchPanels();
    // RefreshPanel works on the active panel, so the sides are switched around it. The two
    // switches cancel out, which is why m_leftActive is left alone here, unlike in HandleKey. The
    // kind of panel is asked again because the copy has run in between.
    if (m_core.ActivePanel().IsPlugin())
        m_core.RefreshPanel();
    m_core.SwitchPanels();
}

// ViewFile - the viewer reads what it shows, so no size is too large; an
// allocation that fails on the way is reported, not the end of the host.
void TerminalHost::ViewFile(const std::string& path)
{
    ViewerModel& viewer = m_core.Viewer();
    // The model belongs to the core and outlives the window, so it is emptied first and carries
    // nothing over from the file viewed before.
    viewer = ViewerModel();
    viewer.Open = true;
    viewer.FileName = path;
    // A request the allocator cannot meet throws bad_alloc, one beyond the largest size of a
    // string or vector throws length_error. They share no closer base than std::exception, so each
    // has its handler.
    try {
        if (!RunViewer(m_ui, viewer, DecodeLocaleText(path), [this]() { PickFromMenu(false); }))
            ShowNotice("View", "The file " + path + " cannot be read: " + std::strerror(errno) + ".");
    } catch (const std::bad_alloc&) {
        ShowNotice("View", "There is not enough memory to view " + path + ".");
    } catch (const std::length_error&) {
        ShowNotice("View", "There is not enough memory to view " + path + ".");
    }
    // Reached after a failed read and after the memory errors too, so the core's model does not
    // stay open without a window.
    viewer.Open = false;
}

// EditFile - the editor holds the whole text, so a file above its limit is
// refused (the viewer shows it), and memory that runs out while the text
// is read is reported.
void TerminalHost::EditFile(const std::string& path)
{
    struct stat status = {};
    // A file of exactly 16 MiB is still opened. If stat itself fails the size is not judged, and
    // the attempt to open the file below decides.
    if (stat(path.c_str(), &status) == 0 && static_cast<uint64_t>(status.st_size) > LargestEditedFile) {
        ShowNotice("Edit", path + "\nis larger than " + std::to_string(LargestEditedFile >> 20) +
                               " MiB: too large to edit.\nF3 views it.");
        return;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ShowNotice("Edit", "The file " + path + " cannot be read.");
        return;
    }
    EditorModel& editor = m_core.Editor();
    try {
        // Lives only inside the try block, so the raw bytes are gone before the editor runs and
        // the text is not held twice.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        editor = EditorModel();
        editor.Lines = EditorLinesOf(bytes);
    } catch (const std::bad_alloc&) {
        // Memory can run out before or after the model was reset above; this reset leaves it empty
        // in both cases, not with the text of an earlier file.
        editor = EditorModel();
        ShowNotice("Edit", "There is not enough memory to edit " + path + ".");
        return;
    } catch (const std::length_error&) {
        editor = EditorModel();
        ShowNotice("Edit", "There is not enough memory to edit " + path + ".");
        return;
    }
    // Set only once the text is loaded, so none of the refusals above leaves the model marked as
    // open. It stays set while RunEditor runs, and so also while the plug-in is called through
    // PickFromMenu.
    editor.Open = true;
    editor.FileName = path;
    editor.State.EditorId = 1;
    editor.State.TableNum = -1;
    editor.ClearBlock();
    RunEditor(m_ui, editor, [this]() { PickFromMenu(true); });
    editor.Open = false;
}

// ---- Services the core passes on ----

int32_t TerminalHost::PresentMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title,
                                  const char* bottom, const char* helpTopic, const int32_t* breakKeys,
                                  int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    MenuRequest request;
    request.Title = title != nullptr ? title : "";
    request.Bottom = bottom != nullptr ? bottom : "";
    request.AutomaticHotKeys = (flags & AutomaticHotKeys) != 0;
    // The list of break keys ends with a 0; at most 256 are taken.
    for (int i = 0; breakKeys != nullptr && breakKeys[i] != 0 && i < 256; ++i)
        request.BreakKeys.push_back(breakKeys[i]);
    for (int32_t i = 0; items != nullptr && i < count; ++i) {
        MenuLine line;
        // The text is an array of fixed size in the entry, so its size goes along as the bound.
        line.Text = FieldText(items[i].Text, sizeof(items[i].Text));
        line.Selected = items[i].IsSelected != 0;
        line.Checked = items[i].IsChecked != 0;
        line.Separator = items[i].IsSeparator != 0;
        // Separators get a line as well, which keeps the line numbers equal to the indexes of the
        // plug-in's items and lets the choice be returned as it is.
        request.Lines.push_back(line);
    }
    const MenuChoice choice = RunMenu(m_ui, request);
    // A caller that passes no place for the break key still gets the index of the line.
    if (breakCode != nullptr)
        *breakCode = choice.BreakIndex;
    m_ui.RedrawAll();
    return choice.Index;
}

int32_t TerminalHost::PresentMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines,
                                        int32_t lineCount, int32_t buttonCount)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; lines != nullptr && i < lineCount; ++i)
        texts.push_back(lines[i] != nullptr ? lines[i] : "");
    // At most all lines but the first can be buttons, so the title is not turned into one. Without
    // lines the limit is -1, and the outer max makes it 0.
    buttonCount = std::max(0, std::min(buttonCount, static_cast<int32_t>(texts.size()) - 1));
    MessageRequest request;
    request.Warning = (flags & WarningFlag) != 0;
    if (!texts.empty())
        request.Title = texts.front();
    for (size_t i = 1; i < texts.size(); ++i) {
        if (static_cast<int32_t>(texts.size() - i) <= buttonCount)
            request.Buttons.push_back(texts[i]);
        else
            request.Text.push_back(texts[i]);
    }
    const int32_t result = RunMessageBox(m_ui, request);
    // A box without buttons is not wiped here, so it can stay in view while the plug-in goes on
    // working.
    if (buttonCount > 0)
        m_ui.RedrawAll();
    return result;
}

int32_t TerminalHost::PresentDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic,
                                    DialogItem* items, int32_t count, DialogHandler handler)
{
    DialogWindow dialog(m_ui, x1, y1, x2, y2, items, count, handler);
    // Entered in the list before Run, because the plug-in's handler may send messages to the
    // dialog while it runs, and SendToDialog finds it only there. A dialog opened from that
    // handler is added behind it.
    m_dialogs.push_back(&dialog);
    struct Finished
    {
        std::vector<DialogWindow*>& Dialogs;
        // Runs on an exception as well. Dialogs end in the reverse order of their start, so the
        // last entry is this one, and it leaves the list before the window itself is destroyed.
        ~Finished() { Dialogs.pop_back(); }
    } finished{m_dialogs};
    const int32_t result = dialog.Run();
    m_ui.RedrawAll();
    return result;
}

intptr_t TerminalHost::SendToDialog(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    m_core.LogCall("DialogSendMessage " + std::to_string(message) + " " + std::to_string(param1));
    // The whole list is searched, not just its end, so a dialog beneath another one can be reached
    // too.
    for (DialogWindow* running : m_dialogs)
        if (running->Handle() == dialog)
            return running->Receive(message, param1, param2);
    // A handle of a dialog that has ended, or was not started, is recorded as a violation and
    // answered with 0.
    m_core.Violation("DialogSendMessage to a dialog that is not running");
    return 0;
}

intptr_t TerminalHost::DialogDefault(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    return 0;
}

HANDLE TerminalHost::SaveScreenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The handle is a running number and not an address. Each save gets a new one, so an old
    // handle does not come to mean a later save.
    const intptr_t handle = m_nextSavedArea++;
    m_savedAreas.emplace(handle, m_screen.Save(x1, y1, x2, y2));
    return reinterpret_cast<HANDLE>(handle);
}

void TerminalHost::RestoreScreenArea(HANDLE screen)
{
    const auto found = m_savedAreas.find(reinterpret_cast<intptr_t>(screen));
    // A handle is good for one restore, since the entry is erased below; a second use is recorded
    // and leaves the screen as it is.
    if (found == m_savedAreas.end()) {
        m_core.Violation("RestoreScreenArea of a screen that is not saved");
        return;
    }
    m_screen.Restore(*found->second);
    m_screen.Show();
    // Comes last because Restore reads the saved cells through found.
    m_savedAreas.erase(found);
}

// WriteScreenText - the console colour's low half is the text, the high
// half the background; the terminal shows it in the panel's colours.
void TerminalHost::WriteScreenText(int32_t x, int32_t y, int32_t color, const char* text)
{
    // A null text writes nothing and only brings what was put so far to the terminal; a text by
    // itself is put without a Show.
    if (text == nullptr) {
        m_screen.Show();
        return;
    }
    m_screen.Put(x, y, Paint::Panel, text);
}

int32_t TerminalHost::PresentViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2, uint32_t flags)
{
    // A model of its own leaves the core's viewer alone, which may belong to a file the user is
    // viewing with F3. The null passed for the menu function means that this viewer has no way to
    // PickFromMenu.
    ViewerModel shown;
    shown.Open = true;
    shown.FileName = fileName != nullptr ? fileName : "";
    // The plug-in's title is in the console code page, a file name without
    // one the file system's.
    bool viewed = false;
    // Running out of memory gives the plug-in the same answer as a file that cannot be read, 0,
    // with no notice from the host. The screen is redrawn in either case.
    try {
        viewed = RunViewer(m_ui, shown, title != nullptr ? m_screen.ToWide(title) : DecodeLocaleText(shown.FileName),
                           nullptr);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    m_ui.RedrawAll();
    return viewed ? 1 : 0;
}
