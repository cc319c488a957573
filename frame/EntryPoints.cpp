// The thirteen exports: each hands its work to the routine named after it
// and keeps the catch-all that stops any failure from reaching the host.
#include "ConfigurationMenu.h"
#include "EntryRoutines.h"
#include "KeyCommands.h"
#include "Messages.h"
#include "PanelLists.h"
#include "PanelPresentation.h"
#include "PluginExports.h"
#include "PrintSources.h"


namespace {

// The cast is unchecked: it is valid only for a handle that OpenPlugin returned, which was made
// from a PrinterPanel pointer. Null stays null, so each routine behind the exports has to deal
// with it.
PrinterPanel* AsPrinterPanel(HANDLE panel)
{
    return static_cast<PrinterPanel*>(panel);
}

} // namespace

// Has to run before the other exports do any work: RunSetStartupInfo stores the host's record and
// loads the interface settings, which RunGetPluginInfo and RunOpenPlugin then read.
PLUGIN_EXPORT void WINAPI SetStartupInfo(const HostInfoRecord* info)
{
    try {
        RunSetStartupInfo(info);
    } catch (...) {
    }
}

PLUGIN_EXPORT void WINAPI GetPluginInfo(HostRegistration* registration)
{
    try {
        RunGetPluginInfo(registration);
    } catch (...) {
    }
}

PLUGIN_EXPORT HANDLE WINAPI OpenPlugin(int32_t openFrom, intptr_t data)
{
    try {
        PrinterPanel* panel = RunOpenPlugin(openFrom, data);
        // Null from RunOpenPlugin is an ordinary outcome, such as a print from the editor or a
        // cancelled menu. It must become INVALID_HANDLE_VALUE, which is -1 and not null, the same
        // value a failure returns below.
        return panel != nullptr ? static_cast<HANDLE>(panel) : INVALID_HANDLE_VALUE;
    } catch (...) {
        ReportException("OpenPlugin");
        return INVALID_HANDLE_VALUE;
    }
}

PLUGIN_EXPORT void WINAPI ClosePlugin(HANDLE panel)
{
    try {
        // RunClosePlugin frees the panel, so the handle is dead after this call; a null handle is
        // ignored there.
        RunClosePlugin(AsPrinterPanel(panel));
    } catch (...) {
    }
}

PLUGIN_EXPORT void WINAPI GetOpenPluginInfo(HANDLE panel, PanelDescription* description)
{
    try {
        PanelOpenPluginInfo(AsPrinterPanel(panel), description);
    } catch (...) {
        ReportException("GetOpenPluginInfo");
    }
}

PLUGIN_EXPORT int32_t WINAPI GetFindData(HANDLE panel, PanelItem** items, int32_t* count, int32_t operationMode)
{
    try {
        return PanelFindData(AsPrinterPanel(panel), items, count, operationMode);
    } catch (...) {
        ReportException("GetFindData");
        return 0;
    }
}

PLUGIN_EXPORT void WINAPI FreeFindData(HANDLE panel, PanelItem* items, int32_t count)
{
    try {
        PanelFreeFindData(AsPrinterPanel(panel), items, count);
    } catch (...) {
    }
}

PLUGIN_EXPORT int32_t WINAPI SetDirectory(HANDLE panel, const char* directory, int32_t operationMode)
{
    try {
        return PanelSetDirectory(AsPrinterPanel(panel), directory, operationMode);
    } catch (...) {
        // A failure gives 1 here, not the 0 of GetFindData and PutFiles, and goes without a
        // ReportException.
        return 1;
    }
}

PLUGIN_EXPORT int32_t WINAPI ProcessKey(HANDLE panel, int32_t key, uint32_t controlState)
{
    try {
        return PanelProcessKey(AsPrinterPanel(panel), key, controlState);
    } catch (...) {
        ReportException("ProcessKey");
        return 1;
    }
}

PLUGIN_EXPORT int32_t WINAPI PutFiles(HANDLE panel, PanelItem* items, int32_t count, int32_t move,
                                      int32_t operationMode)
{
    try {
        return PrintPanelItems(AsPrinterPanel(panel), items, count, move, operationMode);
    } catch (...) {
        ReportException("PutFiles");
        // 0 is also what PrintPanelItems returns when nothing was printed, as RunOpenPlugin's
        // command-line path reads it.
        return 0;
    }
}

PLUGIN_EXPORT int32_t WINAPI Configure(int32_t itemNumber)
{
    try {
        return ShowConfigurationMenu(itemNumber);
    } catch (...) {
        return 0;
    }
}

PLUGIN_EXPORT int32_t WINAPI Compare(HANDLE panel, const PanelItem* first, const PanelItem* second, uint32_t mode)
{
    try {
        return PanelCompare(AsPrinterPanel(panel), first, second, mode);
    } catch (...) {
        // -2 lies outside the usual -1, 0 and 1 of a comparison, so a failure is not taken for two
        // equal items, as 0 would be.
        return -2;
    }
}

PLUGIN_EXPORT int32_t WINAPI ProcessEvent(HANDLE panel, int32_t event, void* parameter)
{
    try {
        return PanelProcessEvent(AsPrinterPanel(panel), event, parameter);
    } catch (...) {
        return 0;
    }
}
