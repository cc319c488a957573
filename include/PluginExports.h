// The thirteen entry points the host calls, under their exact names.
#pragma once

#include "HostRecords.h"

#ifdef _WIN32
// Declares the functions through which the host drives the plug-in, and matching pointer types for
// a program that loads the library and looks them up at run time. OpenPlugin returns the handle
// that the panel calls then take, until ClosePlugin receives it. A list obtained from GetFindData
// goes back through FreeFindData with its count. The extern "C" linkage keeps C++ argument types
// out of the exported names, which a lookup by name depends on; it also means that none of these
// functions can be overloaded.
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the entry points findable even when the library is built with its other
// symbols hidden.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PLUGIN_EXPORT void WINAPI SetStartupInfo(const HostInfoRecord* info);
PLUGIN_EXPORT void WINAPI GetPluginInfo(HostRegistration* registration);
// The data argument is pointer-sized, so it can carry an address as well as a plain number on
// 64-bit builds.
PLUGIN_EXPORT HANDLE WINAPI OpenPlugin(int32_t openFrom, intptr_t data);
PLUGIN_EXPORT void WINAPI ClosePlugin(HANDLE panel);
PLUGIN_EXPORT void WINAPI GetOpenPluginInfo(HANDLE panel, PanelDescription* description);
// PanelFindData, which reports its exceptions under this name, clears both outputs before it reads
// anything. A 0 therefore comes with a null list and a count of 0, and there is nothing to free. A
// job list that is empty, or whose printer could not be opened, still gives 1.
PLUGIN_EXPORT int32_t WINAPI GetFindData(HANDLE panel, PanelItem** items, int32_t* count, int32_t operationMode);
// Pass the same count that came with the list: PanelFreeFindData walks that many items to free
// their texts before it frees the block, so a smaller count leaks and a larger one reads past the
// end. A null list or a count of 0 or less does nothing.
PLUGIN_EXPORT void WINAPI FreeFindData(HANDLE panel, PanelItem* items, int32_t count);
PLUGIN_EXPORT int32_t WINAPI SetDirectory(HANDLE panel, const char* directory, int32_t operationMode);
PLUGIN_EXPORT int32_t WINAPI ProcessKey(HANDLE panel, int32_t key, uint32_t controlState);
PLUGIN_EXPORT int32_t WINAPI PutFiles(HANDLE panel, PanelItem* items, int32_t count, int32_t move,
                                      int32_t operationMode);
PLUGIN_EXPORT int32_t WINAPI Configure(int32_t itemNumber);
// PanelCompare answers -1, 0 or 1 for jobs sorted by description, so queue positions 2 and 5 give
// -1. In every other case it answers -2, which leaves the order to the host.
PLUGIN_EXPORT int32_t WINAPI Compare(HANDLE panel, const PanelItem* first, const PanelItem* second, uint32_t mode);
PLUGIN_EXPORT int32_t WINAPI ProcessEvent(HANDLE panel, int32_t event, void* parameter);

// The entry points' types, for hosts that load the library.
typedef void(WINAPI* SetStartupInfoEntry)(const HostInfoRecord*);
// These types must be kept in step with the declarations by hand, WINAPI included. An address
// found by name is cast to its type, so the compiler cannot notice a difference, and a wrong
// signature or calling convention shows only when the call is made.
typedef void(WINAPI* GetPluginInfoEntry)(HostRegistration*);
typedef HANDLE(WINAPI* OpenPluginEntry)(int32_t, intptr_t);
typedef void(WINAPI* ClosePluginEntry)(HANDLE);
typedef void(WINAPI* GetOpenPluginInfoEntry)(HANDLE, PanelDescription*);
// The items argument is a pointer to the caller's list pointer, since the plug-in allocates the
// list; FreeFindDataEntry takes that list pointer itself.
typedef int32_t(WINAPI* GetFindDataEntry)(HANDLE, PanelItem**, int32_t*, int32_t);
typedef void(WINAPI* FreeFindDataEntry)(HANDLE, PanelItem*, int32_t);
typedef int32_t(WINAPI* SetDirectoryEntry)(HANDLE, const char*, int32_t);
typedef int32_t(WINAPI* ProcessKeyEntry)(HANDLE, int32_t, uint32_t);
typedef int32_t(WINAPI* PutFilesEntry)(HANDLE, PanelItem*, int32_t, int32_t, int32_t);
typedef int32_t(WINAPI* ConfigureEntry)(int32_t);
typedef int32_t(WINAPI* CompareEntry)(HANDLE, const PanelItem*, const PanelItem*, uint32_t);
typedef int32_t(WINAPI* ProcessEventEntry)(HANDLE, int32_t, void*);
