// The host's small editor over the core's editor model: the cursor keys
// move, characters are typed in, Enter splits a line and Backspace and Del
// join them, Shift with the cursor keys marks a stream block (any other key
// drops it). Text shows in the locale's encoding with tabs to the next
// multiple of eight, as the viewer shows it; the cursor moves by whole
// characters, and up and down keep its cell. F11 opens the plug-ins menu;
// Esc and F10 leave.
#pragma once

#include <functional>

#include "EditorViewerModels.h"
#include "TerminalUi.h"

void RunEditor(TerminalUi& ui, EditorModel& model, const std::function<void()>& pickPlugin);

// The lines of a file's bytes (CR LF or LF ends), as the editor holds them.
std::vector<std::string> EditorLinesOf(const std::string& bytes);
