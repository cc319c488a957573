// One panel of the stand-in host: a file panel with items the test gives,
// or, while the plug-in's panel is open on it, the plug-in's items. It
// answers the snapshot command as a two-panel file manager does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostRecords.h"

// A copy of one column layout the plug-in described.
struct ColumnLayoutRecord
{
    std::string Types;
    std::string Widths;
    std::vector<std::optional<std::string>> Titles;   // one per column; none keeps the host's title
    int32_t FullScreen = 0;
    int32_t DetailedStatus = 0;
    int32_t AlignExtensions = 0;
    int32_t CaseConversion = 0;
    std::string StatusTypes;
    std::string StatusWidths;
};

// The host's own title of a column type ("N": "Name"), for the columns whose
// title the plug-in leaves to the host; a type it has none for is its own.
std::string HostColumnTitle(const std::string& type);

// A copy of the last panel description, taken when GetOpenPluginInfo
// returned. Texts the plug-in left null are none.
struct PanelInfoRecord
{
    int32_t StructSize = 0;
    uint32_t Flags = 0;
    std::optional<std::string> HostFile;
    std::optional<std::string> CurDir;
    std::optional<std::string> Format;
    std::optional<std::string> PanelTitle;
    int32_t InfoLinesNumber = 0;
    int32_t DescrFilesNumber = 0;
    std::vector<ColumnLayoutRecord> PanelModes;
    int32_t StartPanelMode = 0;
    int32_t StartSortMode = 0;
    int32_t StartSortOrder = 0;
    bool HasKeyBar = false;
    // [group][key]: groups plain, Ctrl, Alt, Shift, Ctrl+Shift, Alt+Shift,
    // Ctrl+Alt; keys F1..F12 at 0..11.
    std::optional<std::string> KeyBar[7][12];
    std::optional<std::string> ShortcutData;

    static PanelInfoRecord From(const PanelDescription& description);
};

// Panel flag: the host adds the ".." item in front of the plug-in's items.
constexpr uint32_t PanelAddsUpItem = 8;

class PanelModel
{
public:
    // A file item as the host lists files.
    static PanelItem FileItem(const std::string& name, uint32_t size = 0, uint32_t attributes = 0);
    static PanelItem UpItem();

    // File panel contents: the items replace what was shown; nothing is
    // selected and the cursor is on the first item.
    void SetItems(std::vector<PanelItem> items);
    void SetFiles(const std::vector<std::string>& names);
    void SetDirectory(const std::string& directory) { m_directory = directory; }
    const std::string& Directory() const { return m_directory; }

    const std::vector<PanelItem>& Items() const { return m_items; }
    int32_t ItemCount() const { return static_cast<int32_t>(m_items.size()); }
    const PanelItem& Item(int32_t index) const { return m_items.at(index); }
    std::string ItemName(int32_t index) const;
    // The first item of that name, or -1 when there is none.
    int32_t IndexOf(const std::string& name) const;

    // Marks or unmarks one item; ".." cannot be marked.
    void Select(int32_t index, bool selected = true);
    void ClearSelection();
    bool IsSelected(int32_t index) const;

    // The selection as the host reports it: the marked items, or with none
    // marked the current item unless it is ".." (and nothing on an empty
    // panel).
    std::vector<PanelItem> Selection() const;

    int32_t Current() const { return m_current; }
    int32_t Top() const { return m_top; }
    // Moves the cursor (kept within the items) and the top item.
    void SetCurrent(int32_t index);
    void SetTop(int32_t index);

    int32_t ViewMode() const { return m_viewMode; }
    void SetViewMode(int32_t mode) { m_viewMode = mode; }

    // The sort mode of a plug-in panel: -1 until the first description
    // gives its start mode; 0 keeps the plug-in's order, 1 sorts by name, 8
    // by description (the host's sort modes), each through Compare first.
    int32_t SortMode() const { return m_sortMode; }
    void SetSortMode(int32_t mode) { m_sortMode = mode; }

    // The plug-in panel shown on this panel, or null for a file panel.
    HANDLE Plugin() const { return m_plugin; }
    bool IsPlugin() const { return m_plugin != nullptr; }

    // Shows the plug-in's panel here; the file panel comes back at Detach.
    void Attach(HANDLE plugin);
    void Detach();
    // Takes the plug-in's list in that order of its indexes (the host keeps
    // one copy of the records, made here; their texts stay the plug-in's).
    // The cursor stays on the item of the same name when there is one.
    void ShowPluginItems(const PanelItem* items, const std::vector<int32_t>& order, bool addUpItem);
    // The list the plug-in gave last, to be handed back to FreeFindData.
    PanelItem* PluginList() const { return m_pluginList; }
    int32_t PluginListCount() const { return m_pluginListCount; }
    void SetPluginList(PanelItem* items, int32_t count);

    PanelInfoRecord Info;   // the last description (plug-in panels)

    // Fills the host's snapshot; the item arrays it points at stay valid
    // until the next call or the next change of the items. Its items are
    // the panel's own (a listing is not copied again for it), so they show
    // the marks made since, as the host's panel does.
    void FillSnapshot(PanelSnapshot& snapshot);

private:
    std::vector<PanelItem> m_items;
    std::vector<PanelItem> m_snapshotSelection;
    std::string m_directory;
    int32_t m_current = 0;
    int32_t m_top = 0;
    int32_t m_viewMode = 2;
    int32_t m_sortMode = -1;

    HANDLE m_plugin = nullptr;
    PanelItem* m_pluginList = nullptr;
    int32_t m_pluginListCount = 0;

    // The file panel while a plug-in panel covers it.
    struct SavedFilePanel
    {
        std::vector<PanelItem> Items;
        std::string Directory;
        int32_t Current = 0;
        int32_t Top = 0;
    } m_saved;
};
