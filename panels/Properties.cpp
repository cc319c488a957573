// The properties view: every spooler field of a printer or a job as a
// text file shown in the host viewer.
#include "Properties.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "CodePageText.h"
#include "FormatText.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "PanelLists.h"
#include "PreparePrinter.h"
#include "SpoolerInfo.h"

namespace {

// Owns the file being written and closes it on every way out.
class FileHandle
{
public:
    explicit FileHandle(HANDLE file) : m_file(file) { }
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return m_file; }
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (IsOpen())
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_file;
};

// Deletes the temporary file on every way out of the view.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string name) : m_name(std::move(name)) { }
    ~TemporaryFile()
    {
        if (!m_name.empty())
            DeleteFileA(m_name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// OpenQuietly - opens the printer named in the console code page without
// defaults and without a report. The name is converted as the commands
// convert it, so a printer whose name has letters beyond ASCII shows its
// properties too.
bool OpenQuietly(const char* consoleName, PrinterHandle& printer)
{
    std::string name = WindowsText(consoleName);
    if (OpenPrinterA(&name[0], &printer.Holder(), nullptr))
        return true;
    printer.Holder() = nullptr;
    return false;
}

// WriteNumberLine - numbers are shown as the signed 32-bit values they are.
void WriteNumberLine(HANDLE file, Msg label, DWORD value)
{
    WritePropertyLine(file, LangString(label), std::to_string(static_cast<int32_t>(value)).c_str());
}

void WriteTextLine(HANDLE file, Msg label, const char* value)
{
    WritePropertyLine(file, LangString(label), value);
}

// DurationText - hours, minutes and seconds, as H:MM:SS.
std::string DurationText(DWORD milliseconds)
{
    const DWORD seconds = milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", static_cast<unsigned long>(seconds / 3600),
                  static_cast<unsigned long>(seconds / 60 % 60), static_cast<unsigned long>(seconds % 60));
    return text;
}

// WriteJobTimes - when the job came, how far it got and for how long it
// has printed, or when it finished; what the spooler does not know says
// so.
void WriteJobTimes(HANDLE file, const JOB_INFO_2A& info)
{
    static const SYSTEMTIME none = {};
    const bool submitted = std::memcmp(&info.Submitted, &none, sizeof none) != 0;
    WriteTextLine(file, Msg::JobSubmittedProperty,
                  submitted ? LocalDateTimeText(info.Submitted).c_str() : LangString(Msg::UnknownValue));
    // A job that printed to its end printed all its pages, where the
    // spooler counted them only as they went.
    const bool printedAll = IsFinishedJob(info.Status) && !(info.Status & (JOB_STATUS_ERROR | JOB_STATUS_DELETED));
    const DWORD total = info.TotalPages != 0 ? info.TotalPages : printedAll ? info.PagesPrinted : 0;
    const std::string pages =
        total == 0 ? std::string(LangString(Msg::UnknownValue))
                   : FormatText(LangString(Msg::PagesOfValue),
                                {static_cast<int32_t>(info.PagesPrinted), static_cast<int32_t>(total)});
    WriteTextLine(file, Msg::JobPagesOfProperty, pages.c_str());
    SYSTEMTIME finished = {};
    if (IsFinishedJob(info.Status) && submitted && FinishedTime(info, finished))
        WriteTextLine(file, Msg::JobFinishedProperty, LocalDateTimeText(finished).c_str());
    else
        WriteTextLine(file, Msg::JobPrintingTimeProperty, DurationText(info.Time).c_str());
}

} // namespace

