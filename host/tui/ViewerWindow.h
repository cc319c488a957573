// The host's viewer: a file of any size as text or as a hex dump, read as
// it comes into view. Text shows in the locale's encoding (under a UTF-8
// locale) or in the console or the Windows code page; the top line holds
// the title, the mode, the encoding and the place in the file. F4 switches
// text and hex, F8 the encoding; F11 opens the plug-ins menu when the
// viewer offers it; Esc, F3 and F10 leave.
#pragma once

#include <functional>
#include <string>

#include "EditorViewerModels.h"
#include "TerminalUi.h"

// Shows the file the model names (its Hex and AnsiMode as the user leaves
// them; the locale's encoding counts as the console code page for the
// plug-in); pickPlugin, when given, runs the plug-ins menu. False (errno
// set) when the file cannot be opened.
bool RunViewer(TerminalUi& ui, ViewerModel& model, const std::wstring& title, const std::function<void()>& pickPlugin);

