// The demo's own state folder.
#include "DemoState.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Picks one folder from the environment, creates it, and points the process's own spooler and
// registry variables into it, so only code that reads them afterwards is affected.
std::string DemoFolder()
{
    if (const char* chosen = std::getenv("QUILLET_DEMO_DIR"); chosen != nullptr && chosen[0] != '\0') {
        // Purely textual, so the folder need not exist yet: "x/../demo" run from /work gives
        // /work/demo.
        std::error_code ignored;
        return std::filesystem::absolute(chosen, ignored).lexically_normal().string();
    }
    // As the spooler finds its own state: XDG_STATE_HOME when absolute.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/quillet/demo";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] != '\0' ? home : "/tmp") + "/.local/state/quillet/demo";
}

bool UseDemoFolder(std::string& error)
{
    const std::string folder = DemoFolder();
    std::error_code failure;
    // Makes missing parents too; a folder that already exists is no failure.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "the demo folder " + folder + " cannot be made (" + failure.message() + ")";
        return false;
    }
    const struct
    {
        const char* Variable;
        const char* Name;
    } places[] = {{"QUILLET_SPOOLER_DIR", "/spooler"}, {"QUILLET_REGISTRY", "/registry.txt"}};
    for (const auto& place : places) {
        const char* named = std::getenv(place.Variable);
        // An empty variable counts as unset, which is why setenv must overwrite: with 0 it would
        // leave the empty value standing.
        if (named == nullptr || named[0] == '\0')
            setenv(place.Variable, (folder + place.Name).c_str(), 1);
    }
    return true;
}
