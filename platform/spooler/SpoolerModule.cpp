// Loading a back-end module beside the platform library (SpoolerModule.h).
#include "spooler/SpoolerModule.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// The folder this library was loaded from, with its final slash; empty
// when the loader cannot say.
std::string PlatformFolder()
{
    Dl_info info = {};
    // The address of ActiveSpooler, which is linked into this library, makes dladdr report this
    // library's own file.
    if (dladdr(reinterpret_cast<void*>(&ActiveSpooler), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    // "lib/quillet/a.so" has its last slash at 11, so 12 characters stay: "lib/quillet/". Without
    // a slash, ModulePath yields a bare file name, which dlopen seeks on the loader's search path.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

SpoolerBackend* SpoolerModule::Backend(DWORD& error)
{
    // Held through Load, so threads making the first call together wait for a single load.
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_backend && !m_tried)
        Load();
    error = m_error;
    return m_backend;
}

void SpoolerModule::SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_path = path;
    if (!m_backend)
        m_tried = false;
}

std::string SpoolerModule::ModulePath() const
{
    return m_path.empty() ? PlatformFolder() + m_fileName : m_path;
}

// Never closed: the back-end lives until the process ends.
void SpoolerModule::Load()
{
    // Set before either early return, so a failure counts as tried. Backend already holds m_mutex,
    // which must not be locked again here.
    m_tried = true;
    const std::string path = ModulePath();
    // RTLD_NOW makes an unresolved function fail here rather than at a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // Reading dlerror clears it, hence the single call.
        const char* why = dlerror();
        std::fprintf(stderr, "quillet: cannot load %s %s: %s\n", m_what, path.c_str(), why ? why : "unknown error");
        m_error = ERROR_MOD_NOT_FOUND;
        return;
    }
    auto entry = reinterpret_cast<SpoolerModuleEntry>(dlsym(module, SPOOLER_MODULE_ENTRY));
    SpoolerBackend* backend = entry ? entry() : nullptr;
    if (!backend) {
        const char* why = dlerror();
        std::fprintf(stderr, "quillet: cannot load %s %s: %s\n", m_what, path.c_str(),
                     why ? why : "no " SPOOLER_MODULE_ENTRY " in it");
        dlclose(module);
        m_error = ERROR_PROC_NOT_FOUND;
        return;
    }
    m_backend = backend;
    m_error = ERROR_SUCCESS;
}
