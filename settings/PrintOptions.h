// The print options dialog shown just before a print starts.
#pragma once

#include <cstdint>

#include "HostRecords.h"
#include "SettingsStore.h"

// Where a text print comes from; the viewer's mode box is the hex dump.
enum TextSource : int32_t
{
    TextFromEditor = 1,
    TextFromViewer = 2,
};

// Lets the user change the options of one print of files to printerName
// (console code page) and start or cancel it. The title line names the
// first item's file, or the count when there are several. modeFlag is the
// caller's raw-mode flag; options are the printer's loaded options, with
// PrintHeader as the caller set it (the dialog shows that state). Returns
// true to go ahead: the user chose to print, or the "Show dialog" setting
// is off and nothing was shown or changed. Returns false when the user
// cancelled; options and modeFlag are then as on entry. Nothing is saved.
// Raises SystemError when the dialog's block cannot be had (options and
// modeFlag unchanged).
bool PrintOptionsForFiles(const char* printerName, const PanelItem* items, int32_t count, int32_t& modeFlag,
                          TDefaultOptions& options);

// As PrintOptionsForFiles, for the editor's text (modeFlag: the selected
// block only) or the viewer's file (modeFlag: a hex dump), named fileName.
bool PrintOptionsForText(const char* printerName, const char* fileName, TextSource source, int32_t& modeFlag,
                         TDefaultOptions& options);
