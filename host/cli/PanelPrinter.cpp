// --list: the title, the plug-in's columns, the items, the key bar.
#include "PanelPrinter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The modifier groups of the key bar, in PanelInfoRecord::KeyBar's order.
const char* const KeyGroups[] = {"", "Ctrl+", "Alt+", "Shift+", "Ctrl+Shift+", "Alt+Shift+", "Ctrl+Alt+"};
constexpr int FunctionKeys = 12;

// The widths of the listing's columns; a longer text pushes the rest of its
// line right, as the plug-in's names are never cut.
constexpr size_t NameWidth = 32, SizeWidth = 10, DescriptionWidth = 16, OwnerWidth = 28;

std::string Left(std::string text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string Right(const std::string& text, size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The parts of a comma-separated list ("N,S,Z").
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text + ",") {
        if (c == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// One column of the listing: what it shows of an item, under which title.
struct Column
{
    std::string Type;    // the column type of the view mode ("N", "S", "Z", "O", "LN", ...)
    std::string Title;
};

// A column's text of an item, padded to the column's width.
std::string Cell(const std::string& type, const PanelItem& item, bool isUp, const std::string& title)
{
    const size_t width = std::max(title.size(), type == "N" ? NameWidth
                                               : type == "S" ? SizeWidth
                                               : type == "Z" ? DescriptionWidth
                                               : type == "O" ? OwnerWidth
                                                             : size_t(6));
    if (type == "N")
        return Left(item.Name, width);
    if (type == "S")
        return Right(isUp ? "" : std::to_string(item.SizeLow), width);
    if (type == "LN")
        return Right(isUp ? "" : std::to_string(item.NumberOfLinks), width);
    if (type == "Z")
        return Left(item.Description ? item.Description : "", width);
    if (type == "O")
        return Left(item.Owner ? item.Owner : "", width);
    return Left("", width);
}

std::string Heading(const Column& column)
{
    const PanelItem none = {};
    const size_t width = Cell(column.Type, none, true, column.Title).size();
    return column.Type == "S" || column.Type == "LN" ? Right(column.Title, width) : Left(column.Title, width);
}

// The columns of the view mode the panel shows, under the titles the
// plug-in gives them; a file panel (or a mode the plug-in leaves to the
// host) has the host's own: name, size, description, owner.
std::vector<Column> ListedColumns(const PanelModel& panel, std::vector<std::string>& statusTypes)
{
    std::vector<Column> columns;
    const std::vector<ColumnLayoutRecord>& modes = panel.Info.PanelModes;
    const int32_t mode = panel.ViewMode();
    if (panel.IsPlugin() && mode >= 0 && mode < static_cast<int32_t>(modes.size()) && !modes[mode].Types.empty()) {
        const ColumnLayoutRecord& layout = modes[mode];
        const std::vector<std::string> types = SplitList(layout.Types);
        for (size_t i = 0; i < types.size(); ++i) {
            const bool titled = i < layout.Titles.size() && layout.Titles[i];
            columns.push_back({types[i], titled ? *layout.Titles[i] : HostColumnTitle(types[i])});
        }
        if (!layout.StatusTypes.empty())
            statusTypes = SplitList(layout.StatusTypes);
        return columns;
    }
    for (const char* type : {"N", "S", "Z", "O"})
        columns.push_back({type, HostColumnTitle(type)});
    return columns;
}

// The columns of the layout the panel's view mode shows: each type with its
// width and the title the plug-in gives it (none: the host's own).
void PrintColumns(const PanelModel& panel, std::ostream& out)
{
    const std::vector<ColumnLayoutRecord>& modes = panel.Info.PanelModes;
    const int32_t mode = panel.ViewMode();
    if (mode < 0 || mode >= static_cast<int32_t>(modes.size()) || modes[mode].Types.empty()) {
        out << "columns (view mode " << mode << "): the host's own\n";
        return;
    }
    const ColumnLayoutRecord& layout = modes[mode];
    const std::vector<std::string> types = SplitList(layout.Types), widths = SplitList(layout.Widths);
    out << "columns (view mode " << mode << "):";
    for (size_t i = 0; i < types.size(); ++i) {
        out << (i ? " |" : "") << " " << types[i];
        if (i < widths.size() && !widths[i].empty() && widths[i] != "0")
            out << "/" << widths[i];
        if (i < layout.Titles.size() && layout.Titles[i])
            out << " \"" << *layout.Titles[i] << "\"";
    }
    out << "\n";
    if (!layout.StatusTypes.empty())
        out << "status line: " << layout.StatusTypes << " (widths " << layout.StatusWidths << ")\n";
}

// The labels a person sees on the key bar, one line per group of
// modifiers with any: a blank label (hiding the host's own) shows nothing.
void PrintKeyBar(const PanelModel& panel, std::ostream& out)
{
    if (!panel.Info.HasKeyBar) {
        out << "keys: the host's own\n";
        return;
    }
    for (size_t group = 0; group < sizeof(KeyGroups) / sizeof(KeyGroups[0]); ++group) {
        std::string line;
        for (int key = 0; key < FunctionKeys; ++key) {
            const std::optional<std::string>& label = panel.Info.KeyBar[group][key];
            if (label && !label->empty())
                line += "  F" + std::to_string(key + 1) + " " + *label;
        }
        if (!line.empty())
            out << "keys" << (group ? " " + std::string(KeyGroups[group], std::strlen(KeyGroups[group]) - 1) : "")
                << ":" << line << "\n";
    }
}

} // namespace

void PrintPanel(ScriptedHost& host, std::ostream& out)
{
    PanelModel& panel = host.ActivePanel();
    if (panel.IsPlugin()) {
        out << "== " << panel.Info.PanelTitle.value_or("") << " ==  (" << panel.Info.Format.value_or("") << ": "
            << panel.Info.CurDir.value_or("") << ")\n";
        PrintColumns(panel, out);
    } else {
        out << "== file panel " << panel.Directory() << " ==\n";
    }
    // The number column grows with the items, so that the columns after it
    // stay in line however many there are.
    const size_t numberWidth = std::max<size_t>(3, std::to_string(std::max(panel.ItemCount() - 1, 0)).size());
    std::vector<std::string> statusTypes;
    const std::vector<Column> columns = ListedColumns(panel, statusTypes);
    std::string heading = "    " + Left("#", numberWidth);
    for (const Column& column : columns)
        heading += (column.Type == "Z" ? "  " : " ") + Heading(column);
    // The status line names no fields: what it shows of the item under the
    // cursor (a printer's driver, a job's owner and place) stands in a
    // column of its own, under no title of the host's.
    if (!statusTypes.empty())
        heading += " " + Left("Status line", OwnerWidth);
    heading += " Attr";
    out << heading << "\n";
    for (int32_t i = 0; i < panel.ItemCount(); ++i) {
        const PanelItem& item = panel.Item(i);
        const bool isUp = std::strcmp(item.Name, "..") == 0;
        std::string attributes;
        if (item.Attributes & FileAttributeReadOnly)
            attributes += 'R';
        if (item.Attributes & FileAttributeDirectory)
            attributes += 'D';
        std::string line = std::string("  ") + (i == panel.Current() ? '>' : ' ') + (panel.IsSelected(i) ? '*' : ' ') +
                           Left(std::to_string(i), numberWidth);
        for (const Column& column : columns)
            line += (column.Type == "Z" ? "  " : " ") + Cell(column.Type, item, isUp, column.Title);
        if (!statusTypes.empty()) {
            std::string status;
            for (const std::string& type : statusTypes) {
                const std::string text = Cell(type, item, isUp, "");
                const size_t first = text.find_first_not_of(' ');
                if (first != std::string::npos)
                    status += (status.empty() ? "" : " ") + text.substr(first, text.find_last_not_of(' ') - first + 1);
            }
            line += " " + Left(status, OwnerWidth);
        }
        out << line << " " << attributes << "\n";
    }
    if (panel.ItemCount() == 0)
        out << "    (no items)\n";
    if (panel.IsPlugin())
        PrintKeyBar(panel, out);
}
