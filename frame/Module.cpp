// Loading and unloading the library: the private heap and the locale's date
// settings live from load to unload.
//
// The records GetPluginInfo and GetOpenPluginInfo hand the host point at the
// host's own language texts, so the frame keeps no texts of its own between
// calls; destroying the private heap releases whatever a subsystem still
// holds in it.
#include "FormatText.h"
#include "MemoryBlocks.h"
#include "Win32.h"

namespace {

// ModuleLoaded - creates the private heap and reads the date settings. A
// failure cannot be reported from here (no host yet); without a heap every
// later allocation fails and is reported where it happens.
void ModuleLoaded()
{
    try {
        CreatePrivateHeap();
    } catch (...) {
    }
    try {
        LoadDateLocale();
    } catch (...) {
    }
}

// ModuleUnloading - destroys the private heap with every block still in it.
void ModuleUnloading()
{
    try {
        DestroyPrivateHeap();
    } catch (...) {
    }
}

} // namespace

#ifdef _WIN32

// DllMain - the loader's notifications; the C++ runtime has constructed the
// library's static objects before the attach and destroys them after the
// detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        ModuleLoaded();
    else if (reason == DLL_PROCESS_DETACH)
        ModuleUnloading();
    return TRUE;
}

#else

namespace {

// The library's life on Linux: constructed when dlopen loads the library,
// destroyed when dlclose unloads it. This object's file is linked before the
// subsystems, so its constructor runs before theirs and its destructor after
// theirs: every other static object may use the heap in its destructor.
struct ModuleLife
{
    ModuleLife() { ModuleLoaded(); }
    ~ModuleLife() { ModuleUnloading(); }
};

ModuleLife g_moduleLife;

} // namespace

#endif