// ShowProperties - the viewer reads the file by name, so it is closed
// before the viewer opens and deleted only after the viewer returns; an
// exception while writing still closes and deletes it on its way out.
void ShowProperties(const PrinterPanel* panel, const PanelItem& item)
{
    TemporaryFile temporary(MakeTempFileName());
    if (temporary.Name().empty())
        return;
    FileHandle file(CreateFileA(temporary.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return;

    if (panel->Flags & InsidePrinter)
        WriteJobProperties(panel->Name, item, file.Get());
    else
        WritePrinterProperties(item, file.Get());
    file.Close();

    const std::string title = FieldText(item.Name, sizeof item.Name);
    HostOpenViewer(temporary.Name().c_str(), title.c_str());
}

// MakeTempFileName - the system picks the unique number and creates the
// file empty, so no other program can take the name in the meantime.
std::string MakeTempFileName()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return std::string();
    char name[MAX_PATH];
    if (GetTempFileNameA(folder, "", 0, name) == 0)
        return std::string();
    return name;
}

// WritePropertyLine - each label carries its own separator and spacing,
// so nothing is written between label and value.
void WritePropertyLine(HANDLE file, const char* label, const char* value)
{
    DWORD written = 0;
    WriteFile(file, label, static_cast<DWORD>(std::strlen(label)), &written, nullptr);
    if (value)
        WriteFile(file, value, static_cast<DWORD>(std::strlen(value)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
}

// WritePrinterProperties - the device mode, security descriptor, the
// start and until times and the attributes but "keep printed documents"
// mean nothing as text and are left out. Text values are written as the
// spooler gives them. Whether the printer is the default is the item's
// read-only attribute, as the printer list set it.
void WritePrinterProperties(const PanelItem& item, HANDLE file)
{
    PrinterHandle printer;
    const std::string name = FieldText(item.Name, sizeof item.Name);
    if (!OpenQuietly(name.c_str(), printer))
        return;
    BlockHolder<BYTE> buffer;
    if (!ReadPrinterInfo(printer.Get(), buffer))
        return;
    const auto& info = *reinterpret_cast<const PRINTER_INFO_2A*>(buffer.Get());

    WriteTextLine(file, Msg::PrinterServerProperty, info.pServerName);
    WriteTextLine(file, Msg::PrinterNameProperty, info.pPrinterName);
    WriteTextLine(file, Msg::PrinterShareNameProperty, info.pShareName);
    WriteTextLine(file, Msg::PrinterPortProperty, info.pPortName);
    WriteTextLine(file, Msg::PrinterDriverProperty, info.pDriverName);
    WriteTextLine(file, Msg::PrinterCommentProperty, info.pComment);
    WriteTextLine(file, Msg::PrinterLocationProperty, info.pLocation);
    WriteTextLine(file, Msg::PrinterSeparatorFileProperty, info.pSepFile);
    WriteTextLine(file, Msg::PrinterProcessorProperty, info.pPrintProcessor);
    WriteTextLine(file, Msg::PrinterDataTypeProperty, info.pDatatype);
    WriteTextLine(file, Msg::PrinterParametersProperty, info.pParameters);
    WriteNumberLine(file, Msg::PrinterPriorityProperty, info.Priority);
    WriteNumberLine(file, Msg::PrinterDefaultPriorityProperty, info.DefaultPriority);
    WriteTextLine(file, Msg::PrinterStatusProperty, LangString(PrinterStatusMessage(info.Status)));
    WriteNumberLine(file, Msg::PrinterJobsProperty, info.cJobs);
    WriteNumberLine(file, Msg::PrinterPagesPerMinuteProperty, info.AveragePPM);
    // The list's own mark, so the view says what the panel's row shows.
    const bool isDefault = (item.Attributes & FileAttributeReadOnly) != 0;
    WriteTextLine(file, Msg::PrinterDefaultProperty,
                  LangString(isDefault ? Msg::PrinterIsDefaultValue : Msg::PrinterIsNotDefaultValue));
    const bool keeps = (info.Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
    WriteTextLine(file, Msg::PrinterKeepPrintedProperty,
                  LangString(keeps ? Msg::KeepPrintedOn : Msg::KeepPrintedOff));
}

// WriteJobProperties - as for a printer. The pages line is the total page
// count plus the printed page count; the lines after the printed pages
// give the job's times and its pages as a reader wants them.
void WriteJobProperties(const char* printerName, const PanelItem& item, HANDLE file)
{
    PrinterHandle printer;
    if (!OpenQuietly(printerName, printer))
        return;
    BlockHolder<BYTE> buffer;
    if (!ReadJobInfo(printer.Get(), item.UserData, 2, buffer))
        return;
    const auto& info = *reinterpret_cast<const JOB_INFO_2A*>(buffer.Get());

    WriteNumberLine(file, Msg::JobIdProperty, info.JobId);
    WriteTextLine(file, Msg::JobPrinterNameProperty, info.pPrinterName);
    WriteTextLine(file, Msg::JobMachineProperty, info.pMachineName);
    WriteTextLine(file, Msg::JobUserProperty, info.pUserName);
    WriteTextLine(file, Msg::JobDocumentProperty, info.pDocument);
    WriteTextLine(file, Msg::JobNotifyProperty, info.pNotifyName);
    WriteTextLine(file, Msg::JobDataTypeProperty, info.pDatatype);
    WriteTextLine(file, Msg::JobProcessorProperty, info.pPrintProcessor);
    WriteTextLine(file, Msg::JobParametersProperty, info.pParameters);
    WriteTextLine(file, Msg::JobDriverProperty, info.pDriverName);
    // A finished job's status is how it ended and when, as its row says.
    const bool hasStatusText = info.pStatus && *info.pStatus;
    SYSTEMTIME finished = {};
    if (IsFinishedJob(info.Status) && FinishedTime(info, finished))
        WriteTextLine(file, Msg::JobStatusProperty,
                      FormatText(LangString(FinishedOutcomeMessage(info.Status)), {LocalDateTimeText(finished).c_str()})
                          .c_str());
    else
        WriteTextLine(file, Msg::JobStatusProperty,
                      hasStatusText ? info.pStatus : LangString(JobStatusMessage(info.Status)));
    WriteNumberLine(file, Msg::JobPriorityProperty, info.Priority);
    WriteNumberLine(file, Msg::JobSizeProperty, info.Size);
    WriteNumberLine(file, Msg::JobPositionProperty, info.Position);
    WriteNumberLine(file, Msg::JobPagesProperty, info.TotalPages + info.PagesPrinted);
    WriteNumberLine(file, Msg::JobPagesPrintedProperty, info.PagesPrinted);
    WriteJobTimes(file, info);
}
