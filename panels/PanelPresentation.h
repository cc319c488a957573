// The panel's look for the host (title, columns, key bar) and its refresh.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "PrinterPanel.h"

// Fills the host's panel description: title, current directory, flags,
// the column layout of the level, the key bar and sort mode 8. The first
// call after the panel opened switches the panel to the "View mode"
// setting. Every record pointed at lives in module-level storage. A
// failure is reported as "GetOpenPluginInfo"; the host keeps what was
// filled.
void PanelOpenPluginInfo(PrinterPanel* panel, PanelDescription* description);

// Fills the module-level key bar for the panel's level and returns it.
const KeyBarLabels* BuildKeyBar(uint32_t panelFlags);

// Leaves a printer for the printer list, or at the printer level asks the
// host to close the panel. The directory is not looked at. Returns 1.
int32_t PanelSetDirectory(PrinterPanel* panel, const char* directory, int32_t operationMode);

// Host idle event (2) with the "Monitor" setting on: re-reads and redraws
// the panel without the reading title. Returns 0 (the event is not taken).
int32_t PanelProcessEvent(PrinterPanel* panel, int32_t event, void* parameter);

constexpr int32_t HostIdleEvent = 2;
