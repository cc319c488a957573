// How the panel looks (description, columns, key bar) and how it follows
// the spooler (leaving a printer, the idle-time refresh).
#include "PanelPresentation.h"

#include <cstring>

#include "FormatText.h"
#include "Host.h"
#include "KeyTable.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "TextRoutines.h"

namespace {

// Host panel flags: the host adds "..", shows names in their own case and
// compares item times at two-second precision.
constexpr uint32_t PanelFlagsShown = 8 | 256 | 1024;
constexpr int32_t SortByDescription = 8;

// Everything the host reads after GetOpenPluginInfo returns lives here;
// the titles and labels are fetched again at every call.
const char* PrinterTitles[3];
const char* JobTitles[3];
ColumnLayout PrinterLayout = {"N,S,Z", "0,4,10", PrinterTitles, 0, 0, 0, 0, "O", "0", {0, 0}};
ColumnLayout JobLayout = {"N,S,Z", "0,8,10", JobTitles, 0, 0, 0, 0, "O,LN", "0,4", {0, 0}};
KeyBarLabels KeyBar;

// Clears the refresh flag on every way out of a monitor refresh.
class MonitorRefreshScope
{
public:
    explicit MonitorRefreshScope(PrinterPanel* panel) : m_panel(panel) { m_panel->Flags |= MonitorRefresh; }
    ~MonitorRefreshScope() { m_panel->Flags &= ~static_cast<uint32_t>(MonitorRefresh); }
    MonitorRefreshScope(const MonitorRefreshScope&) = delete;
    MonitorRefreshScope& operator=(const MonitorRefreshScope&) = delete;

private:
    PrinterPanel* m_panel;
};

// The key bar's row of labels for a control state; null for one it has no
// row for.
const char** LabelSlots(KeyBarLabels& bar, uint32_t controlState)
{
    switch (controlState) {
    case ControlNone: return bar.Titles;
    case ControlCtrl: return bar.CtrlTitles;
    case ControlAlt: return bar.AltTitles;
    case ControlShift: return bar.ShiftTitles;
    case ControlAltShift: return bar.AltShiftTitles;
    default: return nullptr;
    }
}

constexpr int32_t FunctionKeyCount = 12;   // F1 to F12, one label each

} // namespace

// PanelOpenPluginInfo - the view mode setting is applied once per panel, so
// a mode the user picks afterwards sticks; ClosePlugin gives the panel its
// former mode back.
void PanelOpenPluginInfo(PrinterPanel* panel, PanelDescription* description)
{
    try {
        if (panel->Flags & ApplyViewMode) {
            panel->Flags &= ~static_cast<uint32_t>(ApplyViewMode);
            HostPanelCommand(panel, PanelSetViewMode, &InterfaceSettings.ViewMode);
        }

        description->StructSize = sizeof(PanelDescription);
        description->Flags = PanelFlagsShown;
        const bool jobLevel = (panel->Flags & InsidePrinter) != 0;
        description->KeyBar = BuildKeyBar(panel->Flags);
        description->PanelModesArray = jobLevel ? &JobLayout : &PrinterLayout;
        description->PanelModesNumber = 1;
        // A copy, not the Name itself: the name is replaced while a list is
        // read and when the panel changes level, and the host may keep the
        // description's texts until it asks again. The directory stays the
        // printer's name whatever the title says, since the host and the
        // key commands know the printer by it.
        CopyToField(panel->ShownName, sizeof panel->ShownName, panel->Name ? panel->Name : "");
        // Each choice in force wraps the name in its title: finished
        // jobs inside, my jobs around them.
        std::string title = panel->ShownName;
        if (jobLevel && !(panel->Flags & ReadingList)) {
            if (panel->Flags & FinishedOnly)
                title = FormatText(LangString(Msg::FinishedTitle), {title.c_str()});
            if (panel->Flags & MyJobsOnly)
                title = FormatText(LangString(Msg::MyJobsTitle), {title.c_str()});
        }
        CopyToField(panel->ShownTitle, sizeof panel->ShownTitle, title);
        description->CurDir = panel->ShownName;
        description->PanelTitle = panel->ShownTitle;
        description->Format = "prn";
        description->StartSortMode = SortByDescription;

        // The job level's size column keeps the host's own title.
        if (jobLevel) {
            JobTitles[0] = LangString(Msg::DocumentColumnTitle);
            JobTitles[2] = LangString(Msg::StatusColumnTitle);
        } else {
            PrinterTitles[0] = LangString(Msg::PrinterColumnTitle);
            PrinterTitles[1] = LangString(Msg::JobsColumnTitle);
            PrinterTitles[2] = LangString(Msg::StatusColumnTitle);
        }
    } catch (...) {
        ReportException("GetOpenPluginInfo");
    }
}

// BuildKeyBar - the blank labels hide host keys that mean nothing on a
// printer panel (edit, copy, move, make folder, the Alt and Shift file
// commands); keys left unset keep the host's labels, F3 among them. The
// labels of the panel's own keys come from the key table.
const KeyBarLabels* BuildKeyBar(uint32_t panelFlags)
{
    KeyBar = KeyBarLabels();
    const char* blank = LangString(Msg::Blank);
    for (int key = 4; key <= 7; ++key)
        KeyBar.Titles[key - 1] = blank;
    for (int key = 3; key <= 6; ++key)
        KeyBar.AltTitles[key - 1] = blank;
    for (int key = 1; key <= 8; ++key)
        KeyBar.ShiftTitles[key - 1] = blank;

    const bool jobLevel = (panelFlags & InsidePrinter) != 0;
    for (const KeyRow& row : KeyTable) {
        const KeyLabel& label = row.Label;
        if (!label.Shown || !AtLevel(label.Level, jobLevel) || !ConditionHolds(label.Condition))
            continue;
        const char** slots = LabelSlots(KeyBar, row.ControlState);
        const int32_t index = row.Key - KeyF1;
        if (slots != nullptr && index >= 0 && index < FunctionKeyCount)
            slots[index] = LangString(label.Text);
    }
    return &KeyBar;
}

// PanelSetDirectory - whatever directory the host names, ".." inside a
// printer leads back to the printers and ".." at the top leaves the panel.
int32_t PanelSetDirectory(PrinterPanel* panel, const char* directory, int32_t operationMode)
{
    if (panel->Flags & InsidePrinter) {
        SetPanelName(panel, LangString(Msg::PluginTitle));
        panel->Flags &= ~static_cast<uint32_t>(InsidePrinter | MissingReported | MyJobsOnly | FinishedOnly);
    } else {
        HostPanelCommand(panel, PanelClose, nullptr);
    }
    return 1;
}

// PanelProcessEvent - the refresh flag tells PanelFindData not to show the
// reading title, so the periodic refresh does not flicker.
int32_t PanelProcessEvent(PrinterPanel* panel, int32_t event, void* parameter)
{
    if (event != HostIdleEvent || InterfaceSettings.Monitor == 0)
        return 0;
    MonitorRefreshScope refresh(panel);
    HostPanelCommand(panel, PanelUpdate, nullptr);
    HostPanelCommand(panel, PanelRedraw, nullptr);
    return 0;
}
