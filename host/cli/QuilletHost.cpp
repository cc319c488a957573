// quillet-host: the stand-in host on the command line. It checks the whole
// command line, loads the plug-in, runs the commands in order, prints what
// the plug-in showed in the order it happened, and exits 0 only when every
// command ran and the plug-in reported no failure (ExitStatus).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "DemoState.h"
#include "DialogItemNameTable.h"
#include "EventPrinter.h"
#include "LanguageFile.h"
#include "PanelPrinter.h"
#include "PrintCommands.h"
#include "ScriptedHost.h"
#include "spooler/SpoolerControl.h"

namespace {

// One run of the commands over a loaded host: what it printed, the
// answers it queued, and the failures it met.
class Session
{
public:
    explicit Session(ScriptedHost& host) : m_host(host) {}

    // Runs the commands in order; false when one could not run (the rest
    // are not run then: they would act on the wrong panel or item).
    bool RunAll(const std::vector<Command>& commands);
    // After the run: answers no prompt used, and the prompts cancelled.
    void CheckAnswersUsed();
    bool Failed() const { return m_failed; }

private:
    bool Run(const Command& command, std::ostream& out, std::string& failure);
    // The failures the plug-in and the host reported since the last call:
    // boxes shown as warnings (how the plug-in reports an error) and calls
    // the host refused (an answer the prompt did not offer among them).
    void CheckReports(const std::string& origin);
    void Fail(const std::string& origin, const std::string& what);

