// A real directory as the items of a file panel: ".." (unless at the root),
// then the folders, then the files, each group by name.
#pragma once

#include <string>
#include <vector>

#include "HostRecords.h"

// False when the directory cannot be read.
bool ListDirectory(const std::string& directory, std::vector<PanelItem>& items);

// The directory a name of a panel in directory leads to ("..": the parent).
std::string EnterDirectory(const std::string& directory, const std::string& name);
