// The plug-in library as the stand-in host loads it: dlopen on Linux,
// LoadLibrary on Windows, as Orvel loads it there.
#include "PluginLibrary.h"

#ifdef _WIN32
#include "Win32.h"
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32

void* OpenLibrary(const std::string& path)
{
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void* FindExport(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

// Why the last load failed: the system's message for its error.
std::string LoadFailure()
{
    const DWORD error = GetLastError();
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string reason = "error " + std::to_string(error);
    if (length > 0)
        reason += ": " + std::string(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

#else

void* OpenLibrary(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(void* library, const char* name)
{
    return dlsym(library, name);
}

void CloseLibrary(void* library)
{
    dlclose(library);
}

std::string LoadFailure()
{
    const char* reason = dlerror();
    return reason ? reason : "unknown error";
}

#endif

template <typename Entry>
void LookUp(void* library, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(FindExport(library, name));
    if (entry == nullptr)
        throw PluginLoadError(std::string("the plug-in has no export ") + name);
}

} // namespace

// PluginLibrary - loads the library with its own symbols kept local (on
// Linux, as a Windows host sees only the exports) and looks up all
// thirteen exports. Raises PluginLoadError naming the library or the missing export;
// nothing stays loaded then.
PluginLibrary::PluginLibrary(const std::string& path) : m_path(path)
{
    m_library = OpenLibrary(path);
    if (m_library == nullptr)
        throw PluginLoadError("cannot load " + path + ": " + LoadFailure());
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
        CloseLibrary(m_library);
        throw;
    }
}

PluginLibrary::~PluginLibrary()
{
    if (m_library != nullptr)
        CloseLibrary(m_library);
}

bool PluginLibrary::IsLoaded(const std::string& path)
{
#ifdef _WIN32
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
#endif
}
