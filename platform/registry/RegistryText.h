// The text form of the registry's file (RegistryFormat.md): a whole tree
// written out, and a file's text read back into a tree, with the line and
// reason of the first fault when it does not parse. (Linux layer only.)
#pragma once

#include "RegistryTree.h"

#include <cstddef>
#include <string>

namespace Registry {

struct ParseFailure
{
    size_t Line = 0;
    std::string Reason;
};

// The whole file text of tree.
std::string SerializeRegistry(const RegistryTree& tree);

// The file text into tree (which starts empty). An empty text is an empty
// registry.
bool ParseRegistryText(const std::string& text, RegistryTree& tree, ParseFailure& failure);

} // namespace Registry
