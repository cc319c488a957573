// The options and commands of quillet-host: one table gives each its
// argument, the check of that argument and its line of the help.
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "DialogItemNameTable.h"
#include "KeyNames.h"

// Turns argv into a CommandLine and writes the help text; no command is run here. ParseCommandLine
// looks up each name in the Options and Commands tables. An option's value goes through TakeOption
// into the host options, while a command goes through CheckCommand and CheckArgument, which fill
// the typed fields of Command, and is then appended to the list. A script's lines pass through the
// same CheckCommand, so both sources obey the same rules. CheckSetsAreUsed comes last because it
// needs the whole list in order. The functions share only the constant tables and stop at the
// first error.
const char* const ProgramName = "quillet-host";

namespace {

// What a command or option takes after its name.
enum class Argument
{
    None,
    Text,           // any text, not empty
    Item,           // an item number, 0 or more
    Answer,         // an answer number, -1 (Esc) or more
    DialogAnswer,   // an answer number, or a dialog item's name
    Key,            // a key name
    Names,          // A,B,...: names, none empty
    Assignment,     // LABEL=VALUE, LABEL not empty
    File,           // a regular file that exists
};

// One row of a table. Takes selects the check, and Placeholder serves both the help line and the
// "needs ..." messages.
struct Spec
{
    // Without the leading "--"; FindSpec compares it exactly, so case counts.
    const char* Name;
    Argument Takes;
    const char* Placeholder;
    const char* Help;   // lines after the first start with a line break
};

// A new row also needs a branch in TakeOption, or in ParseCommandLine as "trace" has, because
// TakeOption returns true for a name it has no branch for. Of the kinds used here only File is
// checked by kind; the record size and the version are Text and are parsed in TakeOption.
const Spec Options[] = {
    {"plugin", Argument::File, "PATH", "the plug-in library (default: the one built here)"},
    {"lang", Argument::File, "FILE", "the language file (default: lang/Quillet.en.lng)"},
    {"record-size", Argument::Text, "N", "startup record size: 324, 332, 336, 364, 372 or more"},
    {"host-version", Argument::Text, "M.N.B", "host version the plug-in sees (default 1.70.1069)"},
    {"trace", Argument::Text, "FILE",
     "write the call log to FILE as it happens: a line per\nservice the plug-in calls and per export called"},
};

// The help lists the rows in this order. Takes decides which fields of Command get filled: Number,
// Key with KeyState, Names, or Label with Value; for Text and File the argument stays as given.
const Spec Commands[] = {
    {"open", Argument::None, "", "open the panel as the bare \"prn:\" command line does"},
    {"open-menu", Argument::None, "", "open the panel from the plug-ins menu (first entry)"},
    {"command", Argument::Text, "TEXT", "run the command line \"prn:TEXT\""},
    {"list", Argument::None, "", "print the active panel: title, columns, items, key bar"},
    {"key", Argument::Key, "NAME", "press a key on the active panel (the names: below)"},
    {"select", Argument::Item, "N", "mark item N of the active panel (item 0 may be \"..\")"},
    {"current", Argument::Item, "N", "put the cursor on item N"},
    {"goto", Argument::Text, "NAME", "put the cursor on the item of that name"},
    {"files", Argument::Names, "A,B,...", "fill the active file panel with these names"},
    {"menu", Argument::Answer, "N", "answer the next menu with entry N (-1: Esc)"},
    {"box", Argument::Answer, "N", "answer the next message box with button N (-1: Esc)"},
    {"dialog", Argument::DialogAnswer, "N|NAME",
     "close the next dialog with item N (-1: Esc) or the\nitem of that name (\"Print\", \"PrintOptions.Cancel\")"},
    {"press", Argument::Text, "TEXT",
     "close the next dialog with its button (or check box)\nTEXT (\"Print\"; the hot-key \"&\" does not count)"},
    {"set", Argument::Assignment, "LABEL=VALUE",
     "in the next dialog closed by --dialog or --press,\nfirst give VALUE to the field nearest the text\n"
     "LABEL on its row (else the field right after it);\nor to the check box LABEL (0 or 1), or to the item\n"
     "of that name (\"PrinterDefaults.PrintBeforeData\")"},
    {"configure", Argument::None, "", "call the configuration menu"},
    {"idle", Argument::None, "", "send one idle event"},
    {"demo", Argument::None, "",
     "make the demo printers and jobs (and network) afresh\nand run on them, in the demo folder (below)"},
    {"close", Argument::None, "", "leave the plug-in panel"},
    {"copy", Argument::Names, "A,B,...",
     "copy these files from the other panel onto the\nplug-in's panel (a job list prints them there)"},
    {"edit", Argument::Text, "FILE", "open FILE in the editor, pick the plug-in in its menu"},
    {"view", Argument::Text, "FILE", "show FILE in the viewer, pick the plug-in in its menu;"},
    {"view-hex", Argument::Text, "FILE", "... the viewer showing it in hex"},
    {"view-utf16", Argument::Text, "FILE", "... the viewer showing it as UTF-16 text"},
    {"last-document", Argument::None, "", "print what the spooler stored of the job just printed"},
    {"dump-spooler", Argument::None, "", "print the embedded spooler's job store as text"},
    {"script", Argument::File, "FILE",
     "run the commands in FILE, one per line, without the\nleading \"--\" (\"key Enter\"); \"#\" starts a comment"},
};

// What only the Linux layer has, refused up front on Windows.
#ifdef _WIN32
const char* const NotOnWindows[] = {"demo", "dump-spooler", "last-document"};
#endif

const Spec* FindSpec(const Spec* table, size_t count, const std::string& name)
{
    // The result points into a constant table, so it stays valid as long as the program runs;
    // nullptr means no such name.
    for (size_t i = 0; i < count; ++i)
        if (name == table[i].Name)
            return &table[i];
    return nullptr;
}

const Spec* FindOption(const std::string& name)
{
    return FindSpec(Options, sizeof(Options) / sizeof(Options[0]), name);
}

const Spec* FindCommand(const std::string& name)
{
    return FindSpec(Commands, sizeof(Commands) / sizeof(Commands[0]), name);
}

// A whole decimal number within int32_t.
bool ParseNumber(const std::string& text, int32_t& value)
{
    // strtoll skips leading white space by itself, so " 5" would pass without this test. The cast
    // is needed because isspace is undefined for a negative char, which a non-ASCII byte can be. A
    // sign in front is still accepted.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // The end test refuses both "12x" and "abc": with no digits at all, end stays at the start of
    // the text. 3000000000 fits a long long and is stopped by the INT32_MAX test. On failure value
    // is left as it was.
    if (*end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// MAJOR.MINOR or MAJOR.MINOR.BUILD, digits only, within the version word's
// fields (major and minor one byte each, the build 16 bits).
bool ParseVersion(const std::string& text, uint32_t& version)
{
    std::vector<uint32_t> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '.')) {
        // Five digits are enough for 65535 and keep stoul from throwing on overflow; 99999 gets
        // past here and is refused by the range test below. Allowing digits only also rules out
        // signs and spaces, which stoul would take.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        parts.push_back(static_cast<uint32_t>(std::stoul(part)));
    }
    // getline gives no empty part after a final dot, so "1.70." would otherwise count as two good
    // parts. The test for empty text comes first because back() must not be called on an empty
    // string.
    if (text.empty() || text.back() == '.' || parts.size() < 2 || parts.size() > 3)
        return false;
    // "1.70" is read as build 0.
    const uint32_t build = parts.size() == 3 ? parts[2] : 0;
    if (parts[0] > 255 || parts[1] > 255 || build > 65535)
        return false;
    // Written only after every check has passed, so a refused text leaves the caller's version
    // alone.
    version = HostVersionWord(parts[0], parts[1], build);
    return true;
}

bool IsKnownRecordSize(int32_t size)
{
    static const int32_t Known[] = {324, 332, 336, 364};
    for (int32_t known : Known)
        if (size == known)
            return true;
    // From 372 up any size passes; below that only the listed ones do, so 340 is refused and 400
    // accepted.
    return size >= 372;
}

// Empty names are kept, so that CheckArgument can refuse them: "A,,B" gives "A", "" and "B". An
// empty list gives no names.
std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream stream(list);
    std::string name;
    while (std::getline(stream, name, ','))
        names.push_back(name);
    // getline reports nothing after a last comma, so without this "A," would pass as the single
    // name "A".
    if (!list.empty() && list.back() == ',')
        names.push_back("");
    return names;
}

