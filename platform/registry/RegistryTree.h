// The registry's key tree as it is held in memory (Linux layer only): the
// four roots, the keys below them with their values, and how names
// compare: case-insensitively, in ASCII only (Windows folds every letter
// of the ANSI code page).
#pragma once

#include "Win32.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Registry {

constexpr int RootCount = 4;
inline constexpr const char* RootNames[RootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                     "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

struct RegistryValue
{
    std::string Name;  // as first set; empty for the default value
    DWORD Type = REG_NONE;
    std::string Data;  // the bytes exactly as set
};

struct RegistryNode;
using NodePointer = std::shared_ptr<RegistryNode>;

struct RegistryNode
{
    std::string Name;                 // as first created; empty for a root
    RegistryNode* Parent = nullptr;   // null for a root and for a deleted key
    int Root = 0;                     // index into RootNames
    bool IsRoot = false;
    bool Deleted = false;             // gone, but still held by open handles
    std::map<std::string, NodePointer> Children;  // by folded name, so sorted
    std::vector<RegistryValue> Values;            // in the order first set
};

struct RegistryTree
{
    NodePointer Roots[RootCount];
};

// Windows' limits, which hold here too: a key name of at most 255
// characters, a value name of at most 16,383, and keys at most 512 levels
// below their root. A call beyond them fails with ERROR_INVALID_PARAMETER,
// a file holding more is damaged.
constexpr size_t MaxKeyNameLength = 255;
constexpr size_t MaxValueNameLength = 16383;
constexpr size_t MaxKeyDepth = 512;

// How many levels below its root a key lies (0 for the root itself).
size_t DepthOf(const RegistryNode& node);

// The form in which names compare (ASCII letters lowered).
std::string FoldName(const std::string& name);

// The four roots and nothing below them.
RegistryTree MakeEmptyTree();

// The subkey of node with the given name, or null.
NodePointer FindChild(const RegistryNode& node, const std::string& name);

// A new, empty subkey of parent (which must not have one of that name).
NodePointer AddChild(RegistryNode& parent, const std::string& name);

// Index of the value of that name in node, or -1.
int FindValue(const RegistryNode& node, const std::string& name);

// The names from the root down to node (which must be live).
std::vector<std::string> PathOf(const RegistryNode& node);

// The key at the path names below node, or null.
NodePointer FindBelow(NodePointer node, const std::vector<std::string>& names);

// The key at names below a root of tree, or null.
NodePointer FindPath(const RegistryTree& tree, int root, const std::vector<std::string>& names);

} // namespace Registry
