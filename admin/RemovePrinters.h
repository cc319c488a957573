// Removing the selected printers and printer connections.
#pragma once

#include <cstdint>

#include "HostRecords.h"

// Shift+F8: after one confirmation, removes every selected item in panel
// order, a printer connection (user data 4) by disconnecting it, any other
// printer by deleting it. Each item that cannot be removed gets its own
// report and the rest are still removed. Returns 1 when the removal ran,
// 0 when nothing was selected or the user declined.
int32_t RemovePrinters(const PanelSnapshot& snapshot);

// Opens the printer named in the console code page with full access and
// deletes it; a printer that does not open is reported as "PreparePrinter",
// a refused deletion as "DeletePrinter".
void DeletePrinterByName(const char* name);

// Removes the printer connection named in the console code page; a refusal
// is reported as "DeletePrinter".
void DeleteConnectionByName(const char* name);
