// The print commands of quillet-host: copying files onto the plug-in's
// panel, printing from the editor and the viewer, and showing what the
// spooler stored of the job just printed.
#pragma once

#include <ostream>
#include <string>

#include "CommandLine.h"
#include "ScriptedHost.h"

// Whether name (without the leading "--") is one of these commands.
bool IsPrintCommand(const std::string& name);

// Runs one of these commands, printing its result to out; false, with why
// in failure, when it cannot run.
bool RunPrintCommand(ScriptedHost& host, const Command& command, std::ostream& out, std::string& failure);
