// The properties view: every spooler field of a printer or a job as a
// text file shown in the host viewer.
#include "Properties.h"

#include <cstring>
#include <string>
#include <utility>

#include "CodePageText.h"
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
void WriteNumberLine(HANDLE file, int32_t label, DWORD value)
{
    WritePropertyLine(file, LangString(label), std::to_string(static_cast<int32_t>(value)).c_str());
}

void WriteTextLine(HANDLE file, int32_t label, const char* value)
{
    WritePropertyLine(file, LangString(label), value);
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

// WritePrinterProperties - the device mode, security descriptor,
// attributes and the start and until times mean nothing as text and are
// left out. Text values are written as the spooler gives them.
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

    WriteTextLine(file, 108, info.pServerName);
    WriteTextLine(file, 109, info.pPrinterName);
    WriteTextLine(file, 110, info.pShareName);
    WriteTextLine(file, 111, info.pPortName);
    WriteTextLine(file, 112, info.pDriverName);
    WriteTextLine(file, 113, info.pComment);
    WriteTextLine(file, 114, info.pLocation);
    WriteTextLine(file, 115, info.pSepFile);
    WriteTextLine(file, 116, info.pPrintProcessor);
    WriteTextLine(file, 117, info.pDatatype);
    WriteTextLine(file, 118, info.pParameters);
    WriteNumberLine(file, 119, info.Priority);
    WriteNumberLine(file, 120, info.DefaultPriority);
    WriteTextLine(file, 121, LangString(PrinterStatusMessage(info.Status)));
    WriteNumberLine(file, 122, info.cJobs);
    WriteNumberLine(file, 123, info.AveragePPM);
}

// WriteJobProperties - as for a printer; the times of a job are left out
// too. Line 138 is the total page count plus the printed page count.
void WriteJobProperties(const char* printerName, const PanelItem& item, HANDLE file)
{
    PrinterHandle printer;
    if (!OpenQuietly(printerName, printer))
        return;
    BlockHolder<BYTE> buffer;
    if (!ReadJobInfo(printer.Get(), item.UserData, buffer))
        return;
    const auto& info = *reinterpret_cast<const JOB_INFO_2A*>(buffer.Get());

    WriteNumberLine(file, 124, info.JobId);
    WriteTextLine(file, 125, info.pPrinterName);
    WriteTextLine(file, 126, info.pMachineName);
    WriteTextLine(file, 127, info.pUserName);
    WriteTextLine(file, 128, info.pDocument);
    WriteTextLine(file, 129, info.pNotifyName);
    WriteTextLine(file, 130, info.pDatatype);
    WriteTextLine(file, 131, info.pPrintProcessor);
    WriteTextLine(file, 132, info.pParameters);
    WriteTextLine(file, 133, info.pDriverName);
    const bool hasStatusText = info.pStatus && *info.pStatus;
    WriteTextLine(file, 134, hasStatusText ? info.pStatus : LangString(JobStatusMessage(info.Status)));
    WriteNumberLine(file, 135, info.Priority);
    WriteNumberLine(file, 136, info.Size);
    WriteNumberLine(file, 137, info.Position);
    WriteNumberLine(file, 138, info.TotalPages + info.PagesPrinted);
    WriteNumberLine(file, 139, info.PagesPrinted);
}
