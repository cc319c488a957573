// The host core's panels: showing a plug-in panel as a file manager does
// (description, items, sort order, redraws, closes), the keys the user
// presses on it, copies onto it, and the panel commands the plug-in sends.
#include "HostCore.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool IsNoPanel(HANDLE handle)
{
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

} // namespace

// AfterPluginCall - closes the panels the plug-in asked to close, now that
// it no longer runs on their behalf.
void HostCore::AfterPluginCall()
{
    while (!m_pendingCloses.empty()) {
        HANDLE handle = *m_pendingCloses.begin();
        m_pendingCloses.erase(m_pendingCloses.begin());
        if (PanelModel* panel = PanelOf(handle))
            ClosePanel(*panel);
    }
}

HANDLE HostCore::OpenPlugin(int32_t openFrom, intptr_t data)
{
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

HANDLE HostCore::OpenFromCommandLine(const std::string& text)
{
    m_commandLine = text;
    return OpenPlugin(4, reinterpret_cast<intptr_t>(m_commandLine.c_str()));
}

void HostCore::ClosePluginPanel()
{
    ClosePanel(ActivePanel());
}

void HostCore::CloseAllPanels()
{
    for (PanelModel& panel : m_panels)
        ClosePanel(panel);
}

// GiveListBack - hands the items the panel shows back to the plug-in
// (FreeFindData), forgetting them first.
void HostCore::GiveListBack(PanelModel& panel)
{
    if (panel.PluginList() == nullptr && panel.PluginListCount() == 0)
        return;
    PanelItem* items = panel.PluginList();
    const int32_t count = panel.PluginListCount();
    panel.SetPluginList(nullptr, 0);
    Plugin().FreeFindData(panel.Plugin(), items, count);
}

// ReadPanel - what a host does to show a plug-in panel: its description,
// then its items (the old list given back first).
void HostCore::ReadPanel(PanelModel& panel)
{
    HANDLE handle = panel.Plugin();
    if (handle == nullptr)
        return;
    PanelDescription description = {};
    Plugin().GetOpenPluginInfo(handle, &description);
    if (panel.Plugin() != handle)
        return;
    panel.Info = PanelInfoRecord::From(description);

    GiveListBack(panel);
    PanelItem* items = nullptr;
    int32_t count = 0;
    const int32_t result = Plugin().GetFindData(handle, &items, &count, 0);
    if (panel.Plugin() != handle)
        return;
    const bool addUpItem = (panel.Info.Flags & PanelAddsUpItem) != 0;
    if (panel.SortMode() < 0)
        panel.SetSortMode(panel.Info.StartSortMode);
    if (result != 0) {
        panel.SetPluginList(items, count);
        // The order is sorted, not the items: the panel's copy of them is
        // its only one, made once in that order.
        std::vector<int32_t> order(items != nullptr && count > 0 ? static_cast<size_t>(count) : 0);
        for (size_t index = 0; index < order.size(); ++index)
            order[index] = static_cast<int32_t>(index);
        SortItems(handle, panel.SortMode(), items, order);
        panel.ShowPluginItems(items, order, addUpItem);
    } else {
        panel.ShowPluginItems(nullptr, {}, addUpItem);
    }
}

// SortItems - orders a plug-in panel's items as the host does in a sort
// mode: the plug-in's Compare decides first; where it answers -2 the
// host's own order holds (names for mode 1, descriptions for mode 8, both
// ignoring case; equal items keep the plug-in's order). Mode 0 keeps the
// plug-in's order altogether. order holds indexes into items.
void HostCore::SortItems(HANDLE panel, int32_t sortMode, const PanelItem* items, std::vector<int32_t>& order)
{
    if (sortMode <= 0)
        return;
    auto hostOrder = [sortMode](const PanelItem& first, const PanelItem& second) {
        if (sortMode == 8)
            return strcasecmp(first.Description ? first.Description : "", second.Description ? second.Description : "");
        return strcasecmp(first.Name, second.Name);
    };
    std::stable_sort(order.begin(), order.end(), [&](int32_t firstIndex, int32_t secondIndex) {
        const PanelItem& first = items[firstIndex];
        const PanelItem& second = items[secondIndex];
        int32_t result = Plugin().Compare(panel, &first, &second, static_cast<uint32_t>(sortMode));
        if (result == -2)
            result = hostOrder(first, second);
        return result < 0;
    });
}

// RedrawPanel - what a host does to draw a plug-in panel: it asks for the
// description and shows its title. The description read with the items
// stays the panel's Info.
void HostCore::RedrawPanel(PanelModel& panel)
{
    HANDLE handle = panel.Plugin();
    if (handle == nullptr)
        return;
    PanelDescription description = {};
    Plugin().GetOpenPluginInfo(handle, &description);
    m_shownTitles.push_back(description.PanelTitle != nullptr ? description.PanelTitle : "");
}

// ClosePanel - gives the plug-in's list back and closes its panel; the file
// panel it covered comes back.
void HostCore::ClosePanel(PanelModel& panel)
{
    HANDLE handle = panel.Plugin();
    if (handle == nullptr)
        return;
    m_pendingCloses.erase(handle);
    GiveListBack(panel);
    Plugin().ClosePlugin(handle);
    panel.Detach();
}

int32_t HostCore::PressKey(int32_t key, uint32_t controlState)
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
    if (result == 0 && panel.Plugin() == handle)
        HostHandlesKey(panel, key, controlState);
    return result;
}

