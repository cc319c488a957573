// One panel of the stand-in host.
#include "PanelModel.h"

#include <cstring>

namespace {

// Keeps the state of one panel: items, marks, cursor and top item, either for a file panel or for
// a plug-in panel covering it. Attach puts the file panel aside, ShowPluginItems then fills the
// list with copies of the plug-in's records, and Detach brings the file panel back. Marks live in
// the Flags of the items themselves, and that bit is cleared on every list taken in.
// PanelInfoRecord::From copies a plug-in's description into owned strings, while FillSnapshot goes
// the other way and points a record at arrays the panel holds.
std::optional<std::string> Text(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// Counts commas and adds one, so "N,S,D" gives 3. Null and empty are handled first, as an empty
// text would otherwise count as one column.
size_t ColumnCount(const char* types)
{
    if (types == nullptr || *types == '\0')
        return 0;
    size_t count = 1;
    for (const char* c = types; *c; ++c)
        count += *c == ',' ? 1 : 0;
    return count;
}

bool IsUpItem(const PanelItem& item)
{
    return std::strcmp(item.Name, "..") == 0;
}

} // namespace

std::string HostColumnTitle(const std::string& type)
{
    if (type == "N")
        return "Name";
    if (type == "S")
        return "Size";
    if (type == "Z")
        return "Description";
    if (type == "O")
        return "Owner";
    if (type == "LN")
        return "Links";
    return type;
}

PanelInfoRecord PanelInfoRecord::From(const PanelDescription& description)
{
    PanelInfoRecord info;
    info.StructSize = description.StructSize;
    info.Flags = description.Flags;
    info.HostFile = Text(description.HostFile);
    info.CurDir = Text(description.CurDir);
    info.Format = Text(description.Format);
    info.PanelTitle = Text(description.PanelTitle);
    info.InfoLinesNumber = description.InfoLinesNumber;
    info.DescrFilesNumber = description.DescrFilesNumber;
    // A null array gives no modes, whatever number the description states.
    if (description.PanelModesArray != nullptr) {
        for (int32_t m = 0; m < description.PanelModesNumber; ++m) {
            const ColumnLayout& layout = description.PanelModesArray[m];
            ColumnLayoutRecord record;
            record.Types = Text(layout.ColumnTypes).value_or("");
            record.Widths = Text(layout.ColumnWidths).value_or("");
            const size_t columns = ColumnCount(layout.ColumnTypes);
            // The column types decide how many titles are read, so the plug-in's title array must
            // hold at least that many entries. A null array and a null entry both end up as no
            // title.
            for (size_t c = 0; c < columns; ++c)
                record.Titles.push_back(layout.ColumnTitles ? Text(layout.ColumnTitles[c]) : std::nullopt);
            record.FullScreen = layout.FullScreen;
            record.DetailedStatus = layout.DetailedStatus;
            record.AlignExtensions = layout.AlignExtensions;
            record.CaseConversion = layout.CaseConversion;
            record.StatusTypes = Text(layout.StatusColumnTypes).value_or("");
            record.StatusWidths = Text(layout.StatusColumnWidths).value_or("");
            info.PanelModes.push_back(std::move(record));
        }
    }
    info.StartPanelMode = description.StartPanelMode;
    info.StartSortMode = description.StartSortMode;
    info.StartSortOrder = description.StartSortOrder;
    info.HasKeyBar = description.KeyBar != nullptr;
    if (description.KeyBar != nullptr) {
        // The order fixes the first index of info.KeyBar and has to match the group order given in
        // the header: KeyBar[4][0] is Ctrl+Shift with F1.
        const char* const* groups[7] = {description.KeyBar->Titles,          description.KeyBar->CtrlTitles,
                                        description.KeyBar->AltTitles,       description.KeyBar->ShiftTitles,
                                        description.KeyBar->CtrlShiftTitles, description.KeyBar->AltShiftTitles,
                                        description.KeyBar->CtrlAltTitles};
        for (int g = 0; g < 7; ++g)
            for (int k = 0; k < 12; ++k)
                info.KeyBar[g][k] = Text(groups[g][k]);
    }
    info.ShortcutData = Text(description.ShortcutData);
    return info;
}

PanelItem PanelModel::FileItem(const std::string& name, uint32_t size, uint32_t attributes)
{
    PanelItem item = {};
    // Copies at most one byte less than the field holds; the zeroed item supplies the terminator,
    // and a longer name is cut.
    std::strncpy(item.Name, name.c_str(), sizeof(item.Name) - 1);
    item.SizeLow = size;
    item.Attributes = attributes;
    return item;
}

PanelItem PanelModel::UpItem()
{
    return FileItem("..", 0, FileAttributeDirectory);
}

void PanelModel::SetItems(std::vector<PanelItem> items)
{
    m_items = std::move(items);
    // Items may come from another panel with their marks still set, so the bit is cleared here.
    for (PanelItem& item : m_items)
        item.Flags &= ~PanelItemSelected;
    m_current = 0;
    m_top = 0;
}

void PanelModel::SetFiles(const std::vector<std::string>& names)
{
    std::vector<PanelItem> items;
    for (const std::string& name : names)
        items.push_back(FileItem(name));
    SetItems(std::move(items));
}

std::string PanelModel::ItemName(int32_t index) const
{
    return Item(index).Name;
}

int32_t PanelModel::IndexOf(const std::string& name) const
{
    // The comparison is exact, including upper and lower case.
    for (int32_t index = 0; index < ItemCount(); ++index)
        if (ItemName(index) == name)
            return index;
    return -1;
}

void PanelModel::Select(int32_t index, bool selected)
{
    // An index outside the list, a negative one included, makes at() throw std::out_of_range.
    PanelItem& item = m_items.at(index);
    if (IsUpItem(item))
        return;
    if (selected)
        item.Flags |= PanelItemSelected;
    else
        item.Flags &= ~PanelItemSelected;
}

void PanelModel::ClearSelection()
{
    for (PanelItem& item : m_items)
        item.Flags &= ~PanelItemSelected;
}

bool PanelModel::IsSelected(int32_t index) const
{
    return (Item(index).Flags & PanelItemSelected) != 0;
}

std::vector<PanelItem> PanelModel::Selection() const
{
    std::vector<PanelItem> selection;
    for (const PanelItem& item : m_items)
        if (item.Flags & PanelItemSelected)
            selection.push_back(item);
    // The current item stands in when nothing is marked. Its copy does not carry the selected bit,
    // so the result alone tells the two cases apart.
    if (selection.empty() && m_current >= 0 && m_current < ItemCount() && !IsUpItem(m_items[m_current]))
        selection.push_back(m_items[m_current]);
    return selection;
}

void PanelModel::SetCurrent(int32_t index)
{
    // With 5 items, index 9 becomes 4. On an empty panel this gives -1, which the next step raises
    // to 0, so the cursor is 0 there too.
    if (index >= ItemCount())
        index = ItemCount() - 1;
    m_current = index < 0 ? 0 : index;
}

void PanelModel::SetTop(int32_t index)
{
    // Only the lower end is limited; the top item may lie beyond the list.
    m_top = index < 0 ? 0 : index;
}

// There is room for one saved file panel, so each Attach needs its Detach before the next; a
// second one in a row would overwrite the saved items.
void PanelModel::Attach(HANDLE plugin)
{
    m_saved.Items = std::move(m_items);
    m_saved.Directory = m_directory;
    m_saved.Current = m_current;
    m_saved.Top = m_top;
    // A vector that was moved from may hold anything, so it is cleared explicitly.
    m_items.clear();
    m_current = 0;
    m_top = 0;
    m_plugin = plugin;
    m_pluginList = nullptr;
    m_pluginListCount = 0;
    m_sortMode = -1;
    Info = PanelInfoRecord();
}

// Needs an Attach before it, since it replaces the items with whatever was saved.
void PanelModel::Detach()
{
    m_items = std::move(m_saved.Items);
    m_directory = m_saved.Directory;
    m_current = m_saved.Current;
    m_top = m_saved.Top;
    m_saved = SavedFilePanel();
    m_plugin = nullptr;
    // Only the pointer is dropped, nothing is freed. A caller that must hand the list back has to
    // read PluginList and its count before this.
    m_pluginList = nullptr;
    m_pluginListCount = 0;
    m_sortMode = -1;
    Info = PanelInfoRecord();
}

void PanelModel::ShowPluginItems(const PanelItem* items, const std::vector<int32_t>& order, bool addUpItem)
{
    const std::string currentName = m_current < ItemCount() ? ItemName(m_current) : std::string();
    const int32_t currentIndex = m_current;
    // The old list goes before the new one is made, which takes the room it
    // needs at once: never two lists, nor one grown by doubling.
    m_items = std::vector<PanelItem>();
    m_items.reserve((items != nullptr ? order.size() : 0) + (addUpItem ? 1 : 0));
    if (addUpItem)
        m_items.push_back(UpItem());
    for (size_t i = 0; items != nullptr && i < order.size(); ++i) {
        m_items.push_back(items[order[i]]);
        m_items.back().Flags &= ~PanelItemSelected;
    }
    m_current = 0;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (!currentName.empty() && ItemName(i) == currentName) {
            m_current = i;
            return;
        }
    }
    SetCurrent(currentIndex);
}