    ScriptedHost& m_host;
    EventPrinter m_events;
    DialogScript m_dialog;   // the values of "set" until "dialog" or "press" queues it
    std::vector<const Command*> m_menuAnswers, m_boxAnswers, m_dialogAnswers;
    size_t m_checkedBoxes = 0, m_checkedViolations = 0;
    bool m_failed = false;
};

void Session::Fail(const std::string& origin, const std::string& what)
{
    std::cout.flush();
    std::cerr << ProgramName << ": " << (origin.empty() ? "" : origin + ": ") << what << "\n";
    m_failed = true;
}

void Session::CheckReports(const std::string& origin)
{
    for (; m_checkedBoxes < m_host.MessageBoxes().size(); ++m_checkedBoxes) {
        const MessageBoxRecord& box = m_host.MessageBoxes()[m_checkedBoxes];
        // A warning with a choice of buttons is a question (purge, cancel,
        // remove) that the script answered; a report has one button.
        if (!box.IsWarning() || box.ButtonCount > 1)
            continue;
        std::string text = box.Title() + ":";
        for (const std::string& line : box.Text())
            text += " " + line;
        Fail(origin, "the plug-in reported an error: " + text);
    }
    for (; m_checkedViolations < m_host.Violations().size(); ++m_checkedViolations)
        Fail(origin, "the host refused what was asked: " + m_host.Violations()[m_checkedViolations]);
}

bool Session::RunAll(const std::vector<Command>& commands)
{
    m_events.PrintNew(m_host, std::cout);
    CheckReports("start");
    for (const Command& command : commands) {
        std::ostringstream result;
        std::string failure;
        const bool ran = Run(command, result, failure);
        // What the plug-in showed came while the command ran, before its result.
        m_events.PrintNew(m_host, std::cout);
        std::cout << result.str();
        CheckReports(command.Origin);
        if (!ran) {
            Fail(command.Origin, failure);
            return false;
        }
    }
    return true;
}

bool Session::Run(const Command& command, std::ostream& out, std::string& failure)
{
    const std::string& name = command.Name;
    PanelModel& panel = m_host.ActivePanel();
    if (name == "open") {
        if (m_host.OpenFromCommandLine("") == INVALID_HANDLE_VALUE)
            out << "(no panel opened)\n";
    } else if (name == "open-menu") {
        m_host.AnswerMenu(0);
        if (m_host.OpenPlugin(1) == INVALID_HANDLE_VALUE)
            out << "(no panel opened)\n";
    } else if (name == "command") {
        if (m_host.OpenFromCommandLine(command.Argument) == INVALID_HANDLE_VALUE)
            out << "(no panel opened)\n";
    } else if (name == "list") {
        PrintPanel(m_host, out);
    } else if (name == "key") {
        const int32_t result = m_host.PressKey(command.Key, command.KeyState);
        out << "(key " << command.Argument << ": " << (result ? "taken by the plug-in" : "host's") << ")\n";
    } else if (name == "select" || name == "current") {
        if (command.Number >= panel.ItemCount()) {
            failure = "the panel has no item " + std::to_string(command.Number) + " (items 0 to " +
                      std::to_string(panel.ItemCount() - 1) + "; --list shows them)";
            return false;
        }
        if (name == "select")
            panel.Select(command.Number);
        else
            panel.SetCurrent(command.Number);
    } else if (name == "goto") {
        const int32_t found = panel.IndexOf(command.Argument);
        if (found < 0) {
            failure = "the panel has no item named \"" + command.Argument + "\" (--list shows them)";
            return false;
        }
        panel.SetCurrent(found);
    } else if (name == "files") {
        panel.SetFiles(command.Names);
    } else if (name == "menu") {
        m_host.AnswerMenu(command.Number);
        m_menuAnswers.push_back(&command);
    } else if (name == "box") {
        m_host.AnswerMessageBox(command.Number);
        m_boxAnswers.push_back(&command);
    } else if (name == "dialog" || name == "press") {
        DialogScript script = std::exchange(m_dialog, DialogScript());
        if (name == "dialog")
            script.Close(command.Number);
        else
            script.Close(command.Argument);
        m_host.AnswerDialog(script);
        m_dialogAnswers.push_back(&command);
    } else if (name == "set") {
        // A name of include/DialogItemNames.h with its dialog's
        // ("PrinterDefaults.PrintBeforeData") reaches items no label names.
        int32_t index = -1;
        std::string unused;
        if (command.Label.find('.') != std::string::npos && FindDialogItem(command.Label, index, unused))
            m_dialog.Set(index, command.Value);
        else
            m_dialog.Set(command.Label, command.Value);
    } else if (name == "configure") {
        out << "(configure: " << m_host.Configure() << ")\n";
    } else if (name == "demo") {
#ifndef _WIN32
        if (!PlatformSpoolerCreateDemo()) {
            failure = "the demo spooler could not be made (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        PlatformSetDemoNetwork();
#endif
    } else if (IsPrintCommand(name)) {
        return RunPrintCommand(m_host, command, out, failure);
    } else if (name == "idle") {
        m_host.SendIdle();
    } else if (name == "close") {
        m_host.ClosePluginPanel();
    }
    return true;
}

// The answers of one kind a prompt took, counted from the records: the
// queue is first in, first out, so the ones left over are the last given.
template <typename Record>
size_t AnsweredCount(const std::vector<Record>& records)
{
    size_t count = 0;
    for (const Record& record : records)
        count += record.Answered ? 1 : 0;
    return count;
}

void Session::CheckAnswersUsed()
{
    const struct
    {
        const std::vector<const Command*>& Given;
        size_t Used;
        const char* Prompt;
    } kinds[] = {
        {m_menuAnswers, AnsweredCount(m_host.Menus()), "menu"},
        {m_boxAnswers, AnsweredCount(m_host.MessageBoxes()), "message box with buttons"},
        {m_dialogAnswers, AnsweredCount(m_host.Dialogs()), "dialog"},
    };
    for (const auto& kind : kinds)
        for (size_t i = kind.Used; i < kind.Given.size(); ++i)
            Fail(kind.Given[i]->Origin, std::string("answer not used: no ") + kind.Prompt +
                                            " came after it (give it before the command that shows one)");
    for (const std::string& prompt : m_host.UnansweredPrompts())
        std::cout << "(cancelled, no answer given: " << prompt << ")\n";
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error)) {
        std::cerr << ProgramName << ": " << error << "\nTry '" << ProgramName << " --help' for more information.\n";
        return ExitStatus::Usage;
    }
    if (line.What == CommandLine::Request::Help) {
        std::cout << HelpText();
        return ExitStatus::Success;
    }
    if (line.What == CommandLine::Request::Version) {
        std::cout << VersionText();
        return ExitStatus::Success;
    }
#ifndef _WIN32
    // The demo replaces the state it runs on: it gets its own, before the
    // platform first looks for the state.
    for (const Command& command : line.Commands) {
        if (command.Name == "demo") {
            if (!UseDemoFolder(error)) {
                std::cerr << ProgramName << ": " << command.Origin << ": " << error << "\n";
                return ExitStatus::Failure;
            }
            break;
        }
    }
#endif
    // The call log only when asked for: it grows by a line per item read.
    std::ofstream trace;
    if (!line.TracePath.empty()) {
        trace.open(line.TracePath, std::ios::binary | std::ios::trunc);
        if (!trace) {
            std::cerr << ProgramName << ": --trace " << line.TracePath << ": cannot be written\n";
            return ExitStatus::Usage;
        }
        // Each line at once, so that the trace ends where the host stopped.
        line.Options.CallLog = [&trace](const std::string& call) { trace << call << '\n' << std::flush; };
    }
    try {
        ScriptedHost host(line.Options, CallLog::NotKept);
        Session session(host);
        if (!session.RunAll(line.Commands))
            return ExitStatus::Failure;
        session.CheckAnswersUsed();
        return session.Failed() ? ExitStatus::Failure : ExitStatus::Success;
    } catch (const LanguageFileError& failure) {
        // The file --lang (or the default) names is as wrong as a bad value:
        // nothing ran.
        std::cerr << ProgramName << ": language file " << failure.what() << "\n";
        return ExitStatus::Usage;
    } catch (const std::exception& failure) {
        std::cerr << ProgramName << ": " << failure.what() << "\n";
    }
    return ExitStatus::Failure;
}
