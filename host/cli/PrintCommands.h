// The print commands of quillet-host: copying files onto the plug-in's
// panel, printing from the editor and the viewer, and showing what the
// spooler stored of the newest job.
#pragma once

#include <string>

#include "ScriptedHost.h"

// Whether name (without the leading "--") is one of these commands, and
// whether it takes an argument.
bool IsPrintCommand(const std::string& name);
bool PrintCommandTakesArgument(const std::string& name);

// The usage lines of these commands.
extern const char* const PrintCommandsUsage;

// Runs one of these commands; false, after saying why on stderr, when it
// cannot run.
bool RunPrintCommand(ScriptedHost& host, const std::string& name, const std::string& argument);