void PanelModel::SetPluginList(PanelItem* items, int32_t count)
{
    // Keeps the plug-in's own pointer, not a copy, so that the same address can be handed back
    // later.
    m_pluginList = items;
    m_pluginListCount = count;
}

void PanelModel::FillSnapshot(PanelSnapshot& snapshot)
{
    m_snapshotSelection = Selection();
    std::memset(&snapshot, 0, sizeof(snapshot));
    snapshot.StructSize = sizeof(PanelSnapshot);
    snapshot.IsPluginPanel = IsPlugin() ? 1 : 0;
    snapshot.Visible = 1;
    snapshot.Items = m_items.empty() ? nullptr : m_items.data();
    snapshot.ItemCount = static_cast<int32_t>(m_items.size());
    snapshot.SelectedItems = m_snapshotSelection.empty() ? nullptr : m_snapshotSelection.data();
    snapshot.SelectedCount = static_cast<int32_t>(m_snapshotSelection.size());
    snapshot.CurrentItem = m_current;
    snapshot.TopItem = m_top;
    snapshot.ViewMode = m_viewMode;
    const std::string directory = IsPlugin() ? Info.CurDir.value_or("") : m_directory;
    std::strncpy(snapshot.CurrentDirectory, directory.c_str(), sizeof(snapshot.CurrentDirectory) - 1);
}
