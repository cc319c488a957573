// The printer level's list: local printers and connections.
#include <cstring>
#include <string>

#include "CodePageText.h"
#include "DefaultPrinter.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "Messages.h"
#include "NameCompare.h"
#include "PanelLists.h"
#include "PlatformFamily.h"
#include "PreparePrinter.h"
#include "SpoolerInfo.h"
#include "TextRoutines.h"

namespace {

constexpr uint32_t LocalPrinterData = 2;
constexpr uint32_t ConnectionData = 4;

// AppendPrinters - one item per record of one enumeration, in the order
// the spooler returned them. A failed enumeration adds nothing and is
// false, the spooler's error still the thread's last error.
bool AppendPrinters(DWORD kind, uint32_t userData, BlockHolder<BYTE>& buffer, DWORD& size, PanelItem*& items,
                    int32_t& count)
{
    DWORD returned = 0;
    if (!EnumeratePrinters(kind, buffer, size, returned))
        return false;
    const auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.Get());
    for (DWORD index = 0; index < returned; ++index)
        AddPrinterItem(records[index], items, count, userData);
    return true;
}

// ReportListFailure - the report of a failed enumeration, unless the panel
// has said this error already. Call at once after the failure, while its
// error is the last error.
void ReportListFailure(PrinterPanel* panel)
{
    const DWORD error = GetLastError();
    if ((panel->Flags & ListFailureReported) && panel->ListFailure == error)
        return;
    panel->Flags |= ListFailureReported;
    panel->ListFailure = error;
    ReportWin32Error("EnumPrinters");
}

// GrowList - makes room for one more zero item at the end and counts it.
PanelItem& GrowList(PanelItem*& items, int32_t& count)
{
    ResizeBlock(items, (static_cast<size_t>(count) + 1) * sizeof(PanelItem));
    return items[count++];
}

} // namespace

// ListPrinters - connections exist only on the Windows NT family; one
// enumeration buffer serves both enumerations. An empty list and a list
// that could not be read look alike on the panel, so a failure is said;
// but once, as the monitor refresh and the host's re-reads would repeat
// the same box at every idle moment. Of one listing only the first failure
// is reported: the second enumeration of a spooler that failed the first
// fails alike.
int32_t ListPrinters(PrinterPanel* panel, PanelItem*& items, int32_t& count)
{
    BlockHolder<BYTE> buffer;
    DWORD size = 0;
    bool listed = AppendPrinters(PRINTER_ENUM_LOCAL, LocalPrinterData, buffer, size, items, count);
    if (!listed)
        ReportListFailure(panel);
    if (PlatformIsWindowsNT() && !AppendPrinters(PRINTER_ENUM_CONNECTIONS, ConnectionData, buffer, size, items, count)) {
        if (listed)
            ReportListFailure(panel);
        listed = false;
    }
    if (listed)
        panel->Flags &= ~static_cast<uint32_t>(ListFailureReported);

    // A local printer and a connection may share the default's name; only
    // the first of them is the one the system prints to.
    const std::string defaultName = DefaultPrinterName();
    if (!defaultName.empty()) {
        for (int32_t index = 0; index < count; ++index) {
            if (CompareNamesNoCase(items[index].Name, defaultName.c_str()) == 0) {
                items[index].Attributes = FileAttributeReadOnly;
                break;
            }
        }
    }
    return 1;
}

// AddPrinterItem - the enumeration's status and job count may be stale
// (connections report what the server said at connect time), so the
// printer itself is asked; a printer that does not open, or whose record
// cannot be read, keeps the enumeration's values and is not reported.
void AddPrinterItem(const PRINTER_INFO_2A& record, PanelItem*& items, int32_t& count, uint32_t userData)
{
    PanelItem& item = GrowList(items, count);

    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    item.CreationTime = now;
    item.LastAccessTime = now;
    item.LastWriteTime = now;
    item.UserData = userData;

    DWORD status = record.Status;
    DWORD jobs = record.cJobs;
    if (record.pPrinterName && *record.pPrinterName) {
        PrinterHandle printer;
        if (OpenPrinterA(record.pPrinterName, &printer.Holder(), nullptr)) {
            BlockHolder<BYTE> info;
            if (ReadPrinterInfo(printer.Get(), info)) {
                const auto* current = reinterpret_cast<const PRINTER_INFO_2A*>(info.Get());
                status = current->Status;
                jobs = current->cJobs;
            }
        } else {
            printer.Holder() = nullptr;
        }
    }
    item.SizeLow = jobs;

    CopyToField(item.Name, sizeof item.Name, ConsoleText(record.pPrinterName));
    item.Description = DuplicateText(LangString(PrinterStatusMessage(status)));
    item.Owner = DuplicateText(ConsoleText(record.pDriverName).c_str());
    item.NumberOfLinks = status;
}

// PrinterStatusMessage - the whole word is matched, so a printer in two
// states at once (paused and offline) shows the general status text.
Msg PrinterStatusMessage(DWORD status)
{
    switch (status) {
    case PRINTER_STATUS_PAUSED: return Msg::PrinterPaused;
    case PRINTER_STATUS_ERROR: return Msg::PrinterError;
    case PRINTER_STATUS_PENDING_DELETION: return Msg::PrinterDeleting;
    case PRINTER_STATUS_PAPER_JAM: return Msg::PrinterPaperJam;
    case PRINTER_STATUS_PAPER_OUT: return Msg::PrinterPaperOut;
    case PRINTER_STATUS_MANUAL_FEED: return Msg::PrinterManualFeed;
    case PRINTER_STATUS_PAPER_PROBLEM: return Msg::PrinterPaperProblem;
    case PRINTER_STATUS_OFFLINE: return Msg::PrinterOffline;
    case PRINTER_STATUS_IO_ACTIVE: return Msg::PrinterIoActive;
    case PRINTER_STATUS_BUSY: return Msg::PrinterBusy;
    case PRINTER_STATUS_PRINTING: return Msg::PrinterPrinting;
    case PRINTER_STATUS_OUTPUT_BIN_FULL: return Msg::PrinterOutputBinFull;
    case PRINTER_STATUS_NOT_AVAILABLE: return Msg::PrinterNotAvailable;
    case PRINTER_STATUS_WAITING: return Msg::PrinterWaiting;
    case PRINTER_STATUS_PROCESSING: return Msg::PrinterProcessing;
    case PRINTER_STATUS_INITIALIZING: return Msg::PrinterInitializing;
    case PRINTER_STATUS_WARMING_UP: return Msg::PrinterWarmingUp;
    case PRINTER_STATUS_TONER_LOW: return Msg::PrinterTonerLow;
    case PRINTER_STATUS_NO_TONER: return Msg::PrinterNoToner;
    case PRINTER_STATUS_PAGE_PUNT: return Msg::PrinterPagePunt;
    case PRINTER_STATUS_USER_INTERVENTION: return Msg::PrinterUserIntervention;
    case PRINTER_STATUS_OUT_OF_MEMORY: return Msg::PrinterOutOfMemory;
    case PRINTER_STATUS_DOOR_OPEN: return Msg::PrinterDoorOpen;
    default: return Msg::PrinterReady;
    }
}
