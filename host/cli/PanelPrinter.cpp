// --list: the title, the plug-in's columns, the items, the key bar.
#include "PanelPrinter.h"

#include <algorithm>
#include <cstring>
#include <string>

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
    std::vector<std::string> types, widths;
    for (auto [text, parts] : {std::pair{layout.Types, &types}, std::pair{layout.Widths, &widths}}) {
        std::string part;
        for (char c : text + ",") {
            if (c == ',') {
                parts->push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
    }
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
    out << "    " << Left("#", numberWidth) << " " << Left("Name", NameWidth) << " " << Right("Size", SizeWidth) << "  "
        << Left("Description", DescriptionWidth) << " " << Left("Owner", OwnerWidth) << " Attr\n";
    for (int32_t i = 0; i < panel.ItemCount(); ++i) {
        const PanelItem& item = panel.Item(i);
        const bool isUp = std::strcmp(item.Name, "..") == 0;
        std::string attributes;
        if (item.Attributes & FileAttributeReadOnly)
            attributes += 'R';
        if (item.Attributes & FileAttributeDirectory)
            attributes += 'D';
        const std::string line = std::string("  ") + (i == panel.Current() ? '>' : ' ') +
                                 (panel.IsSelected(i) ? '*' : ' ') + Left(std::to_string(i), numberWidth) + " " +
                                 Left(item.Name, NameWidth) + " " +
                                 Right(isUp ? "" : std::to_string(item.SizeLow), SizeWidth) + "  " +
                                 Left(item.Description ? item.Description : "", DescriptionWidth) + " " +
                                 Left(item.Owner ? item.Owner : "", OwnerWidth) + " " + attributes;
        out << line << "\n";
    }
    if (panel.ItemCount() == 0)
        out << "    (no items)\n";
    if (panel.IsPlugin())
        PrintKeyBar(panel, out);
}