// Checks a command's argument and takes it apart into command.
bool CheckArgument(const Spec& spec, Command& command, std::string& error)
{
    // The messages set below give only the reason; CheckCommand puts the command's origin in
    // front.
    const std::string& value = command.Argument;
    const std::string shown = "\"" + value + "\"";
    switch (spec.Takes) {
    case Argument::None:
        return true;
    case Argument::Text:
        if (value.empty()) {
            error = "needs a non-empty " + std::string(spec.Placeholder);
            return false;
        }
        return true;
    case Argument::Item:
        // Number is compared only once ParseNumber has succeeded, because a failed parse does not
        // set it.
        if (!ParseNumber(value, command.Number) || command.Number < 0) {
            error = shown + " is no item number (0, 1, ...; --list shows them)";
            return false;
        }
        return true;
    case Argument::Answer:
        if (!ParseNumber(value, command.Number) || command.Number < -1) {
            error = shown + " is no answer (0 for the first entry or button, -1 for Esc)";
            return false;
        }
        return true;
    case Argument::DialogAnswer:
        // A number is tried first, so "-5" is refused as a number and not looked up as a name.
        // Text that is no int32_t, even a long row of digits, goes on to the name lookup.
        if (ParseNumber(value, command.Number)) {
            if (command.Number < -1) {
                error = shown + " is no item number (-1 for Esc)";
                return false;
            }
            return true;
        }
        // FindDialogItem sets Number and, on failure, the reason, to which the hint is added.
        if (!FindDialogItem(value, command.Number, error)) {
            error += " (give an item number, or a name of include/DialogItemNames.h; --press takes a text)";
            return false;
        }
        return true;
    case Argument::Key:
        // Fills both the key code and the control state, so "Ctrl+R" needs no further splitting
        // later.
        if (!ParseKeyName(value, command.Key, command.KeyState)) {
            error = "unknown key " + shown + "; the keys are " + KeyNamesList() +
                    ", with any of Ctrl+, Alt+, Shift+ in front";
            return false;
        }
        return true;
    case Argument::Names:
        command.Names = SplitNames(value);
        for (const std::string& name : command.Names) {
            if (name.empty()) {
                error = shown + " holds an empty name (A,B,...)";
                return false;
            }
        }
        return true;
    case Argument::Assignment: {
        // The first "=" divides, so "Title=a=b" gives the label "Title" and the value "a=b". The
        // value may be empty, the label may not.
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = shown + " is not LABEL=VALUE";
            return false;
        }
        command.Label = value.substr(0, equals);
        command.Value = value.substr(equals + 1);
        return true;
    }
    case Argument::File:
        return CheckRegularFile(value, error);
    }
    // Each enumerator returns in its own case; this line only gives the function a result after
    // the switch.
    return true;
}

