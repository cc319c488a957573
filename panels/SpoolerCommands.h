// Control codes sent to the selected printers or jobs.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "Win32.h"

// Sends one job control code to every job of the selection on the printer
// named in the console code page. A printer that does not open has been
// reported as "PreparePrinter" and nothing is sent; each refused job gets
// its own "JobCommand" report, but a finished job restarted without a
// kept document is named in a box that says so.
void JobCommand(const char* printerName, const PanelItem* items, int32_t count, DWORD command);

// Sends one printer control code to every printer of the selection. A
// printer that does not open is reported as "PreparePrinter" and skipped;
// each refused printer gets its own "PrinterCommand" report.
void PrinterCommand(const PanelItem* items, int32_t count, DWORD command);

// Moves the priority of every job of the selection by the step, kept
// within 1 to 99; a job already at the end of the range is left alone.
// A job that cannot be read or changed (finished meanwhile, say) gets its
// own "JobCommand" report.
void JobPriorityCommand(const char* printerName, const PanelItem* items, int32_t count, int32_t step);

// Switches "keep printed documents" (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS)
// of the item's printer through its level 2 record; a printer that does
// not open is reported as "PreparePrinter", a refusal as
// "PrinterCommand".
void ToggleKeepPrinted(const PanelItem& item);

// Makes the printer of the item the system's default; a refusal is
// reported as "SetDefaultPrinter".
void SetDefaultPrinter(const PanelItem& item);
