// The transcript of quillet-host: one printer per kind of record, and the
// records of all kinds merged by the order the host gave them.
#include "EventPrinter.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Quoted(const std::optional<std::string>& text)
{
    // An absent text prints as (none) without quotes, so it can be told from an empty one, which
    // prints as "".
    return text ? "\"" + *text + "\"" : std::string("(none)");
}

const char* Unanswered(bool answered)
{
    return answered ? "" : " (no answer given: Esc)";
}

void PrintBox(const MessageBoxRecord& box, std::ostream& out)
{
    // The notice test comes first, so a box that is both a notice and a warning is labelled as a
    // notice.
    out << (box.IsNotice() ? "[notice" : box.IsWarning() ? "[warning" : "[box") << "] " << box.Title()
        << "\n";
    for (const std::string& line : box.Text())
        out << "    " << line << "\n";
    if (!box.IsNotice()) {
        out << "   ";
        for (const std::string& button : box.Buttons())
            out << " [ " << button << " ]";
        out << " -> " << box.Answer << Unanswered(box.Answered) << "\n";
    }
}

void PrintMenu(const MenuRecord& menu, std::ostream& out)
{
    out << "[menu] " << menu.Title.value_or("") << "\n";
    // The number printed is the position in Entries, and separators take a number too.
    for (size_t i = 0; i < menu.Entries.size(); ++i) {
        const MenuEntryRecord& entry = menu.Entries[i];
        out << "   " << (entry.Selected ? '>' : ' ') << (entry.Checked ? '*' : ' ') << ' ' << i << "  "
            << (entry.Separator ? std::string("--------") : entry.Text) << "\n";
    }
    if (menu.Bottom)
        out << "    " << *menu.Bottom << "\n";
    out << "    -> " << menu.Answer << Unanswered(menu.Answered) << "\n";
}

void PrintDialog(const DialogRecord& dialog, std::ostream& out)
{
    // The first entry of Shown supplies the heading, so the loop below starts at 1 and its numbers
    // are positions in Shown. The empty test is needed because front() on an empty vector is
    // undefined.
    out << "[dialog] " << (dialog.Shown.empty() ? std::string() : dialog.Shown.front().Text) << "  help "
        << Quoted(dialog.HelpTopic) << "\n";
    for (size_t i = 1; i < dialog.Shown.size(); ++i) {
        const DialogItemRecord& item = dialog.Shown[i];
        out << "   " << i << "  kind " << item.Kind << " at " << item.Left << "," << item.Top
            << (item.Focused ? " focus" : "") << (item.IsDefault ? " default" : "") << "  \"" << item.Text << "\"";
        if (item.Kind == DialogCheckBox)
            out << " [" << (item.State ? 'x' : ' ') << "]";
        out << "\n";
    }
    out << "    -> " << dialog.Result << Unanswered(dialog.Answered) << "\n";
}

void PrintViewer(const ViewerRecord& viewer, std::ostream& out)
{
    out << "[viewer] " << viewer.Title << "\n" << viewer.Contents;
    // Ends an unfinished last line, so that the next record starts on a line of its own; empty
    // contents add nothing.
    if (!viewer.Contents.empty() && viewer.Contents.back() != '\n')
        out << "\n";
}

// The panel commands that change what a panel shows; the snapshot the
// plug-in reads shows nothing and is left out.
void PrintPanelCommand(const PanelCommandRecord& command, std::ostream& out)
{
    const std::string panel = command.Panel == INVALID_HANDLE_VALUE ? "active panel" : "plug-in panel";
    switch (command.Command) {
    case PanelClose:
        out << "[panel] close the " << panel << "\n";
        break;
    case PanelUpdate:
        out << "[panel] read the " << panel << " again\n";
        break;
    case PanelRedraw:
        out << "[panel] redraw the " << panel;
        if (command.HasPosition)
            out << ", cursor on item " << command.Current;
        out << "\n";
        break;
    case PanelRedrawOther:
        out << "[panel] redraw the other panel\n";
        break;
    case PanelSetViewMode:
        out << "[panel] view mode " << command.ViewMode << "\n";
        break;
    // Other commands print nothing, but Gather has already counted them as seen.
    default:
        break;
    }
}

// One record waiting to be printed: Order places it among the records of all kinds, and Print
// writes it once they are sorted.
struct Event
{
    uint64_t Order;
    std::function<void(std::ostream&)> Print;
};

// Queues the records from seen onwards and moves seen to the end: with seen at 2 and five records,
// it adds 2, 3 and 4 and leaves seen at 5, so the next call starts after them.
template <typename Record, typename Printer>
void Gather(const std::vector<Record>& records, size_t& seen, Printer print, std::vector<Event>& events)
{
    for (; seen < records.size(); ++seen) {
        const Record& record = records[seen];
        // The lambda refers to the record rather than copying it, so the record must stay in place
        // until the event has been printed.
        events.push_back({record.Order, [&record, print](std::ostream& out) { print(record, out); }});
    }
}

} // namespace

// The counters are positions in this host's lists, so one printer must stay with one host.
void EventPrinter::PrintNew(const ScriptedHost& host, std::ostream& out)
{
    std::vector<Event> events;
    Gather(host.MessageBoxes(), m_boxes, PrintBox, events);
    Gather(host.Menus(), m_menus, PrintMenu, events);
    Gather(host.Dialogs(), m_dialogs, PrintDialog, events);
    Gather(host.Viewers(), m_viewers, PrintViewer, events);
    Gather(host.PanelCommands(), m_panelCommands, PrintPanelCommand, events);
    // Violations are plain strings without an order of their own; it comes from ViolationOrders at
    // the same position, so that list needs an entry for each violation.
    for (; m_violations < host.Violations().size(); ++m_violations) {
        const std::string& violation = host.Violations()[m_violations];
        events.push_back({host.ViolationOrders()[m_violations],
                          [&violation](std::ostream& out) { out << "[host refused] " << violation << "\n"; }});
    }
    // Gathering leaves the events grouped by kind; sorting interleaves them, so boxes 4 and 7 and
    // menu 5 print as 4, 5, 7. Equal orders keep the order of gathering.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& left, const Event& right) { return left.Order < right.Order; });
    for (const Event& event : events)
        event.Print(out);
}
