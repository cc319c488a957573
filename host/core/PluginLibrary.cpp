// The plug-in library as the stand-in host loads it.
#include "PluginLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Entry>
void LookUp(void* library, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    if (entry == nullptr)
        throw PluginLoadError(std::string("the plug-in has no export ") + name);
}

} // namespace

// PluginLibrary - loads the library with its own symbols kept local (as a
// Windows host would see only the exports) and looks up all thirteen
// exports. Raises PluginLoadError naming the library or the missing export;
// nothing stays loaded then.
PluginLibrary::PluginLibrary(const std::string& path) : m_path(path)
{
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        const char* reason = dlerror();
        throw PluginLoadError("cannot load " + path + ": " + (reason ? reason : "unknown error"));
    }
    try {
        LookUp(m_library, "SetStartupInfo", m_entries.SetStartupInfo);
        LookUp(m_library, "GetPluginInfo", m_entries.GetPluginInfo);
        LookUp(m_library, "OpenPlugin", m_entries.OpenPlugin);
        LookUp(m_library, "ClosePlugin", m_entries.ClosePlugin);
        LookUp(m_library, "GetOpenPluginInfo", m_entries.GetOpenPluginInfo);
        LookUp(m_library, "GetFindData", m_entries.GetFindData);
        LookUp(m_library, "FreeFindData", m_entries.FreeFindData);
        LookUp(m_library, "SetDirectory", m_entries.SetDirectory);
        LookUp(m_library, "ProcessKey", m_entries.ProcessKey);
        LookUp(m_library, "PutFiles", m_entries.PutFiles);
        LookUp(m_library, "Configure", m_entries.Configure);
        LookUp(m_library, "Compare", m_entries.Compare);
        LookUp(m_library, "ProcessEvent", m_entries.ProcessEvent);
    } catch (...) {
        dlclose(m_library);
        throw;
    }
}

PluginLibrary::~PluginLibrary()
{
    if (m_library != nullptr)
        dlclose(m_library);
}

bool PluginLibrary::IsLoaded(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
}
