// What the spooler asks of the network provider (Linux layer only).
#pragma once

#include "Win32.h"

#ifndef _WIN32

#include <string>

// Looks for a print share of the network by its remote name ("\\server\share",
// case does not matter). When it is there, gives its remote name as the
// network spells it and its comment (empty when it has none).
bool FindNetworkPrintShare(const char* remoteName, std::string& spelledName, std::string& comment);

#endif // !_WIN32
