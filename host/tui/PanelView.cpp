// Drawing a panel.
#include "PanelView.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "CompactSize.h"
#include "ScreenText.h"

namespace {

// A column of the list or of the status line: its type code as in "N,S", its width in cells and
// the heading over it.
struct Column
{
    std::string Type;
    int Width = 0;
    std::string Title;
};

// With fewer cells than this inside the frame, DrawPanel leaves the panel empty.
constexpr int NameColumnMinimum = 8;

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    // An empty part between two commas is kept, so that types and widths still match by position:
    // "N,,S" gives three parts. An empty text gives none.
    while (std::getline(stream, part, ','))
        parts.push_back(part);
    return parts;
}

// ColumnsOf - the types and widths as the layout gives them, a width of 0
// sharing the room the others leave; separators between columns take one.
std::vector<Column> ColumnsOf(const std::string& types, const std::string& widths,
                              const std::vector<std::optional<std::string>>* titles, int room)
{
    std::vector<Column> columns;
    const std::vector<std::string> typeList = SplitList(types), widthList = SplitList(widths);
    int fixed = 0, shared = 0;
    for (size_t i = 0; i < typeList.size(); ++i) {
        Column column;
        column.Type = typeList[i];
        // A missing width, or one that is not a number, becomes 0 and so joins the columns that
        // share the free room.
        column.Width = i < widthList.size() ? std::atoi(widthList[i].c_str()) : 0;
        column.Title = titles != nullptr && i < titles->size() && (*titles)[i] ? *(*titles)[i] : HostColumnTitle(column.Type);
        fixed += column.Width;
        if (column.Width == 0)
            ++shared;
        columns.push_back(column);
    }
    // There is one separator fewer than there are columns, hence the + 1. For "N,S" with "0,10" in
    // 38 cells, left is 38 - 10 - 2 + 1 = 27; the name's 27, the separator and the size's 10 fill
    // the 38.
    const int left = room - fixed - static_cast<int>(columns.size()) + 1;
    // The division drops the remainder, so two columns sharing 27 get 13 each and one cell stays
    // unused. When the fixed widths leave no room, a sharing column still gets one cell.
    for (Column& column : columns)
        if (column.Width == 0)
            column.Width = std::max(shared > 0 ? left / shared : 0, 1);
    return columns;
}

wchar_t ReadOnlyMark(const TerminalScreen& screen)
{
    return screen.DrawsUnicode() ? static_cast<wchar_t>(0x2713) : L'*';
}

std::string CellText(const PanelItem& item, const std::string& type, int width)
{
    const bool isUp = std::strcmp(item.Name, "..") == 0;
    if (type == "N")
        return item.Name;
    if (type == "S") {
        // The high half is widened before the shift, so its bits are not lost: high 1 and low 0
        // give 4294967296.
        const uint64_t size = static_cast<uint64_t>(item.SizeHigh) << 32 | item.SizeLow;
        std::string text = isUp ? "Up" : (item.Attributes & FileAttributeDirectory) ? "Folder" : CompactSize(size, width);
        // Blanks in front align the text to the right: "Folder" in 10 cells gets four. A longer
        // text is left as it is, and the drawing call is given the column's width.
        if (static_cast<int>(text.size()) < width)
            text = std::string(width - text.size(), ' ') + text;
        return text;
    }
    if (type == "Z")
        return item.Description != nullptr ? item.Description : "";
    if (type == "O")
        return item.Owner != nullptr ? item.Owner : "";
    if (type == "LN") {
        std::string text = CompactSize(item.NumberOfLinks, width);
        if (static_cast<int>(text.size()) < width)
            text = std::string(width - text.size(), ' ') + text;
        return text;
    }
    // A type not handled above gives an empty cell, so a layout that names one still draws with
    // its other columns in place.
    return "";
}

// DrawRow - names on a file panel are the file system's, in the locale's
// encoding; a plug-in's texts are in the console code page. An item with
// the read-only attribute (the plug-in's default printer) has a mark in
// the last cell of its name.
void DrawRow(TerminalScreen& screen, const std::vector<Column>& columns, int x, int y, const PanelItem* item,
             Paint paint, bool titles, bool localeNames)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        // Without an item and without titles the cells are blank but the separators are still
        // drawn, which carries the column lines down past the last item.
        std::string text = titles ? column.Title : (item != nullptr ? CellText(*item, column.Type, column.Width) : "");
        // Headings are centred: "Name" in 27 cells gets (27 - 4) / 2 = 11 blanks in front.
        if (titles && static_cast<int>(text.size()) < column.Width)
            text = std::string((column.Width - text.size()) / 2, ' ') + text;
        if (!titles && localeNames && column.Type == "N")
            screen.PutLocaleText(x, y, paint, text, column.Width, true);
        else
            screen.Put(x, y, paint, text, column.Width, true);
        // Drawn after the name, since it replaces whatever the name left in that cell.
        if (!titles && item != nullptr && column.Type == "N" && (item->Attributes & FileAttributeReadOnly))
            screen.Put(x + column.Width - 1, y, paint, ReadOnlyMark(screen));
        x += column.Width;
        if (c + 1 < columns.size()) {
            screen.Put(x, y, titles ? Paint::Panel : paint, screen.VerticalLineCharacter());
            ++x;
        }
    }
}

} // namespace

