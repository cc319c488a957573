// quillet-host: the stand-in host on the command line. It loads the plug-in,
// runs the commands of its arguments or of a script in order, prints every
// box, menu, dialog and viewer the plug-in shows, and prints the panel as a
// two-panel file manager would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LanguageFile.h"
#include "PrintCommands.h"
#include "ScriptedHost.h"
#include "SpoolerControl.h"

namespace {

struct Command
{
    std::string Name;
    std::string Argument;
};

const char* const Usage =
    "usage: quillet-host [options] [commands]\n"
    "options:\n"
    "  --plugin PATH          the plug-in library (default: the one this build made)\n"
    "  --lang FILE            the language file (default: lang/Quillet.en.lng)\n"
    "  --record-size N        startup record size: 324, 332, 336, 364, 372 or more\n"
    "  --version M.N.B        host version (default 1.70.1069)\n"
    "commands (run in order; none at all means --open --list):\n"
    "  --open                 open the panel as the bare \"prn\" command line does\n"
    "  --open-menu            open the panel from the plug-ins menu (its first entry)\n"
    "  --command TEXT         run the command line \"prn:TEXT\"\n"
    "  --list                 print the active panel\n"
    "  --key NAME             press a key: Enter, Esc, F3, F5..F8, Shift+F7, Shift+F8,\n"
    "                         Alt+Shift+F7, Ctrl+R, Up, Down, Home, End, Insert\n"
    "  --select N             mark item N of the active panel (item 0 may be \"..\")\n"
    "  --current N            put the cursor on item N\n"
    "  --goto NAME            put the cursor on the item of that name\n"
    "  --files A,B,...        fill the active file panel with these names\n"
    "  --menu N               answer the next menu with entry N (-1: Esc)\n"
    "  --box N                answer the next message box with button N (-1: Esc)\n"
    "  --dialog N             close the next dialog with item N (-1: Esc)\n"
    "  --press TEXT           close the next dialog with its button (or check box) TEXT\n"
    "                         (\"Print\"; the hot-key \"&\" does not count)\n"
    "  --set LABEL=VALUE      in the next dialog closed by --dialog or --press, first\n"
    "                         give VALUE to the field after the label LABEL (or to\n"
    "                         the check box LABEL: 0 or 1)\n"
    "  --configure            call the configuration menu\n"
    "  --idle                 send one idle event\n"
    "  --demo                 replace the spooler's state by the demo printers and jobs\n"
    "                         (and the network by the demo network)\n"
    "  --close                leave the plug-in panel\n"
    "  --script FILE          run the commands in FILE, one per line, without the\n"
    "                         leading \"--\" (\"key Enter\"); \"#\" starts a comment\n";

bool TakesArgument(const std::string& name)
{
    if (PrintCommandTakesArgument(name))
        return true;
    static const char* const withArgument[] = {"command", "key", "select", "current", "goto", "files",
                                               "menu",    "box", "dialog", "press", "set", "script"};
    for (const char* known : withArgument)
        if (name == known)
            return true;
    return false;
}

bool IsKnown(const std::string& name)
{
    if (IsPrintCommand(name))
        return true;
    static const char* const plain[] = {"open", "open-menu", "list", "configure", "idle", "close", "demo"};
    for (const char* known : plain)
        if (name == known)
            return true;
    return TakesArgument(name);
}

// A key name as the usage lists it: its virtual-key code and control state.
bool ParseKey(const std::string& text, int32_t& key, uint32_t& state)
{
    static const std::map<std::string, int32_t> keys = {
        {"Enter", HostKey::Enter}, {"Esc", HostKey::Escape}, {"Up", HostKey::Up},     {"Down", HostKey::Down},
        {"Home", HostKey::Home},   {"End", HostKey::End},    {"Insert", HostKey::Insert}, {"R", HostKey::R},
        {"F1", HostKey::F1},       {"F3", HostKey::F3},      {"F4", HostKey::F4},     {"F5", HostKey::F5},
        {"F6", HostKey::F6},       {"F7", HostKey::F7},      {"F8", HostKey::F8},
    };
    state = 0;
    std::string rest = text;
    for (;;) {
        if (rest.rfind("Ctrl+", 0) == 0) {
            state |= HostKey::Ctrl;
            rest = rest.substr(5);
        } else if (rest.rfind("Alt+", 0) == 0) {
            state |= HostKey::Alt;
            rest = rest.substr(4);
        } else if (rest.rfind("Shift+", 0) == 0) {
            state |= HostKey::Shift;
            rest = rest.substr(6);
        } else {
            break;
        }
    }
    const auto found = keys.find(rest);
    if (found == keys.end())
        return false;
    key = found->second;
    return true;
}

bool ParseNumber(const std::string& text, int32_t& value)
{
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

bool ParseVersion(const std::string& text, uint32_t& version)
{
    unsigned major = 0, minor = 0, build = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u", &major, &minor, &build) < 2)
        return false;
    version = HostVersionWord(major, minor, build);
    return true;
}

// Reads a script: one command per line, "name [argument]".
bool ReadScript(const std::string& path, std::vector<Command>& commands)
{
    std::ifstream file(path);
    if (!file) {
        std::cerr << "quillet-host: cannot read script " << path << "\n";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const size_t space = line.find_first_of(" \t", first);
        Command command;
        command.Name = line.substr(first, space == std::string::npos ? std::string::npos : space - first);
        if (space != std::string::npos) {
            const size_t argument = line.find_first_not_of(" \t", space);
            if (argument != std::string::npos) {
                command.Argument = line.substr(argument);
                while (!command.Argument.empty() && (command.Argument.back() == '\r' || command.Argument.back() == ' '))
                    command.Argument.pop_back();
            }
        }
        if (!IsKnown(command.Name) || command.Name == "script" ||
            (TakesArgument(command.Name) && command.Argument.empty())) {
            std::cerr << path << ":" << number << ": unknown or incomplete command \"" << line << "\"\n";
            return false;
        }
        commands.push_back(command);
    }
    return true;
}

std::string Quoted(const std::optional<std::string>& text)
{
    return text ? "\"" + *text + "\"" : std::string("(none)");
}

// Prints what the plug-in showed since the last call.
class EventPrinter
{
public:
    void PrintNew(const ScriptedHost& host)
    {
        for (; m_boxes < host.MessageBoxes().size(); ++m_boxes) {
            const MessageBoxRecord& box = host.MessageBoxes()[m_boxes];
            std::cout << (box.IsNotice() ? "[notice" : (box.Flags & 1) ? "[warning" : "[box");
            std::cout << "] " << box.Title() << "\n";
            for (const std::string& line : box.Text())
                std::cout << "    " << line << "\n";
            if (!box.IsNotice()) {
                std::cout << "   ";
                for (const std::string& button : box.Buttons())
                    std::cout << " [ " << button << " ]";
                std::cout << " -> " << box.Answer << (box.Answered ? "" : " (no answer given: Esc)") << "\n";
            }
        }
        for (; m_menus < host.Menus().size(); ++m_menus) {
            const MenuRecord& menu = host.Menus()[m_menus];
            std::cout << "[menu] " << menu.Title.value_or("") << "\n";
            for (size_t i = 0; i < menu.Entries.size(); ++i) {
                const MenuEntryRecord& entry = menu.Entries[i];
                std::cout << "   " << (entry.Selected ? '>' : ' ') << (entry.Checked ? '*' : ' ') << ' ' << i << "  "
                          << (entry.Separator ? std::string("--------") : entry.Text) << "\n";
            }
            if (menu.Bottom)
                std::cout << "    " << *menu.Bottom << "\n";
            std::cout << "    -> " << menu.Answer << (menu.Answered ? "" : " (no answer given: Esc)") << "\n";
        }
        for (; m_dialogs < host.Dialogs().size(); ++m_dialogs) {
            const DialogRecord& dialog = host.Dialogs()[m_dialogs];
            std::cout << "[dialog] " << (dialog.Shown.empty() ? std::string() : dialog.Shown.front().Text)
                      << "  help " << Quoted(dialog.HelpTopic) << "\n";
            for (size_t i = 1; i < dialog.Shown.size(); ++i) {
                const DialogItemRecord& item = dialog.Shown[i];
                std::cout << "   " << i << "  kind " << item.Kind << " at " << item.Left << "," << item.Top
                          << (item.Focused ? " focus" : "") << (item.IsDefault ? " default" : "") << "  \""
                          << item.Text << "\"";
                if (item.Kind == DialogCheckBox)
                    std::cout << " [" << (item.State ? 'x' : ' ') << "]";
                std::cout << "\n";
            }
            std::cout << "    -> " << dialog.Result << (dialog.Answered ? "" : " (no answer given: Esc)") << "\n";
        }
        for (; m_viewers < host.Viewers().size(); ++m_viewers) {
            const ViewerRecord& viewer = host.Viewers()[m_viewers];
            std::cout << "[viewer] " << viewer.Title << "\n" << viewer.Contents;
            if (!viewer.Contents.empty() && viewer.Contents.back() != '\n')
                std::cout << "\n";
        }
        for (; m_violations < host.Violations().size(); ++m_violations)
            std::cout << "[host refused] " << host.Violations()[m_violations] << "\n";
    }

private:
    size_t m_boxes = 0, m_menus = 0, m_dialogs = 0, m_viewers = 0, m_violations = 0;
};

// Prints the active panel: title, then one line per item with its name, the
// size column, the description, the owner and the attributes a file manager
// shows ("R" read-only, which the printer panel gives the default printer;
// "D" a folder); ">" marks the cursor and "*" the marked items.
void PrintPanel(ScriptedHost& host)
{
    PanelModel& panel = host.ActivePanel();
    if (panel.IsPlugin())
        std::cout << "== " << panel.Info.PanelTitle.value_or("") << " ==  (" << panel.Info.Format.value_or("")
                  << ": " << panel.Info.CurDir.value_or("") << ")\n";
    else
        std::cout << "== file panel " << panel.Directory() << " ==\n";
    char line[512];
    std::snprintf(line, sizeof(line), "    %-3s %-32s %10s  %-16s %-28s %s\n", "#", "Name", "Size", "Description",
                  "Owner", "Attr");
    std::cout << line;
    for (int32_t i = 0; i < panel.ItemCount(); ++i) {
        const PanelItem& item = panel.Item(i);
        const bool isUp = std::strcmp(item.Name, "..") == 0;
        std::string attributes;
        if (item.Attributes & FileAttributeReadOnly)
            attributes += 'R';
        if (item.Attributes & FileAttributeDirectory)
            attributes += 'D';
        std::snprintf(line, sizeof(line), "  %c%c%-3d %-32s %10s  %-16s %-28s %s\n", i == panel.Current() ? '>' : ' ',
                      panel.IsSelected(i) ? '*' : ' ', i, item.Name,
                      isUp ? "" : std::to_string(item.SizeLow).c_str(), item.Description ? item.Description : "",
                      item.Owner ? item.Owner : "", attributes.c_str());
        std::cout << line;
    }
    if (panel.ItemCount() == 0)
        std::cout << "    (no items)\n";
}

// Runs one command; false on a command that cannot run. The values of
// "set" gather in dialog until "dialog" or "press" queues it.
bool Run(ScriptedHost& host, const Command& command, DialogScript& dialog)
{
    int32_t number = 0;
    if (command.Name == "open") {
        if (host.OpenFromCommandLine("") == INVALID_HANDLE_VALUE)
            std::cout << "(no panel opened)\n";
    } else if (command.Name == "open-menu") {
        host.AnswerMenu(0);
        if (host.OpenPlugin(1) == INVALID_HANDLE_VALUE)
            std::cout << "(no panel opened)\n";
    } else if (command.Name == "command") {
        if (host.OpenFromCommandLine(command.Argument) == INVALID_HANDLE_VALUE)
            std::cout << "(no panel opened)\n";
    } else if (command.Name == "list") {
        PrintPanel(host);
    } else if (command.Name == "key") {
        int32_t key = 0;
        uint32_t state = 0;
        if (!ParseKey(command.Argument, key, state)) {
            std::cerr << "quillet-host: unknown key " << command.Argument << "\n";
            return false;
        }
        const int32_t result = host.PressKey(key, state);
        std::cout << "(key " << command.Argument << ": " << (result ? "taken by the plug-in" : "host's") << ")\n";
    } else if (command.Name == "select" || command.Name == "current") {
        if (!ParseNumber(command.Argument, number) || number < 0 || number >= host.ActivePanel().ItemCount()) {
            std::cerr << "quillet-host: no item " << command.Argument << "\n";
            return false;
        }
        if (command.Name == "select")
            host.ActivePanel().Select(number);
        else
            host.ActivePanel().SetCurrent(number);
    } else if (command.Name == "goto") {
        PanelModel& panel = host.ActivePanel();
        int32_t found = -1;
        for (int32_t index = 0; index < panel.ItemCount() && found < 0; ++index)
            if (panel.ItemName(index) == command.Argument)
                found = index;
        if (found < 0) {
            std::cerr << "quillet-host: no item named " << command.Argument << "\n";
            return false;
        }
        panel.SetCurrent(found);
    } else if (command.Name == "files") {
        std::vector<std::string> names;
        std::stringstream list(command.Argument);
        std::string name;
        while (std::getline(list, name, ','))
            names.push_back(name);
        host.ActivePanel().SetFiles(names);
    } else if (command.Name == "menu" || command.Name == "box" || command.Name == "dialog") {
        if (!ParseNumber(command.Argument, number)) {
            std::cerr << "quillet-host: " << command.Name << " needs a number\n";
            return false;
        }
        if (command.Name == "menu")
            host.AnswerMenu(number);
        else if (command.Name == "box")
            host.AnswerMessageBox(number);
        else
            host.AnswerDialog(std::exchange(dialog, DialogScript()).Close(number));
    } else if (command.Name == "press") {
        host.AnswerDialog(std::exchange(dialog, DialogScript()).Close(command.Argument));
    } else if (command.Name == "set") {
        const size_t equals = command.Argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::cerr << "quillet-host: set needs LABEL=VALUE\n";
            return false;
        }
        dialog.Set(command.Argument.substr(0, equals), command.Argument.substr(equals + 1));
    } else if (command.Name == "configure") {
        std::cout << "(configure: " << host.Configure() << ")\n";
    } else if (command.Name == "demo") {
#ifdef _WIN32
        std::cerr << "quillet-host: --demo makes the embedded spooler's demo, which Windows does not have\n";
        return false;
#else
        if (!PlatformSpoolerCreateDemo()) {
            std::cerr << "quillet-host: the demo spooler could not be made (error " << GetLastError() << ")\n";
            return false;
        }
        PlatformSetDemoNetwork();
#endif
    } else if (IsPrintCommand(command.Name)) {
        return RunPrintCommand(host, command.Name, command.Argument);
    } else if (command.Name == "idle") {
        host.SendIdle();
    } else if (command.Name == "close") {
        host.ClosePluginPanel();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::vector<Command> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << Usage << PrintCommandsUsage;
            return 0;
        }
        if (argument.rfind("--", 0) != 0) {
            std::cerr << "quillet-host: unexpected argument " << argument << "\n" << Usage << PrintCommandsUsage;
            return 2;
        }
        const std::string name = argument.substr(2);
        const bool isOption = name == "plugin" || name == "lang" || name == "record-size" || name == "version";
        if (!isOption && !IsKnown(name)) {
            std::cerr << "quillet-host: unknown " << argument << "\n" << Usage << PrintCommandsUsage;
            return 2;
        }
        std::string value;
        if (isOption || TakesArgument(name)) {
            if (i + 1 >= argc) {
                std::cerr << "quillet-host: " << argument << " needs a value\n";
                return 2;
            }
            value = argv[++i];
        }
        int32_t number = 0;
        if (name == "plugin") {
            options.PluginPath = value;
        } else if (name == "lang") {
            options.LanguagePath = value;
        } else if (name == "record-size") {
            if (!ParseNumber(value, number) || number <= 0) {
                std::cerr << "quillet-host: bad record size " << value << "\n";
                return 2;
            }
            options.RecordSize = number;
        } else if (name == "version") {
            if (!ParseVersion(value, options.Version)) {
                std::cerr << "quillet-host: bad version " << value << " (MAJOR.MINOR.BUILD)\n";
                return 2;
            }
        } else if (name == "script") {
            if (!ReadScript(value, commands))
                return 2;
        } else {
            commands.push_back({name, value});
        }
    }
    if (commands.empty())
        commands = {{"open", ""}, {"list", ""}};

    try {
        ScriptedHost host(options);
        EventPrinter printer;
        DialogScript dialog;
        for (const Command& command : commands) {
            if (!Run(host, command, dialog))
                return 2;
            printer.PrintNew(host);
        }
        if (!dialog.Actions.empty()) {
            std::cerr << "quillet-host: set without a later dialog or press\n";
            return 2;
        }
        for (const std::string& prompt : host.UnansweredPrompts())
            std::cout << "(cancelled, no answer given: " << prompt << ")\n";
    } catch (const LanguageFileError& error) {
        std::cerr << "quillet-host: language file " << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "quillet-host: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