// Checks one command; false with error naming the command.
bool CheckCommand(Command& command, std::string& error)
{
    const Spec* spec = FindCommand(command.Name);
    if (spec == nullptr) {
        error = "unknown command \"" + command.Name + "\"";
        return false;
    }
#ifdef _WIN32
    // These names have rows in Commands on Windows too, so the lookup above finds them and the
    // user learns the reason instead of reading "unknown command".
    for (const char* name : NotOnWindows) {
        if (command.Name == name) {
            error = "--" + command.Name + " needs the embedded spooler, which the Windows build does not have";
            return false;
        }
    }
#endif
    // Only a script line such as "list x" gets this far: on the command line "--list=x" is refused
    // by ParseCommandLine, and in "--list x" the "x" is an argument of its own.
    if (spec->Takes == Argument::None && !command.Argument.empty()) {
        error = "\"" + command.Name + "\" takes no argument";
        return false;
    }
    std::string why;
    if (!CheckArgument(*spec, command, why)) {
        error = command.Origin + ": " + why;
        return false;
    }
    return true;
}

// Reads a script's lines ("name [argument]") into commands.
bool ReadScript(const std::string& path, std::vector<Command>& commands, std::string& error)
{
    std::ifstream file(path);
    std::string line;
    // The count goes up for blank and comment lines too, so the number in a message is the line's
    // place in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        // Removes the "\r" of Windows line ends and trailing blanks. The split below relies on it:
        // a blank found after the name is then sure to have text behind it, so find_first_not_of
        // cannot return npos, on which substr would throw.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // "#" counts only as the first character after the indent; in "goto #1" it belongs to the
        // argument.
        if (first == std::string::npos || line[first] == '#')
            continue;
        // For "  goto  My File", first is 2 and space is 6, so the name is "goto" and the argument
        // "My File"; blanks inside the argument are kept.
        const size_t space = line.find_first_of(" \t", first);
        Command command;
        command.Name = line.substr(first, space == std::string::npos ? std::string::npos : space - first);
        if (space != std::string::npos)
            command.Argument = line.substr(line.find_first_not_of(" \t", space));
        command.Origin = path + ":" + std::to_string(number) + ": " + line.substr(first);
        // "script" has a row in Commands, so the checks below would let it through. Since
        // ParseCommandLine expands the scripts it is given, refusing nested ones keeps "script"
        // out of the finished command list.
        if (command.Name == "script") {
            error = command.Origin + ": a script cannot run another script";
            return false;
        }
        const Spec* spec = FindCommand(command.Name);
        // Tested before CheckCommand so that a missing argument is reported as "needs N" and not
        // as a malformed value.
        if (spec != nullptr && spec->Takes != Argument::None && command.Argument.empty()) {
            error = command.Origin + ": \"" + command.Name + "\" needs " + spec->Placeholder;
            return false;
        }
        if (spec == nullptr) {
            error = command.Origin + ": unknown command \"" + command.Name + "\"";
            return false;
        }
        if (!CheckCommand(command, error))
            return false;
        // Commands are appended line by line, so after a failure those of the earlier lines are
        // still in the vector; it is complete only when the result is true.
        commands.push_back(command);
    }
    // The loop ends in the same way at the end of the file and on a read error; bad() tells the
    // two apart.
    if (file.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

// An option's value into the host options.
bool TakeOption(const std::string& name, const std::string& value, HostOptions& options, std::string& error)
{
    // Paths are stored unchecked here because ParseCommandLine has already tested them as File
    // arguments. "trace" has no branch, since its value belongs to CommandLine and not to
    // HostOptions.
    if (name == "plugin") {
        options.PluginPath = value;
    } else if (name == "lang") {
        options.LanguagePath = value;
    } else if (name == "record-size") {
        // Parsed into a local, so RecordSize keeps its earlier value when the size is refused.
        int32_t size = 0;
        if (!ParseNumber(value, size) || !IsKnownRecordSize(size)) {
            error = "--record-size \"" + value + "\": give 324, 332, 336, 364, 372 or more";
            return false;
        }
        options.RecordSize = size;
    } else if (name == "host-version") {
        if (!ParseVersion(value, options.Version)) {
            error = "--host-version \"" + value + "\": give MAJOR.MINOR.BUILD (1.70.1069)";
            return false;
        }
    }
    return true;
}

// Every --set must be used by a later --dialog or --press.
bool CheckSetsAreUsed(const std::vector<Command>& commands, std::string& error)
{
    // The first set still waiting for a dialog or press. One of these uses up all the sets before
    // it: "set, set, press" passes, while "set, press, set" reports the last one. As the list
    // already holds the expanded scripts, a set in a script may be used by a later --press on the
    // command line.
    const Command* pending = nullptr;
    for (const Command& command : commands) {
        if (command.Name == "set" && pending == nullptr)
            pending = &command;
        else if (command.Name == "dialog" || command.Name == "press")
            pending = nullptr;
    }
    if (pending != nullptr) {
        error = pending->Origin + ": set without a later dialog or press to give its value in";
        return false;
    }
    return true;
}

void AppendHelpLine(std::string& text, const char* prefix, const Spec& spec)
{
    std::string head = std::string("  ") + prefix + spec.Name;
    if (*spec.Placeholder)
        head += std::string(" ") + spec.Placeholder;
    constexpr size_t HelpColumn = 26;
    // Pads to the help column but leaves at least one blank, so a head of 26 characters or more
    // pushes its help to the right instead of touching it.
    head.resize(std::max(head.size() + 1, HelpColumn), ' ');
    std::string help = spec.Help;
    // Indents each further line to the same column. The blanks go in behind the line break, so
    // position at stays valid and the search goes on past it.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
        help.insert(at + 1, HelpColumn, ' ');
    text += head + help + "\n";
}

} // namespace

