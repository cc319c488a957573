// The print commands of quillet-host.
#include "PrintCommands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "SpoolerControl.h"
#include "StoredDocuments.h"

const char* const PrintCommandsUsage =
    "  --copy A,B,...         copy these files from the other panel onto the plug-in's\n"
    "                         panel (a printer's job list prints them there)\n"
    "  --edit FILE            open FILE in the editor and pick the plug-in in its menu\n"
    "  --view FILE            show FILE in the viewer and pick the plug-in in its menu;\n"
    "  --view-hex FILE        ... the viewer showing it in hex\n"
    "  --view-utf16 FILE      ... the viewer showing it as UTF-16 text\n"
    "  --last-document        print the bytes the spooler stored of the newest job\n"
    "  --dump-spooler         print the embedded spooler's state (its job store) as text\n";

namespace {

const char* const WithArgument[] = {"copy", "edit", "view", "view-hex", "view-utf16"};

std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream stream(list);
    std::string name;
    while (std::getline(stream, name, ','))
        names.push_back(name);
    return names;
}

// Copies the files onto the active plug-in panel: the other panel becomes
// a file panel holding them, all marked, as the user would copy them.
bool CopyFiles(ScriptedHost& host, const std::string& list)
{
    if (!host.ActivePanel().IsPlugin()) {
        std::cerr << "quillet-host: --copy needs the plug-in's panel open (--open)\n";
        return false;
    }
    host.SwitchPanels();
    PanelModel& files = host.ActivePanel();
    files.SetFiles(SplitNames(list));
    for (int32_t index = 0; index < files.ItemCount(); ++index)
        files.Select(index);
    const int32_t result = host.CopyToPluginPanel();
    host.SwitchPanels();
    std::cout << "(PutFiles: " << result << ")\n";
    return true;
}

bool ReadWholeFile(const std::string& name, std::string& bytes)
{
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        std::cerr << "quillet-host: cannot read " << name << "\n";
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    bytes = contents.str();
    return true;
}

// Opens the editor on the file's lines (console code page, the cursor on
// the first line) and picks the plug-in in the editor's menu.
bool EditFile(ScriptedHost& host, const std::string& name)
{
    std::string bytes;
    if (!ReadWholeFile(name, bytes))
        return false;
    EditorModel& editor = host.Editor();
    editor.Open = true;
    editor.FileName = name;
    editor.Lines.clear();
    std::string line;
    for (size_t at = 0; at <= bytes.size(); ++at) {
        if (at == bytes.size() || bytes[at] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (at < bytes.size() || !line.empty() || editor.Lines.empty())
                editor.Lines.push_back(line);
            line.clear();
        } else {
            line += bytes[at];
        }
    }
    editor.ClearBlock();
    editor.State.TableNum = -1;
    editor.State.AnsiMode = 0;
    host.PickInEditorMenu();
    return true;
}

bool ViewFile(ScriptedHost& host, const std::string& name, bool hex, bool utf16)
{
    ViewerModel& viewer = host.Viewer();
    viewer.Open = true;
    viewer.FileName = name;
    viewer.TableNum = -1;
    viewer.AnsiMode = 0;
    viewer.Hex = hex ? 1 : 0;
    viewer.Unicode = utf16 ? 1 : 0;
    host.PickInViewerMenu();
    return true;
}

// Prints the stored document of the job with the highest id, whichever
// printer holds it.
bool ShowLastDocument()
{
    std::vector<BYTE> printers(65536);
    DWORD needed = 0, count = 0;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, printers.data(),
                       static_cast<DWORD>(printers.size()), &needed, &count)) {
        std::cerr << "quillet-host: the printers cannot be listed (error " << GetLastError() << ")\n";
        return false;
    }
    DWORD lastId = 0;
    std::string lastName, lastPrinter;
    const PRINTER_INFO_2A* records = reinterpret_cast<const PRINTER_INFO_2A*>(printers.data());
    for (DWORD p = 0; p < count; ++p) {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(records[p].pPrinterName, &printer, nullptr))
            continue;
        std::vector<QueuedJob> jobs;
        if (ListQueuedJobs(printer, jobs)) {
            for (const QueuedJob& job : jobs) {
                if (job.JobId > lastId) {
                    lastId = job.JobId;
                    lastName = job.Document;
                    lastPrinter = records[p].pPrinterName;
                }
            }
        }
        ClosePrinter(printer);
    }
    if (lastId == 0) {
        std::cout << "(no job in any queue)\n";
        return true;
    }
    std::string bytes;
    if (!ReadStoredDocument(lastId, bytes)) {
        std::cout << "(job " << lastId << " has no stored document)\n";
        return true;
    }
    std::cout << "[document of job " << lastId << " \"" << lastName << "\" on " << lastPrinter << ", " << bytes.size()
              << " bytes]\n"
              << EscapedBytes(bytes, true);
    if (bytes.empty() || bytes.back() != '\n')
        std::cout << "\n";
    std::cout << "[end of document]\n";
    return true;
}

// Prints the embedded spooler's state as text.
bool DumpSpooler()
{
#ifdef _WIN32
    std::cerr << "quillet-host: --dump-spooler shows the embedded spooler, which Windows does not have\n";
    return false;
#else
    DWORD needed = 0;
    PlatformSpoolerFormatState(nullptr, 0, &needed);
    std::string text(needed, '\0');
    if (needed == 0 || !PlatformSpoolerFormatState(&text[0], needed, &needed)) {
        std::cerr << "quillet-host: the spooler's state cannot be read (error " << GetLastError() << ")\n";
        return false;
    }
    text.resize(needed - 1);
    std::cout << text;
    return true;
#endif
}

} // namespace

bool IsPrintCommand(const std::string& name)
{
    return name == "last-document" || name == "dump-spooler" || PrintCommandTakesArgument(name);
}

bool PrintCommandTakesArgument(const std::string& name)
{
    for (const char* known : WithArgument)
        if (name == known)
            return true;
    return false;
}

bool RunPrintCommand(ScriptedHost& host, const std::string& name, const std::string& argument)
{
    if (name == "copy")
        return CopyFiles(host, argument);
    if (name == "edit")
        return EditFile(host, argument);
    if (name == "view" || name == "view-hex" || name == "view-utf16")
        return ViewFile(host, argument, name == "view-hex", name == "view-utf16");
    if (name == "last-document")
        return ShowLastDocument();
    if (name == "dump-spooler")
        return DumpSpooler();
    return false;
}
