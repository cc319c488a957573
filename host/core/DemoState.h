// Where the embedded spooler's demo runs (Linux only). The demo replaces
// the state it runs on, so it gets a folder of its own and never the
// user's printers, jobs and settings: QUILLET_DEMO_DIR, else
// $XDG_STATE_HOME/quillet/demo (~/.local/state/quillet/demo), holding
// spooler/ and registry.txt. A state place named explicitly
// (QUILLET_SPOOLER_DIR, QUILLET_REGISTRY) is the caller's choice and stays.
#pragma once

#include <string>

// The demo's folder, absolute.
std::string DemoFolder();

// Points the spooler and the registry that are not named explicitly into
// the demo's folder (setting their variables), which it makes. Call it
// before the platform first uses them. False, with why, when the folder
// cannot be made.
bool UseDemoFolder(std::string& error);
