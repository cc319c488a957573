// Registry handles and the key arguments of the registry calls
// (RegistryHandles.h).
#include "RegistryHandles.h"

#include <algorithm>
#include <cstdint>

namespace Registry {

namespace {

// Codes and rights that the shared header does not carry.
constexpr LSTATUS ErrorBadPathname = 161;  // ERROR_BAD_PATHNAME
constexpr REGSAM GenericRead = 0x80000000u;
constexpr REGSAM GenericWrite = 0x40000000u;
constexpr REGSAM GenericExecute = 0x20000000u;
constexpr REGSAM GenericAll = 0x10000000u;
constexpr REGSAM MaximumAllowed = 0x02000000u;

// ResolveKey: what a handle refers to: a predefined root (all rights) or an
// open key. Fails with ERROR_INVALID_HANDLE for anything else.
LSTATUS ResolveKey(RegistryStore& store, HKEY handle, OpenKey& key)
{
    const int root = PredefinedRoot(handle);
    if (root >= 0) {
        key.Node = store.Tree.Roots[root];
        key.Access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto found = store.Handles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == store.Handles.end())
        return ERROR_INVALID_HANDLE;
    key = found->second;
    return ERROR_SUCCESS;
}

// SplitSubKey: a subkey path into its names. Null or empty is no name (the
// key itself). As Windows NT's registry reads a path, a run of backslashes
// between names is one separator and those at the end are allowed. Fails
// with ERROR_BAD_PATHNAME on a leading backslash, ERROR_INVALID_PARAMETER on
// a name longer than the limit.
LSTATUS SplitSubKey(LPCSTR subKey, std::vector<std::string>& names)
{
    names.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    const std::string path(subKey);
    if (path[0] == '\\')
        return ErrorBadPathname;
    size_t start = 0;
    while (start < path.size()) {
        const size_t slash = std::min(path.find('\\', start), path.size());
        if (slash - start > MaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names.push_back(path.substr(start, slash - start));
        start = path.find_first_not_of('\\', slash);
        if (start == std::string::npos)
            break;
    }
    return ERROR_SUCCESS;
}

} // namespace

// PredefinedRoot: the root index of a predefined key, or -1.
int PredefinedRoot(HKEY key)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(key);
    const uintptr_t first = reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT);
    return value >= first && value < first + RootCount ? static_cast<int>(value - first) : -1;
}

// ResolveLiveKey: ResolveKey for a call that works on the key itself, which
// must still exist and, when rights is not 0, have been opened with all of
// them. Fails as ResolveKey does, then with ERROR_ACCESS_DENIED (a right
// missing) before ERROR_KEY_DELETED.
LSTATUS ResolveLiveKey(RegistryStore& store, HKEY handle, REGSAM rights, OpenKey& key)
{
    LSTATUS status = ResolveKey(store, handle, key);
    if (status != ERROR_SUCCESS)
        return status;
    if ((key.Access & rights) != rights)
        return ERROR_ACCESS_DENIED;
    if (key.Node->Deleted)
        return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

// MapAccess: the key rights a requested access mask grants (generic rights
// and MAXIMUM_ALLOWED mapped as Windows maps them for keys).
REGSAM MapAccess(REGSAM access)
{
    REGSAM granted = access & (KEY_ALL_ACCESS | SYNCHRONIZE);
    if (access & (GenericRead | GenericExecute))
        granted |= KEY_READ;
    if (access & GenericWrite)
        granted |= KEY_WRITE;
    if (access & (GenericAll | MaximumAllowed))
        granted |= KEY_ALL_ACCESS;
    return granted;
}

// NewHandle: a new open handle to node; handle values are never those of
// the predefined keys and not reused while open.
HKEY NewHandle(RegistryStore& store, const NodePointer& node, REGSAM access)
{
    while (store.Handles.count(store.NextHandle) || store.NextHandle >= 0x80000000u) {
        store.NextHandle += 4;
        if (store.NextHandle >= 0x80000000u)
            store.NextHandle = 0x1000;
    }
    const uintptr_t value = store.NextHandle;
    store.NextHandle += 4;
    store.Handles[value] = OpenKey{node, access};
    return reinterpret_cast<HKEY>(value);
}

// ResolveKeyPath: the live key a handle refers to and the names of the
// subkey path below it (SplitSubKey). Fails as ResolveLiveKey and
// SplitSubKey do.
LSTATUS ResolveKeyPath(RegistryStore& store, HKEY handle, LPCSTR subKey, OpenKey& key,
                       std::vector<std::string>& names)
{
    LSTATUS status = ResolveLiveKey(store, handle, 0, key);
    if (status != ERROR_SUCCESS)
        return status;
    return SplitSubKey(subKey, names);
}

} // namespace Registry
