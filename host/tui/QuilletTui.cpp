// quillet-tui: the stand-in host on a full terminal screen. It loads the
// plug-in and shows two panels, the command line and the key bar; F10 (or
// Ctrl+C) leaves and gives the terminal back.
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include "DemoState.h"
#include "LanguageFile.h"
#include "spooler/SpoolerControl.h"
#include "TerminalHost.h"

namespace {

// Turns the arguments and the environment into host options, prepares the process, and hands the
// terminal to the host's loop until that returns. The environment is read first, so an argument
// overrides it. Paths are made absolute and the demo state is made before the host exists, because
// the host changes the working directory as soon as it is built. The exit code is 2 for a bad
// argument, a missing terminal or a language file error, 1 for a failed demo setup or another
// exception, and 0 otherwise.
const char* const Usage =
    "usage: quillet-tui [--demo] [--dir DIR] [--plugin PATH] [--lang FILE] [--idle MS]\n"
    "                   [--no-mouse] [--no-confirm-quit]\n"
    "  --demo          run on the demo printers and jobs, made afresh in a folder of their\n"
    "                  own ($QUILLET_DEMO_DIR, else ~/.local/state/quillet/demo) unless\n"
    "                  QUILLET_SPOOLER_DIR or QUILLET_REGISTRY names the state\n"
    "  --dir DIR       the directory the file panels show (default: the current one)\n"
    "  --plugin PATH   the plug-in library (default: the one this build made)\n"
    "  --lang FILE     the language file (default: lang/Quillet.en.lng)\n"
    "  --idle MS       milliseconds without a key before an idle event (default 1000)\n"
    "  --no-mouse      leave the mouse to the terminal, to select and copy text\n"
    "                  (also QUILLET_TUI_MOUSE=0)\n"
    "  --no-confirm-quit  F10 quits without asking (also QUILLET_TUI_CONFIRM_QUIT=0)\n"
    "Keys: F1 shows them; F10 quits (after asking), Ctrl+C at once; in a window\n"
    "Ctrl+C closes only that window.\n";

const char* const ProgramVersion = "quillet-tui (Quillet) " QUILLET_VERSION "\n";

// Unlike EndOnCrash this returns to the interrupted code, so the process does not end inside the
// handler.
void EndOnRequest(int)
{
    RequestInterrupt();
}

// A crash gives the terminal back before the process ends as the signal
// would end it.
void EndOnCrash(int signal)
{
    TerminalScreen::EndFromSignal();
    // The default action has to be back before the raise, or the signal would come to this handler
    // again. The process then ends by the signal itself, and its parent still sees which one it
    // was.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallSignalHandlers()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, EndOnRequest);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, EndOnCrash);
}

// The host changes its directory with the file panel, as a file manager
// does: state folders named relative to the starting one stay where they are.
void AnchorStateFolders()
{
    char start[PATH_MAX];
    // Without a starting directory there is nothing to anchor to, and the variables stay as they
    // are.
    if (getcwd(start, sizeof(start)) == nullptr)
        return;
    for (const char* name : {"QUILLET_REGISTRY", "QUILLET_SPOOLER_DIR", "QUILLET_TEMP", "QUILLET_PLUGIN",
                             "QUILLET_LANGUAGE"}) {
        const char* value = std::getenv(name);
        // Unset, empty and absolute values are left alone. Started in /srv/work, QUILLET_TEMP=tmp
        // becomes /srv/work/tmp. The new string is complete before setenv replaces the value it
        // was built from.
        if (value != nullptr && value[0] != '\0' && value[0] != '/')
            setenv(name, (std::string(start) + "/" + value).c_str(), 1);
    }
}

// A setting of the environment that is on unless it says 0 (or off, no).
bool SettingOn(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return true;
    const std::string text = value;
    // The comparison is exact, so an empty value, "OFF" or "false" leaves the setting on.
    return !(text == "0" || text == "off" || text == "no");
}

std::string Absolute(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath also resolves symbolic links, and it needs the path to exist: a name it cannot
    // resolve comes back as it was given.
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

} // namespace

int main(int argc, char** argv)
{
    TerminalHostOptions options;
    options.Directory = ".";
    options.Mouse = SettingOn("QUILLET_TUI_MOUSE");
    options.ConfirmQuit = SettingOn("QUILLET_TUI_CONFIRM_QUIT");
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (argument == "--version") {
            std::cout << ProgramVersion;
            return 0;
        }
        if (argument == "--demo") {
            demo = true;
        } else if (argument == "--no-mouse") {
            options.Mouse = false;
        } else if (argument == "--no-confirm-quit") {
            options.ConfirmQuit = false;
        } else if ((argument == "--dir" || argument == "--plugin" || argument == "--lang" || argument == "--idle") &&
                   hasValue) {
            // Steps over the value, so that the loop does not read it as an option of its own.
            const std::string value = argv[++i];
            if (argument == "--dir")
                options.Directory = value;
            else if (argument == "--plugin")
                options.Host.PluginPath = Absolute(value);
            else if (argument == "--lang")
                options.Host.LanguagePath = Absolute(value);
            else {
                char* end = nullptr;
                const long milliseconds = std::strtol(value.c_str(), &end, 10);
                // "500ms" is refused because strtol stops at the m. A number too large for a long
                // comes back as LONG_MAX and fails the upper limit, so what passes fits the int
                // below.
                if (value.empty() || *end != '\0' || milliseconds < 10 || milliseconds > 600000) {
                    std::cerr << "quillet-tui: --idle takes milliseconds from 10 to 600000, not " << value << "\n";
                    return 2;
                }
                options.IdleMilliseconds = static_cast<int>(milliseconds);
            }
        } else {
            std::cerr << "quillet-tui: " << (argument.rfind("--", 0) == 0 && !hasValue ? "missing value for " : "unknown argument ")
                      << argument << "\n" << Usage;
            return 2;
        }
    }
    // Tested after the loop, so that --help and --version also work in a pipe.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::cerr << "quillet-tui: needs a terminal; quillet-host runs the plug-in without one\n";
        return 2;
    }
    // This and the next call need the starting directory: the TerminalHost constructor moves the
    // process to the folder its panels show.
    options.Directory = Absolute(options.Directory);
    AnchorStateFolders();
    if (demo) {
        // The demo replaces the state it runs on: it gets its own.
        std::string error;
        if (!UseDemoFolder(error)) {
            std::cerr << "quillet-tui: " << error << "\n";
            return 1;
        }
        if (!PlatformSpoolerCreateDemo()) {
            std::cerr << "quillet-tui: the demo spooler could not be made (error " << GetLastError() << ")\n";
            return 1;
        }
        PlatformSetDemoNetwork();
    }

    // The handlers are in place before the screen object is built, so no signal meets the host's
    // screen with its default effect.
    InstallSignalHandlers();
    try {
        // The host keeps a reference to the screen, so the screen is declared first and destroyed
        // last. An exception unwinds all three objects before a handler below prints its message.
        TerminalScreen screen;
        TerminalKeyInput keys(options.Mouse);
        TerminalHost host(options, screen);
        host.Run();
    } catch (const LanguageFileError& error) {
        std::cerr << "quillet-tui: language file " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "quillet-tui: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
