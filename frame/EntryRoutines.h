// The work behind the exports of the plug-in frame: the exports themselves
// (EntryPoints.cpp) only turn the panel handle into the PrinterPanel and
// keep their catch-alls. The panel exports' work is in panels/ (PanelLists.h,
// PanelPresentation.h, KeyCommands.h), PutFiles' in printing/PrintSources.h.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "PrinterPanel.h"

// SetStartupInfo: takes the host's record, forms the settings root and
// loads the interface settings.
void RunSetStartupInfo(const HostInfoRecord* info);

// GetPluginInfo: fills the registration record.
void RunGetPluginInfo(HostRegistration* registration);

// OpenPlugin: the new panel, or null when no panel is to be opened.
PrinterPanel* RunOpenPlugin(int32_t openFrom, intptr_t data);

// ClosePlugin: gives the panel its former view mode back and releases it.
void RunClosePlugin(PrinterPanel* panel);

// The open modes OpenPlugin tells apart; any other opens the panel.
enum OpenMode : int32_t
{
    OpenFromDisksMenu = 0,
    OpenFromPluginsMenu = 1,
    OpenFromCommandLine = 4,
    OpenFromEditor = 5,
    OpenFromViewer = 6,
    OpenFromFilePanel = 7,
};
