// --list: the active panel as a two-panel file manager shows it.
#pragma once

#include <ostream>

#include "ScriptedHost.h"

// Prints the active panel: its title (and, for the plug-in's panel, its
// format and directory), the columns the plug-in describes for the view
// mode with their titles, one line per item (number, name, size column,
// description, owner, attributes "R" read-only and "D" folder; ">" the
// cursor, "*" marked), then the plug-in's key bar, one line per group of
// modifiers it labels.
void PrintPanel(ScriptedHost& host, std::ostream& out);
