// The registry's key tree (RegistryTree.h): finding, adding and naming
// keys and values.
#include "RegistryTree.h"

namespace Registry {

// DepthOf: how many levels below its root a key lies (0 for the root
// itself).
size_t DepthOf(const RegistryNode& node)
{
    size_t depth = 0;
    for (const RegistryNode* above = node.Parent; above; above = above->Parent)
        ++depth;
    return depth;
}

// FoldName: the form in which names compare (ASCII letters lowered; other
// bytes unchanged).
std::string FoldName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// MakeEmptyTree: the four roots and nothing below them.
RegistryTree MakeEmptyTree()
{
    RegistryTree tree;
    for (int root = 0; root < RootCount; ++root) {
        tree.Roots[root] = std::make_shared<RegistryNode>();
        tree.Roots[root]->Root = root;
        tree.Roots[root]->IsRoot = true;
    }
    return tree;
}

// FindChild: the subkey of node with the given name, or null.
NodePointer FindChild(const RegistryNode& node, const std::string& name)
{
    auto found = node.Children.find(FoldName(name));
    return found == node.Children.end() ? nullptr : found->second;
}

// AddChild: a new, empty subkey of parent (which must not have one of that
// name).
NodePointer AddChild(RegistryNode& parent, const std::string& name)
{
    NodePointer child = std::make_shared<RegistryNode>();
    child->Name = name;
    child->Parent = &parent;
    child->Root = parent.Root;
    parent.Children[FoldName(name)] = child;
    return child;
}

// FindValue: index of the value of that name in node, or -1.
int FindValue(const RegistryNode& node, const std::string& name)
{
    const std::string folded = FoldName(name);
    for (size_t index = 0; index < node.Values.size(); ++index)
        if (FoldName(node.Values[index].Name) == folded)
            return static_cast<int>(index);
    return -1;
}

// PathOf: the names from the root down to node (which must be live).
std::vector<std::string> PathOf(const RegistryNode& node)
{
    std::vector<std::string> names;
    for (const RegistryNode* step = &node; step && !step->IsRoot; step = step->Parent)
        names.insert(names.begin(), step->Name);
    return names;
}

// FindBelow: the key at the path names below node, or null when a key on
// the way is missing.
NodePointer FindBelow(NodePointer node, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        node = FindChild(*node, name);
        if (!node)
            return nullptr;
    }
    return node;
}

// FindPath: the key at names below a root of tree, or null.
NodePointer FindPath(const RegistryTree& tree, int root, const std::vector<std::string>& names)
{
    return FindBelow(tree.Roots[root], names);
}

} // namespace Registry
