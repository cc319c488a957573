// The host's viewer: a file as text or as a hex dump, in the console or the
// Windows code page, with the title, the mode, the code page and the place
// in the file on its top line. F4 switches text and hex, F8 the code page;
// F11 opens the plug-ins menu when the viewer offers it; Esc, F3 and F10
// leave.
#pragma once

#include <functional>
#include <string>

#include "EditorViewerModels.h"
#include "TerminalUi.h"

// Shows the file the model names (its Hex and AnsiMode as the user leaves
// them); pickPlugin, when given, runs the plug-ins menu. False when the
// file cannot be read.
bool RunViewer(TerminalUi& ui, ViewerModel& model, const std::string& title, const std::function<void()>& pickPlugin);
