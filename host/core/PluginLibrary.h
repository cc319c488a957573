// The plug-in library as the stand-in host loads it: dlopen (LoadLibrary on
// Windows), the thirteen exports, dlclose (FreeLibrary).
#pragma once

#include <stdexcept>
#include <string>

#include "PluginExports.h"

// The thirteen exports, looked up by their exact names.
struct PluginEntries
{
    SetStartupInfoEntry SetStartupInfo = nullptr;
    GetPluginInfoEntry GetPluginInfo = nullptr;
    OpenPluginEntry OpenPlugin = nullptr;
    ClosePluginEntry ClosePlugin = nullptr;
    GetOpenPluginInfoEntry GetOpenPluginInfo = nullptr;
    GetFindDataEntry GetFindData = nullptr;
    FreeFindDataEntry FreeFindData = nullptr;
    SetDirectoryEntry SetDirectory = nullptr;
    ProcessKeyEntry ProcessKey = nullptr;
    PutFilesEntry PutFiles = nullptr;
    ConfigureEntry Configure = nullptr;
    CompareEntry Compare = nullptr;
    ProcessEventEntry ProcessEvent = nullptr;
};

// A library that does not load or lacks an export.
class PluginLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Owns one loaded copy of the plug-in. Loading runs the library's load hook
// and unloading its unload hook, so every PluginLibrary starts from fresh
// module state.
class PluginLibrary
{
public:
    // Loads the library at path; raises PluginLoadError.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const PluginEntries& Entries() const { return m_entries; }
    const std::string& Path() const { return m_path; }

    // True while some copy of the library at path is mapped in the process.
    static bool IsLoaded(const std::string& path);

private:
    std::string m_path;
    void* m_library = nullptr;
    PluginEntries m_entries;
};
