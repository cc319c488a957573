// The properties view of a printer or a job.
#pragma once

#include <string>

#include "HostRecords.h"
#include "PrinterPanel.h"
#include "Win32.h"

// Writes every property of the printer or job into a new temporary file,
// shows it in the host viewer titled with the item's name, and deletes the
// file when the viewer returns (also on failure). Reports nothing: what
// cannot be read shows an empty view. Raises what writing raises, after the
// file has been closed and deleted.
void ShowProperties(const PrinterPanel* panel, const PanelItem& item);

// A new, unique temporary file name (the system creates the file empty);
// empty when the system gives none.
std::string MakeTempFileName();

// Writes the label, the value unless it is null, and CR LF. Write results
// are not looked at.
void WritePropertyLine(HANDLE file, const char* label, const char* value);

// Writes the printer lines for a printer item; nothing when the printer
// does not open or its information cannot be read.
void WritePrinterProperties(const PanelItem& item, HANDLE file);

// Writes the job lines for a job item of the printer named in the console
// code page; nothing when the printer does not open or the job cannot be
// read.
void WriteJobProperties(const char* printerName, const PanelItem& item, HANDLE file);
