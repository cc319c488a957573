// --list: the active panel as a two-panel file manager shows it.
#pragma once

#include <ostream>

#include "ScriptedHost.h"

// Prints the active panel: its title (and, for the plug-in's panel, its
// format and directory), the columns the plug-in describes for the view
// mode with their titles, one line per item (its number, then the view
// mode's columns headed with the plug-in's titles, or for a file panel the
// host's own: name, size, description, owner; what the status line shows
// of it; attributes "R" read-only and "D" folder; ">" the cursor, "*"
// marked), then the plug-in's key bar, one line per group of modifiers it
// labels.
void PrintPanel(ScriptedHost& host, std::ostream& out);
