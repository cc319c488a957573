// Printer and job control commands on the panel's selection.
#include "SpoolerCommands.h"

#include <algorithm>

#include "CodePageText.h"
#include "Host.h"
#include "Messages.h"
#include "PreparePrinter.h"
#include "SpoolerInfo.h"

// JobCommand - every job gets its command even when an earlier one was
// refused; each refusal is reported at once, while its error is current.
void JobCommand(const char* printerName, const PanelItem* items, int32_t count, DWORD command)
{
    PrinterHandle printer;
    if (!PreparePrinter(printerName, printer.Holder()))
        return;
    for (int32_t index = 0; index < count; ++index) {
        if (SetJobA(printer.Get(), items[index].UserData, 0, nullptr, command))
            continue;
        // A finished job prints again from its kept document: a spooler
        // that kept none says the file is not there, which the report
        // says in words of the job.
        if (command == JOB_CONTROL_RESTART && GetLastError() == ERROR_FILE_NOT_FOUND) {
            const std::string name = FieldText(items[index].Name, sizeof items[index].Name);
            ComposeMessage(MessageWarning, {"JobCommand", LangString(Msg::NoKeptDocument), name.c_str()},
                           {Msg::OkButton});
        } else {
            ReportWin32Error("JobCommand");
        }
    }
}

namespace {

constexpr int32_t LowestPriority = 1;
constexpr int32_t HighestPriority = 99;
// The job's summary: it holds the priority and no DEVMODE, which a
// level-2 record would carry through the spooler and back (Wine 8's
// spooler faults copying it).
constexpr DWORD JobRecordLevel = 1;

} // namespace

// JobPriorityCommand - SetJobA takes a whole record: the job's own, read
// just before, with the new priority in it.
void JobPriorityCommand(const char* printerName, const PanelItem* items, int32_t count, int32_t step)
{
    PrinterHandle printer;
    if (!PreparePrinter(printerName, printer.Holder()))
        return;
    for (int32_t index = 0; index < count; ++index) {
        const DWORD jobId = items[index].UserData;
        BlockHolder<BYTE> record;
        if (!ReadJobInfo(printer.Get(), jobId, JobRecordLevel, record)) {
            ReportWin32Error("JobCommand");
            continue;
        }
        JOB_INFO_1A* job = reinterpret_cast<JOB_INFO_1A*>(record.Get());
        const int32_t current = static_cast<int32_t>(job->Priority);
        const int32_t wanted = std::clamp(current + step, LowestPriority, HighestPriority);
        if (wanted == current)
            continue;
        job->Priority = static_cast<DWORD>(wanted);
        job->Position = JOB_POSITION_UNSPECIFIED;
        if (!SetJobA(printer.Get(), jobId, JobRecordLevel, record.Get(), 0))
            ReportWin32Error("JobCommand");
    }
}

// ToggleKeepPrinted - SetPrinterA takes a whole record: the printer's
// own, read just before, with the attribute switched.
void ToggleKeepPrinted(const PanelItem& item)
{
    PrinterHandle printer;
    if (!PreparePrinter(FieldText(item.Name, sizeof item.Name).c_str(), printer.Holder()))
        return;
    BlockHolder<BYTE> record;
    if (!ReadPrinterInfo(printer.Get(), record)) {
        ReportWin32Error("PrinterCommand");
        return;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(record.Get());
    info->Attributes ^= PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    if (!SetPrinterA(printer.Get(), 2, record.Get(), 0))
        ReportWin32Error("PrinterCommand");
}

// SetDefaultPrinter - the spooler knows the printer by its Windows name.
void SetDefaultPrinter(const PanelItem& item)
{
    const std::string name = WindowsText(FieldText(item.Name, sizeof item.Name).c_str());
    if (!SetDefaultPrinterA(name.c_str()))
        ReportWin32Error("SetDefaultPrinter");
}

// PrinterCommand - a printer that cannot be opened (removed since the list
// was read, say) is reported once by PreparePrinter and skipped; the others
// still get the command.
void PrinterCommand(const PanelItem* items, int32_t count, DWORD command)
{
    for (int32_t index = 0; index < count; ++index) {
        PrinterHandle printer;
        const std::string name = FieldText(items[index].Name, sizeof items[index].Name);
        if (!PreparePrinter(name.c_str(), printer.Holder()))
            continue;
        if (!SetPrinterA(printer.Get(), 0, nullptr, command))
            ReportWin32Error("PrinterCommand");
    }
}
