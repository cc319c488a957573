// The keys the printer and job panels handle.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "PrinterPanel.h"

// Virtual-key codes and control states the key table uses.
enum PanelKey : int32_t
{
    KeyEnter = 13,
    KeyR = 82,
    KeyF3 = 114,
    KeyF5 = 116,
    KeyF6 = 117,
    KeyF7 = 118,
    KeyF8 = 119,
};

enum PanelControlState : uint32_t
{
    ControlNone = 0,
    ControlCtrl = 1,
    ControlAlt = 2,
    ControlShift = 4,
    ControlAltShift = 6,
};

// Carries out one key of the key table and refreshes the panel as the key
// asks. Returns 1 when the key was handled, 0 when the host is to handle
// it. A failure is reported as "ProcessKey"; the refresh requested before
// it is still applied.
int32_t PanelProcessKey(PrinterPanel* panel, int32_t key, uint32_t controlState);

// Asks before purging printers or cancelling jobs: true when the user
// chose the first button. With no selection nothing is asked and the
// answer is false. title is the box title (the panel's directory).
bool ConfirmPurgeOrCancel(bool jobLevel, const char* title, const PanelItem* selection, int32_t selectedCount);
