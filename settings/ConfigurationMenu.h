// The configuration menu: the interface settings, one printer's stored
// print options, and the about message.
#pragma once

#include <cstdint>

// The menu, shown again after each choice until the user leaves it with
// Esc. Returns 1 when the last settings dialog run was saved, 0 when it was
// cancelled or none was run. A failure ends the menu quietly with the value
// reached so far.
int32_t ShowConfigurationMenu(int32_t itemNumber);

// The interface settings dialog; true when the user saved (the settings
// are then stored and in force). A save that fails is reported as
// "Configure" with its error; nothing of it is stored and the settings in
// force stay as they were (false).
bool InterfaceSettingsDialog();

// The stored print options of one printer the user chooses; true when the
// user saved them. A save that fails is reported as "Configure", nothing
// of it stored (false).
bool PrinterDefaultsDialog();

// The lines of the about message: the title (filled in when shown), seven
// fixed lines, the button (filled in when shown).
constexpr int32_t AboutLineCount = 9;
extern const char* AboutLines[AboutLineCount];
