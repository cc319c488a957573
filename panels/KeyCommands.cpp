// The panel's key table and what each key does.
#include "KeyCommands.h"

#include <string>

#include "AddLocalPrinter.h"
#include "CodePageText.h"
#include "FormatText.h"
#include "Host.h"
#include "KeyTable.h"
#include "Messages.h"
#include "NetworkPrinters.h"
#include "PrintSources.h"
#include "Properties.h"
#include "RemovePrinters.h"
#include "SettingsStore.h"
#include "SpoolerCommands.h"

namespace {

// The refresh set one key builds, applied when the key is done.
enum RefreshFlags : uint32_t
{
    RefreshUpdate = 1,
    RefreshRedrawTop = 2,
    RefreshRedraw = 4,
};

// Printer and job control codes shared by both levels.
constexpr DWORD ControlPause = 1;
constexpr DWORD ControlResume = 2;
constexpr DWORD ControlPurgeOrCancel = 3;
constexpr DWORD JobControlRestart = 4;

// How far one press moves a job's priority.
constexpr int32_t PriorityStep = 1;

// ChooseAction - the row for the key at this level. The host gate asks the
// host for its version, so it is asked only for the rows that need it.
KeyAction ChooseAction(int32_t key, uint32_t controlState, bool jobLevel)
{
    for (const KeyRow& row : KeyTable) {
        if (row.Key != key || row.ControlState != controlState || !AtLevel(row.Level, jobLevel))
            continue;
        return ConditionHolds(row.Condition) ? row.Action : KeyAction::None;
    }
    return KeyAction::None;
}

// ActionCondition - what the key of an action needs besides its level.
KeyCondition ActionCondition(KeyAction action)
{
    for (const KeyRow& row : KeyTable)
        if (row.Action == action)
            return row.Condition;
    return KeyCondition::None;
}

// ControlSelection - one control code on the selection, as a printer or a
// job command by the level.
void ControlSelection(const PrinterPanel* panel, const PanelSnapshot& snapshot, DWORD command)
{
    if (panel->Flags & InsidePrinter)
        JobCommand(panel->Name, snapshot.SelectedItems, snapshot.SelectedCount, command);
    else
        PrinterCommand(snapshot.SelectedItems, snapshot.SelectedCount, command);
}

// SetPanelFlag - a job level choice (MyJobsOnly, FinishedOnly) on or off.
void SetPanelFlag(PrinterPanel* panel, PrinterPanelFlags flag, bool on)
{
    if (on)
        panel->Flags |= flag;
    else
        panel->Flags &= ~static_cast<uint32_t>(flag);
}

// ApplyRefresh - update first, so that the redraw shows the new list.
void ApplyRefresh(PrinterPanel* panel, uint32_t refresh)
{
    if (refresh & RefreshUpdate)
        HostPanelCommand(panel, PanelUpdate, nullptr);
    if (refresh & RefreshRedraw)
        HostPanelCommand(panel, PanelRedraw, nullptr);
    if (refresh & RefreshRedrawTop) {
        int32_t top[2] = {0, 0};
        HostPanelCommand(panel, PanelRedraw, top);
    }
}

} // namespace