void DrawPanel(TerminalScreen& screen, PanelModel& panel, const PanelArea& area, bool active)
{
    const int inner = area.Width - 2;
    screen.Fill(area.X, area.Y, area.Width, area.Height, Paint::Panel);
    screen.Frame(area.X, area.Y, area.Width, area.Height, Paint::Panel, true);
    if (inner < NameColumnMinimum)
        return;

    std::vector<Column> columns;
    // These stand when a plug-in's layout gives no status types: the name alone over the whole
    // line.
    std::string statusTypes = "N", statusWidths = "0";
    // The test for an empty list also guards the front() below. A plug-in panel in another view
    // mode, or without a layout, gets the name and size columns of a file panel.
    const bool pluginLayout = panel.IsPlugin() && panel.ViewMode() == 0 && !panel.Info.PanelModes.empty();
    if (pluginLayout) {
        const ColumnLayoutRecord& layout = panel.Info.PanelModes.front();
        columns = ColumnsOf(layout.Types, layout.Widths, &layout.Titles, inner);
        if (!layout.StatusTypes.empty()) {
            statusTypes = layout.StatusTypes;
            statusWidths = layout.StatusWidths;
        }
    } else {
        columns = ColumnsOf("N,S", "0,10", nullptr, inner);
        statusTypes = "N,S";
        statusWidths = "0,10";
    }

    const std::string title =
        panel.IsPlugin() ? panel.Info.PanelTitle.value_or(panel.Info.CurDir.value_or("")) : panel.Directory();
    // A file panel's folder is the file system's, in the locale's encoding.
    std::wstring shown = L" " + (panel.IsPlugin() ? screen.ToWide(title) : DecodeLocaleText(title)) + L" ";
    // Characters are taken from the front, so the end of a long path, the folder itself, stays
    // readable. The length is measured with TextWidth, as is the centring below.
    while (TextWidth(shown) > inner)
        shown.erase(0, 1);
    screen.PutWide(area.X + 1 + (inner - TextWidth(shown)) / 2, area.Y, active ? Paint::PanelTitle : Paint::Panel,
                   shown);

    DrawRow(screen, columns, area.X + 1, area.Y + 1, nullptr, Paint::PanelColumnTitle, true, false);

    const int rows = area.ItemRows();
    // The panel's top moves only as far as needed to show the current item, and is stored back, so
    // drawing changes the panel. With 20 rows, top 0 and current 25, top becomes 6 and items 6 to
    // 25 are shown.
    int top = panel.Top();
    if (panel.Current() < top)
        top = panel.Current();
    if (panel.Current() >= top + rows)
        top = panel.Current() - rows + 1;
    panel.SetTop(std::max(0, top));
    for (int row = 0; row < rows; ++row) {
        const int index = panel.Top() + row;
        const int y = area.Y + 2 + row;
        if (index >= panel.ItemCount()) {
            DrawRow(screen, columns, area.X + 1, y, nullptr, Paint::Panel, false, false);
            continue;
        }
        // Only the active panel shows its cursor; marked items keep their colour in both.
        const bool cursor = active && index == panel.Current();
        const bool marked = panel.IsSelected(index);
        const Paint paint = cursor ? (marked ? Paint::PanelCursorSelected : Paint::PanelCursor)
                                   : (marked ? Paint::PanelSelected : Paint::Panel);
        DrawRow(screen, columns, area.X + 1, y, &panel.Item(index), paint, false, !panel.IsPlugin());
    }

    // The status line under a separator: the current item's fields of the
    // status layout.
    const int statusY = area.Y + area.Height - 2;
    screen.HorizontalLine(area.X, statusY - 1, area.Width, Paint::Panel, true);
    // The index is compared with the count before the item is read, because an empty panel has no
    // current item; its status line stays blank.
    if (panel.Current() < panel.ItemCount() && std::strcmp(panel.Item(panel.Current()).Name, "..") == 0) {
        screen.Put(area.X + 1, statusY, Paint::Panel, "..");
    } else if (panel.Current() < panel.ItemCount()) {
        // ColumnsOf reserves a cell between columns here as well. No line is drawn in it, and the
        // + 1 below steps over it.
        const std::vector<Column> status = ColumnsOf(statusTypes, statusWidths, nullptr, inner);
        int x = area.X + 1;
        for (const Column& column : status) {
            const std::string text = CellText(panel.Item(panel.Current()), column.Type, column.Width);
            if (!panel.IsPlugin() && column.Type == "N")
                screen.PutLocaleText(x, statusY, Paint::Panel, text, column.Width, true);
            else
                screen.Put(x, statusY, Paint::Panel, text, column.Width, true);
            x += column.Width + 1;
        }
    }
    // The marked items are counted on every draw. The text goes over the separator line, so it has
    // to come after that line is drawn.
    int marked = 0;
    for (int i = 0; i < panel.ItemCount(); ++i)
        marked += panel.IsSelected(i) ? 1 : 0;
    if (marked > 0) {
        const std::string text = " " + std::to_string(marked) + " marked ";
        screen.Put(area.X + 1 + (inner - static_cast<int>(text.size())) / 2, statusY - 1, Paint::PanelSelected, text);
    }
}
