// The command line of quillet-host: its options and commands, read and
// checked as a whole before anything runs, so that a typo late on the line
// stops the program before the first command has changed anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostCore.h"

// The program's name, as its messages start.
extern const char* const ProgramName;

// Exit statuses, as lp, lpstat and cancel and the GNU tools use them.
namespace ExitStatus {
constexpr int Success = 0;   // every command ran and the plug-in reported no failure
constexpr int Failure = 1;   // a command failed, or the plug-in reported a failure
constexpr int Usage = 2;     // the command line or a script is wrong; nothing ran
} // namespace ExitStatus

// One command, its argument checked and taken apart.
struct Command
{
    std::string Name;               // without the leading "--"
    std::string Argument;           // as given
    std::string Origin;             // where it was given, for messages ("--key F8", "run.txt:3: key F8")
    int32_t Number = 0;             // select, current, menu, box, dialog
    int32_t Key = 0;                // key: the virtual-key code
    uint32_t KeyState = 0;          // key: the control state
    std::vector<std::string> Names; // files, copy
    std::string Label, Value;       // set
};

struct CommandLine
{
    enum class Request
    {
        Run,
        Help,
        Version,
    };
    Request What = Request::Run;
    HostOptions Options;
    std::string TracePath;          // --trace: where the call log goes (empty: none is written)
    std::vector<Command> Commands;
};

// Reads argv into line. False, with what is wrong (one line, without the
// program's name) in error, when any option, command, value or script line
// is not one the program accepts.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error);

// Whether path is a regular file that can be read: reading one can neither
// fail half-way (a folder) nor wait for ever (a FIFO, a socket, a device).
// False with why in error ("PATH: is a directory, not a file").
bool CheckRegularFile(const std::string& path, std::string& error);

// --help and --version.
std::string HelpText();
std::string VersionText();
