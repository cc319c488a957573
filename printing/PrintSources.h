// The print sources: files put onto the panel, the current editor's text,
// the current viewer's file and a printer's calibration page.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "PrinterPanel.h"

// Prints the panel items (files) to the panel's printer, or, outside a
// printer, to one the user chooses. The body of PutFiles; also used by
// OpenPlugin for command-line prints. Returns 1 when a printer was opened
// and every item gone through (even if some files failed and were
// reported), 0 when no printer was chosen or opened.
int32_t PrintPanelItems(PrinterPanel* panel, PanelItem* items, int32_t count, int32_t move, int32_t operationMode);

// Prints the current editor's text, whole or its selected block.
void PrintEditor();

// Prints the current viewer's file, as text or as a hex dump.
void PrintViewer();

// Prints the calibration page of the printer named in the console code page
// (CalibrationPage.h) as one document through its stored options: the
// prologue, the page converted, wrapped and paged by the stream, the
// epilogue. A printer that does not open has been reported by
// PreparePrinter; a document that does not start is reported as
// "StartDocPrinter", a failed write as "WritePrinter" (the document is
// ended all the same).
void PrintCalibrationPage(const char* printerName);
