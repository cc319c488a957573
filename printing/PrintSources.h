// The three print sources: files put onto the panel, the current editor's
// text and the current viewer's file.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "PrinterPanel.h"

// Prints the panel items (files) to the panel's printer, or, outside a
// printer, to one the user chooses. The body of PutFiles; also used by
// OpenPlugin for command-line prints. Returns nonzero when something was
// printed.
int32_t PrintPanelItems(PrinterPanel* panel, PanelItem* items, int32_t count, int32_t move, int32_t operationMode);

// Prints the current editor's text, whole or its selected block.
void PrintEditor();

// Prints the current viewer's file, as text or as a hex dump.
void PrintViewer();
