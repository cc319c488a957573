// The print commands of quillet-host.
#include "PrintCommands.h"

#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "spooler/SpoolerControl.h"
#include "StoredDocuments.h"

namespace {

// Copies the files onto the active plug-in panel: the other panel becomes
// a file panel holding them, all marked, as the user would copy them.
bool CopyFiles(ScriptedHost& host, const std::vector<std::string>& names, std::ostream& out, std::string& failure)
{
    if (!host.ActivePanel().IsPlugin()) {
        failure = "the plug-in's panel is not open; open it first (--open)";
        return false;
    }
    host.SwitchPanels();
    PanelModel& files = host.ActivePanel();
    files.SetFiles(names);
    for (int32_t index = 0; index < files.ItemCount(); ++index)
        files.Select(index);
    const int32_t result = host.CopyToPluginPanel();
    host.SwitchPanels();
    out << "(PutFiles: " << result << ")\n";
    return true;
}

bool ReadWholeFile(const std::string& name, std::string& bytes, std::string& failure)
{
    if (!CheckRegularFile(name, failure))
        return false;
    // A file too large for memory is a failed command, not the end of the
    // host.
    try {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        bytes = contents.str();
    } catch (const std::bad_alloc&) {
        failure = "not enough memory to read " + name;
        return false;
    } catch (const std::length_error&) {
        failure = "not enough memory to read " + name;
        return false;
    }
    return true;
}

// Opens the editor on the file's lines (console code page, the cursor on
// the first line) and picks the plug-in in the editor's menu.
bool EditFile(ScriptedHost& host, const std::string& name, std::string& failure)
{
    std::string bytes;
    if (!ReadWholeFile(name, bytes, failure))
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

void ViewFile(ScriptedHost& host, const std::string& name, bool hex, bool utf16)
{
    ViewerModel& viewer = host.Viewer();
    viewer.Open = true;
    viewer.FileName = name;
    viewer.TableNum = -1;
    viewer.AnsiMode = 0;
    viewer.Hex = hex ? 1 : 0;
    viewer.Unicode = utf16 ? 1 : 0;
    host.PickInViewerMenu();
}

#ifndef _WIN32
// The document name and printer of a job still in a queue; false when no
// queue holds it (it has printed and drained).
bool FindQueuedJob(DWORD jobId, std::string& document, std::string& printerName)
{
    std::vector<BYTE> printers(65536);
    DWORD needed = 0, count = 0;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, printers.data(),
                       static_cast<DWORD>(printers.size()), &needed, &count))
        return false;
    const PRINTER_INFO_2A* records = reinterpret_cast<const PRINTER_INFO_2A*>(printers.data());
    for (DWORD p = 0; p < count; ++p) {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(records[p].pPrinterName, &printer, nullptr))
            continue;
        std::vector<QueuedJob> jobs;
        const bool listed = ListQueuedJobs(printer, jobs);
        ClosePrinter(printer);
        for (const QueuedJob& job : jobs) {
            if (listed && job.JobId == jobId) {
                document = job.Document;
                printerName = records[p].pPrinterName;
                return true;
            }
        }
    }
    return false;
}

// Prints the stored document of the job this run printed last, whether it
// still waits in its queue or has printed and left it.
bool ShowLastDocument(std::ostream& out, std::string& failure)
{
    const DWORD jobId = PlatformSpoolerLastStartedJob();
    if (jobId == 0) {
        failure = "no document was printed; print one first (--copy, --view, --edit or --command FILE)";
        return false;
    }
    std::string bytes;
    if (!ReadStoredDocument(jobId, bytes)) {
        failure = "the spooler holds no document of job " + std::to_string(jobId) + " (error " +
                  std::to_string(GetLastError()) + ")";
        return false;
    }
    std::string document, printer;
    out << "[document of job " << jobId;
    if (FindQueuedJob(jobId, document, printer))
        out << " \"" << document << "\" on " << printer;
    else
        out << " (printed, no longer queued)";
    out << ", " << bytes.size() << " bytes]\n" << EscapedBytes(bytes, true);
    if (bytes.empty() || bytes.back() != '\n')
        out << "\n";
    out << "[end of document]\n";
    return true;
}

// Prints the embedded spooler's state as text.
bool DumpSpooler(std::ostream& out, std::string& failure)
{
    DWORD needed = 0;
    PlatformSpoolerFormatState(nullptr, 0, &needed);
    std::string text(needed, '\0');
    if (needed == 0 || !PlatformSpoolerFormatState(&text[0], needed, &needed)) {
        failure = "the spooler's state cannot be read (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    text.resize(needed - 1);
    out << text;
    return true;
}
#endif

} // namespace

bool IsPrintCommand(const std::string& name)
{
    static const char* const Names[] = {"copy", "edit", "view", "view-hex", "view-utf16", "last-document",
                                        "dump-spooler"};
    for (const char* known : Names)
        if (name == known)
            return true;
    return false;
}

bool RunPrintCommand(ScriptedHost& host, const Command& command, std::ostream& out, std::string& failure)
{
    const std::string& name = command.Name;
    if (name == "copy")
        return CopyFiles(host, command.Names, out, failure);
    if (name == "edit")
        return EditFile(host, command.Argument, failure);
    if (name == "view" || name == "view-hex" || name == "view-utf16") {
        ViewFile(host, command.Argument, name == "view-hex", name == "view-utf16");
        return true;
    }
#ifndef _WIN32
    // The Windows build refuses these up front (CommandLine.cpp).
    if (name == "last-document")
        return ShowLastDocument(out, failure);
    if (name == "dump-spooler")
        return DumpSpooler(out, failure);
#endif
    failure = "not a print command";
    return false;
}
