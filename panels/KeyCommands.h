// The keys the printer and job panels handle.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "KeyTable.h"
#include "PrinterPanel.h"

// Carries out one key of the key table and refreshes the panel as the key
// asks. Returns 1 when the key was handled, 0 when the host is to handle
// it. A failure is reported as "ProcessKey"; the refresh requested before
// it is still applied.
int32_t PanelProcessKey(PrinterPanel* panel, int32_t key, uint32_t controlState);

// Asks before purging printers or cancelling jobs: true when the user
// chose the first button. With no selection nothing is asked and the
// answer is false. title is the box title (the panel's directory).
bool ConfirmPurgeOrCancel(bool jobLevel, const char* title, const PanelItem* selection, int32_t selectedCount);