// HostHandlesKey - the few keys the host acts on itself: Enter on ".." or a
// folder of a plug-in panel changes its directory; cursor keys and Insert
// move and mark; Ctrl+R reads a plug-in panel again.
void HostCore::HostHandlesKey(PanelModel& panel, int32_t key, uint32_t controlState)
{
    const int32_t current = panel.Current();
    if (controlState == 0 && key == HostKey::Enter) {
        if (!panel.IsPlugin() || current >= panel.ItemCount())
            return;
        const PanelItem& item = panel.Item(current);
        if (std::strcmp(item.Name, "..") != 0 && !(item.Attributes & FileAttributeDirectory))
            return;
        HANDLE handle = panel.Plugin();
        const std::string name = item.Name;
        Plugin().SetDirectory(handle, name.c_str(), 0);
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
        if (current < panel.ItemCount()) {
            panel.Select(current, !panel.IsSelected(current));
            panel.SetCurrent(current + 1);
        }
        break;
    default:
        break;
    }
}

void HostCore::RefreshPanel()
{
    ReadPanel(ActivePanel());
}

int32_t HostCore::SendIdle()
{
    PanelModel& panel = ActivePanel();
    if (!panel.IsPlugin())
        return 0;
    HANDLE handle = panel.Plugin();
    constexpr int32_t IdleEvent = 2;
    return Plugin().ProcessEvent(handle, IdleEvent, nullptr);
}

int32_t HostCore::CopyToPluginPanel(int32_t move)
{
    PanelModel& target = PassivePanel();
    if (!target.IsPlugin()) {
        Violation("CopyToPluginPanel: the passive panel is no plug-in panel");
        return 0;
    }
    std::vector<PanelItem> items = ActivePanel().Selection();
    HANDLE handle = target.Plugin();
    const std::vector<PanelItem> before = items;
    const int32_t result = Plugin().PutFiles(handle, items.empty() ? nullptr : items.data(),
                                             static_cast<int32_t>(items.size()), move, 0);
    UnmarkCopiedItems(before, items);
    return result;
}

int32_t HostCore::CompareItems(int32_t first, int32_t second, uint32_t sortMode)
{
    PanelModel& panel = ActivePanel();
    HANDLE handle = panel.Plugin();
    const PanelItem a = panel.Item(first);
    const PanelItem b = panel.Item(second);
    return Plugin().Compare(handle, &a, &b, sortMode);
}

PanelModel* HostCore::PanelOf(HANDLE panel)
{
    if (panel == INVALID_HANDLE_VALUE)
        return &ActivePanel();
    for (PanelModel& model : m_panels)
        if (model.Plugin() == panel)
            return &model;
    return nullptr;
}

int32_t HostCore::PanelCommand(HANDLE panel, int32_t command, void* parameter)
{
    PanelCommandRecord record;
    record.Caller = Caller();
    record.Order = NextRecordOrder();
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
        m_pendingCloses.insert(model->Plugin());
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
        ReadPanel(*model);
        return 1;
    case PanelRedraw:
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
        model->SetViewMode(record.ViewMode);
        return 1;
    default:
        Violation("PanelCommand " + std::to_string(command) + " is not one the host offers");
        return 0;
    }
}