bool CheckRegularFile(const std::string& path, std::string& error)
{
    // stat follows symbolic links, so a link to a regular file is accepted.
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) {
        error = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    // Has to come before the file is opened, because opening a FIFO for reading would wait for a
    // writer.
    if (!S_ISREG(status.st_mode)) {
        error = path + (S_ISDIR(status.st_mode) ? ": is a directory, not a file" : ": is not a regular file");
        return false;
    }
    // stat also succeeds on a file the user may not read; only opening it shows that.
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error)
{
    bool commandsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Returns at once, so what follows is not looked at but what came before has been checked:
        // "--help --bogus" shows the help, "--bogus --help" is an error.
        if (argument == "--help" || argument == "-h") {
            line.What = CommandLine::Request::Help;
            return true;
        }
        if (argument == "--version") {
            line.What = CommandLine::Request::Version;
            return true;
        }
        // The length test refuses a bare "--", which has no name behind it.
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
            error = "unexpected argument \"" + argument + "\" (options and commands start with \"--\")";
            return false;
        }
        // --name VALUE or --name=VALUE.
        std::string name = argument.substr(2);
        std::string value;
        bool hasValue = false;
        // Only the first "=" divides, so "--set=Copies=2" leaves "Copies=2" for the Assignment
        // check. The value must be taken before name is cut short, as both come from the same
        // string.
        if (const size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // An option comes before a command of the same name. After the test below exactly one of
        // the two pointers is set, which makes the reference to spec valid.
        const Spec* option = FindOption(name);
        const Spec* command = option ? nullptr : FindCommand(name);
        if (option == nullptr && command == nullptr) {
            error = "unrecognized option \"--" + name + "\"";
            return false;
        }
        const Spec& spec = option ? *option : *command;
        if (spec.Takes == Argument::None && hasValue) {
            error = "option \"--" + name + "\" takes no value";
            return false;
        }
        if (spec.Takes != Argument::None && !hasValue) {
            if (i + 1 >= argc) {
                error = "option \"--" + name + "\" needs " + spec.Placeholder;
                return false;
            }
            // The next argument is taken as it stands, even with a dash in front; "--dialog -1"
            // depends on this. It also means that "--goto --list" looks for an item called
            // "--list".
            value = argv[++i];
        }
        if (option != nullptr) {
            std::string why;
            if ((spec.Takes == Argument::File && !CheckRegularFile(value, why))) {
                error = "--" + name + " " + why;
                return false;
            }
            // The trace file need not exist yet, which is why its row takes Text and not File.
            if (name == "trace")
                line.TracePath = value;
            else if (!TakeOption(name, value, line.Options, error))
                return false;
            continue;
        }
        // Set for a script as well, so a script holding nothing but comments does not bring in the
        // default commands.
        commandsGiven = true;
        // Handled before CheckCommand because a script is replaced by its commands, added at this
        // place in the list: "--open --script FILE --list" runs them between the two.
        if (name == "script") {
            std::string why;
            if (!CheckRegularFile(value, why)) {
                error = "--script " + why;
                return false;
            }
            if (!ReadScript(value, line.Commands, error))
                return false;
            continue;
        }
        Command parsed;
        parsed.Name = name;
        parsed.Argument = value;
        // Written with a blank whichever form was used, so "--key=F8" also appears as "--key F8"
        // in messages.
        parsed.Origin = "--" + name + (spec.Takes == Argument::None ? "" : " " + value);
        if (!CheckCommand(parsed, error))
            return false;
        line.Commands.push_back(parsed);
    }
    if (!CheckSetsAreUsed(line.Commands, error))
        return false;
    // Nothing to do means the printers: as the bare "prn:" does, listed.
    if (!commandsGiven) {
        // Options alone lead here too: "--lang FILE" opens and lists. These two skip CheckCommand,
        // which works because both have rows in Commands and take no argument.
        for (const char* name : {"open", "list"}) {
            Command command;
            command.Name = name;
            command.Origin = std::string("--") + name;
            line.Commands.push_back(command);
        }
    }
    return true;
}

