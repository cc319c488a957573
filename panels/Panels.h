// The printer and job panels: the lists the host shows, the panel's look
// and refresh, its key commands and the properties view.
//
// The routines named Panel... are the bodies of the panel entry points;
// the entry points themselves only turn the panel handle into the
// PrinterPanel and keep their catch-alls.
#pragma once

#include <cstdint>
#include <string>

#include "HostRecords.h"
#include "PrinterPanel.h"
#include "Win32.h"

// ---- Lists (printer level and job level) ----

// Lists the printers, or inside a printer its jobs, into a new item array
// that belongs to the program until PanelFreeFindData. While the list is
// read the panel title shows message 14 (not during a monitor refresh);
// Name is put back in any case. Returns 1 with the list (possibly empty),
// or 0 after reporting a failure as "GetFindData", with no list.
int32_t PanelFindData(PrinterPanel* panel, PanelItem** items, int32_t* count, int32_t operationMode);

// Releases a list made by PanelFindData with every text its items own.
// Does nothing for a missing list or a count of 0 or less; never fails.
void PanelFreeFindData(PrinterPanel* panel, PanelItem* items, int32_t count);

// Appends the local printers and, on the Windows NT family, the printer
// connections to the list, and marks the first item named as the default
// printer read-only. An enumeration that fails lists nothing. Returns 1.
// Raises SystemError when the list cannot grow.
int32_t ListPrinters(PanelItem*& items, int32_t& count);

// Appends one printer item for an enumeration record, with the status and
// job count read afresh from the printer when it opens. userData is 2 for a
// local printer and 4 for a connection. Raises SystemError when out of
// memory; the item is counted before it is filled, so a list freed after a
// failure releases its texts.
void AddPrinterItem(const PRINTER_INFO_2A& record, PanelItem*& items, int32_t& count, uint32_t userData);

// The message number of a printer status word: one per single status bit,
// 56 for no bit, several bits or an unknown bit.
int32_t PrinterStatusMessage(DWORD status);

// The system's default printer name in the console code page ("device" of
// WIN.INI up to its first comma); empty when there is none.
std::string DefaultPrinterName();

// Appends the jobs of the printer named in the console code page. A printer
// that does not open has been reported as "PreparePrinter" and gives no
// items; a queue that changes between the size query and the read gives
// none either. Returns 1. Raises SystemError when out of memory.
int32_t ListJobs(const char* printerName, PanelItem*& items, int32_t& count);

// Appends one job item for a spooler record. Raises SystemError when out of
// memory (the item is counted before it is filled).
void AddJobItem(const JOB_INFO_2A& record, PanelItem*& items, int32_t& count);

// The message number of a job status word: one per single status bit, 0
// (the empty text) for anything else.
int32_t JobStatusMessage(DWORD status);

// Orders jobs by queue position in sort mode 8 inside a printer: -1, 0 or 1.
// Everywhere else -2, which leaves the order to the host.
int32_t PanelCompare(const PrinterPanel* panel, const PanelItem* first, const PanelItem* second, uint32_t sortMode);

// ---- Presentation and refresh ----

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

// ---- Key commands ----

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

// Sends one job control code to every job of the selection on the printer
// named in the console code page. A printer that does not open has been
// reported as "PreparePrinter" and nothing is sent; each refused job gets
// its own "JobCommand" report.
void JobCommand(const char* printerName, const PanelItem* items, int32_t count, DWORD command);

// Sends one printer control code to every printer of the selection. A
// printer that does not open is reported as "PreparePrinter" and skipped;
// each refused printer gets its own "PrinterCommand" report.
void PrinterCommand(const PanelItem* items, int32_t count, DWORD command);

// ---- Properties view ----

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