// PanelProcessKey - the snapshot is asked for every key, handled or not;
// each action asks for its refresh only once its work is done, so after a
// failure the panel is refreshed only as far as the work went.
int32_t PanelProcessKey(PrinterPanel* panel, int32_t key, uint32_t controlState)
{
    int32_t result = 1;
    uint32_t refresh = 0;
    try {
        const bool jobLevel = (panel->Flags & InsidePrinter) != 0;
        const KeyAction action = ChooseAction(key, controlState, jobLevel);

        PanelSnapshot snapshot = {};
        HostPanelCommand(panel, PanelGetSnapshot, &snapshot);

        // Index 0 is the host's ".." entry, never a printer or a job.
        const int32_t current = snapshot.CurrentItem;
        switch (action) {
        case KeyAction::EnterPrinter:
            if (current <= 0) {
                result = 0;
                break;
            }
            SetPanelName(panel, FieldText(snapshot.Items[current].Name, sizeof snapshot.Items[current].Name).c_str());
            panel->Flags |= InsidePrinter;
            // Where the toggle is not taken the stored choice does not
            // apply either: no list is narrowed without a key to widen it.
            // The host is asked for its gate only when a choice is stored,
            // so that a plain Enter stays the one key that never asks.
            SetPanelFlag(panel, MyJobsOnly,
                         LoadMyJobsOnly(panel->Name) && ConditionHolds(ActionCondition(KeyAction::ToggleMyJobs)));
            SetPanelFlag(panel, FinishedOnly,
                         LoadFinishedOnly(panel->Name) &&
                             ConditionHolds(ActionCondition(KeyAction::ToggleFinishedOnly)));
            refresh |= RefreshUpdate | RefreshRedrawTop;
            break;
        case KeyAction::Properties:
            if (current > 0)
                ShowProperties(panel, snapshot.Items[current]);
            break;
        case KeyAction::Resume:
            ControlSelection(panel, snapshot, ControlResume);
            refresh |= RefreshUpdate | RefreshRedraw;
            break;
        case KeyAction::Pause:
            ControlSelection(panel, snapshot, ControlPause);
            refresh |= RefreshUpdate | RefreshRedraw;
            break;
        case KeyAction::Restart:
            ControlSelection(panel, snapshot, JobControlRestart);
            refresh |= RefreshUpdate | RefreshRedraw;
            break;
        case KeyAction::PurgeOrCancel: {
            const std::string title = FieldText(snapshot.CurrentDirectory, sizeof snapshot.CurrentDirectory);
            if (ConfirmPurgeOrCancel(jobLevel, title.c_str(), snapshot.SelectedItems, snapshot.SelectedCount)) {
                ControlSelection(panel, snapshot, ControlPurgeOrCancel);
                refresh |= RefreshUpdate | RefreshRedraw;
            }
            break;
        }
        case KeyAction::Reread:
            // A read the user asks for says again what is still wrong.
            panel->Flags &= ~static_cast<uint32_t>(ListFailureReported);
            refresh |= RefreshUpdate | RefreshRedraw;
            break;
        case KeyAction::AddLocalPrinter:
            if (AddLocalPrinter())
                refresh |= RefreshUpdate | RefreshRedrawTop;
            break;
        case KeyAction::RemovePrinters:
            if (RemovePrinters(snapshot))
                refresh |= RefreshUpdate | RefreshRedrawTop;
            break;
        case KeyAction::AddNetworkConnection:
            if (AddNetworkConnection())
                refresh |= RefreshUpdate | RefreshRedrawTop;
            break;
        case KeyAction::SetDefaultPrinter:
            if (current > 0) {
                SetDefaultPrinter(snapshot.Items[current]);
                refresh |= RefreshUpdate | RefreshRedraw;
            }
            break;
        case KeyAction::PrintCalibrationPage:
            if (current > 0) {
                PrintCalibrationPage(
                    FieldText(snapshot.Items[current].Name, sizeof snapshot.Items[current].Name).c_str());
                refresh |= RefreshUpdate | RefreshRedraw;
            }
            break;
        case KeyAction::RaisePriority:
        case KeyAction::LowerPriority:
            JobPriorityCommand(panel->Name, snapshot.SelectedItems, snapshot.SelectedCount,
                               action == KeyAction::RaisePriority ? PriorityStep : -PriorityStep);
            refresh |= RefreshUpdate | RefreshRedraw;
            break;
        case KeyAction::ToggleMyJobs: {
            // The panel follows the key even when the registry refuses to
            // keep the choice; it is then lost with the panel.
            const bool myJobsOnly = (panel->Flags & MyJobsOnly) == 0;
            SetPanelFlag(panel, MyJobsOnly, myJobsOnly);
            SaveMyJobsOnly(panel->Name, myJobsOnly);
            refresh |= RefreshUpdate | RefreshRedrawTop;
            break;
        }
        case KeyAction::ToggleFinishedOnly: {
            // Kept as "my jobs only" is, with the same fallback.
            const bool finishedOnly = (panel->Flags & FinishedOnly) == 0;
            SetPanelFlag(panel, FinishedOnly, finishedOnly);
            SaveFinishedOnly(panel->Name, finishedOnly);
            refresh |= RefreshUpdate | RefreshRedrawTop;
            break;
        }
        case KeyAction::ToggleKeepPrinted:
            if (current > 0) {
                ToggleKeepPrinted(snapshot.Items[current]);
                refresh |= RefreshUpdate | RefreshRedraw;
            }
            break;
        case KeyAction::None:
            result = 0;
            break;
        }
    } catch (...) {
        ReportException("ProcessKey");
    }
    ApplyRefresh(panel, refresh);
    return result;
}

// ConfirmPurgeOrCancel - one item is named in the box; several are
// counted. Only the first button confirms: the second, Esc or a box the
// host could not show all decline.
bool ConfirmPurgeOrCancel(bool jobLevel, const char* title, const PanelItem* selection, int32_t selectedCount)
{
    if (selectedCount <= 0)
        return false;
    int32_t answer;
    if (selectedCount == 1) {
        const std::string name = FieldText(selection[0].Name, sizeof selection[0].Name);
        const Msg question = jobLevel ? Msg::CancelJobQuestion : Msg::PurgeQuestion;
        answer = ComposeMessage(MessageWarning, {title, LangString(question), name.c_str()},
                                {Msg::YesButton, Msg::NoButton});
    } else {
        const Msg question = jobLevel ? Msg::CancelJobsQuestion : Msg::PurgePrintersQuestion;
        const std::string text = FormatText(LangString(question), {selectedCount});
        answer = ComposeMessage(MessageWarning, {title, text.c_str()}, {Msg::YesButton, Msg::NoButton});
    }
    return answer == 0;
}