std::string HelpText()
{
    std::string text = std::string("Usage: ") + ProgramName +
                       " [OPTION]... [COMMAND]...\n"
                       "Load the Quillet plug-in into the stand-in host, run the commands in the order\n"
                       "given and print what the plug-in showed, in the order it happened. With no\n"
                       "command: --open --list. Everything is checked before the first command runs.\n"
                       "\nOptions:\n";
    for (const Spec& spec : Options)
        AppendHelpLine(text, "--", spec);
    // These two have no row in Options, since ParseCommandLine handles them before the lookup, so
    // their lines are padded by hand to the column AppendHelpLine uses.
    text += "  --help                  show this help and exit\n"
            "  --version               show the program's version and exit\n"
            "\nCommands:\n";
    for (const Spec& spec : Commands)
        AppendHelpLine(text, "--", spec);
    // The same list appears in the "unknown key" message of CheckArgument, so help and error name
    // the same keys.
    text += "\nKeys for --key (with any of the prefixes Ctrl+, Alt+ and Shift+: Shift+F7,\nAlt+Shift+F7, Ctrl+R):\n  " + KeyNamesList() +
            "\n"
            "\nEvery --NAME VALUE may also be written --NAME=VALUE.\n"
            "\nExit status:\n"
            "  0  every command ran and the plug-in reported no failure\n"
            "  1  a command failed or the plug-in reported one (an error box, a failed\n"
            "     print, an answer the prompt did not offer, an answer left unused);\n"
            "     the plug-in could not be loaded\n"
            "  2  a wrong option, command, value or script line, or a faulty language\n"
            "     file (one that lacks a message the plug-in has); nothing ran\n"
#ifndef _WIN32
            "\nWhere state lives (each variable names its place; unset, the default):\n"
            "  settings (registry)      QUILLET_REGISTRY, else\n"
            "                           $XDG_CONFIG_HOME/quillet/registry.txt (~/.config/...)\n"
            "  spooler (printers, jobs, QUILLET_SPOOLER_DIR, else\n"
            "    kept documents)        $XDG_STATE_HOME/quillet/spooler (~/.local/state/...)\n"
            "  temporary files          QUILLET_TEMP, else $TMPDIR, else /tmp\n"
            "  code pages               QUILLET_CODEPAGES (default 437/1252)\n"
            "  print system             QUILLET_SPOOLER: embedded (default) or cups\n"
            "  plug-in, language file   QUILLET_PLUGIN, QUILLET_LANGUAGE (--plugin, --lang)\n"
            "  --demo                   QUILLET_DEMO_DIR, else $XDG_STATE_HOME/quillet/demo\n"
            "                           (~/.local/state/...): its spooler/ and registry.txt,\n"
            "                           unless QUILLET_SPOOLER_DIR or QUILLET_REGISTRY names one\n"
#endif
            ;
    return text;
}

std::string VersionText()
{
    return std::string(ProgramName) + " (Quillet) " + QUILLET_VERSION +
           "\nThe stand-in host for the Quillet printer manager plug-in.\n";
}
