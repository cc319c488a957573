// The registry calls of the Linux platform (Reg*, and the controls that
// choose its file). The keys live in one text file shared by every
// process (RegistryStore.h); each call below is one RegistryCall.
//
// Semantics follow Windows NT's ANSI registry calls, with these limits:
// - names compare case-insensitively in ASCII only (Windows folds every
//   letter of the ANSI code page);
// - there are no security descriptors, so the only rights checked are those
//   granted to a handle: query needs KEY_QUERY_VALUE, set and delete of a
//   value need KEY_SET_VALUE. Opening, creating and deleting subkeys need no
//   right on the handle (Windows checks these against the keys' security,
//   which gives their owner everything);
// - REG_OPTION_VOLATILE is accepted but the key is kept in the file like any
//   other, and class names and security attributes are ignored.
#include "PlatformControl.h"
#include "RegistryHandles.h"
#include "kernel/ExceptionErrors.h"
#include "kernel/FaultSites.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace Registry;

namespace {

// A code that the shared header does not carry.
constexpr LSTATUS ErrorNoAccess = 998;  // ERROR_NOACCESS

// IsStringType: the types whose data the ANSI calls treat as text.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// RegCreateKeyExA: opens subKey below parent, creating it and every missing
// key on its path. Null or empty subKey opens parent itself again.
// Results: ERROR_SUCCESS with a new handle in *result (to be closed with
// RegCloseKey) and REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY in
// *disposition when given. Failures (*result null): ERROR_INVALID_PARAMETER
// (no result, a name longer than 255 characters, or a new key deeper than
// 512 levels), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED (parent was
// deleted), ERROR_BAD_PATHNAME, ERROR_CANTWRITE (the new key could not be
// saved; nothing is created), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, LPSTR className,
                                          DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                          PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegCreateKeyExA"))
        return static_cast<LSTATUS>(error);
    return WithKeyPath(true, parent, subKey,
                       [&](RegistryCall& call, const OpenKey& key, const std::vector<std::string>& names) -> LSTATUS {
        NodePointer node = key.Node;
        size_t depth = 0;
        for (; depth < names.size(); ++depth) {
            NodePointer child = FindChild(*node, names[depth]);
            if (!child)
                break;
            node = child;
        }
        DWORD outcome = REG_OPENED_EXISTING_KEY;
        if (depth < names.size() && DepthOf(*node) + (names.size() - depth) > MaxKeyDepth)
            return ERROR_INVALID_PARAMETER;
        if (depth < names.size()) {
            // The first new key carries all the others: taking it out again
            // undoes the whole creation.
            RegistryNode& attachedTo = *node;
            const std::string firstName = FoldName(names[depth]);
            for (; depth < names.size(); ++depth)
                node = AddChild(*node, names[depth]);
            LSTATUS status = call.Save();
            if (status != ERROR_SUCCESS) {
                attachedTo.Children.erase(firstName);
                return status;
            }
            outcome = REG_CREATED_NEW_KEY;
        }
        *result = NewHandle(call.Store(), node, MapAccess(access));
        if (disposition)
            *disposition = outcome;
        return ERROR_SUCCESS;
    });
}

// RegOpenKeyExA: opens the existing key subKey below parent; null or empty
// subKey opens parent itself again. The handle has the rights asked for.
// Results: ERROR_SUCCESS with a new handle in *result. Failures (*result
// null): ERROR_INVALID_PARAMETER (no result, a name longer than 255
// characters), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_BAD_PATHNAME,
// ERROR_FILE_NOT_FOUND (no such key), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegOpenKeyExA"))
        return static_cast<LSTATUS>(error);
    return WithKeyPath(false, parent, subKey,
                       [&](RegistryCall& call, const OpenKey& key, const std::vector<std::string>& names) -> LSTATUS {
        const NodePointer node = FindBelow(key.Node, names);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(call.Store(), node, MapAccess(access));
        return ERROR_SUCCESS;
    });
}

// RegSetValueExA: stores size bytes of data as the value valueName (null
// or empty: the key's default value) of the given type, replacing any
// value of that name (whose name keeps its first spelling).
//
// The bytes are stored exactly as given, for every type. Windows NT's
// RegSetValueExA does one thing more for REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ: when the last byte counted is not zero but the byte just
// after the counted ones is, it stores that zero too (size + 1 bytes), so a
// text passed with its length and a terminator behind it comes back from
// RegQueryValueExA one byte longer, ending in a zero. That needs a read
// past the caller's buffer, which we do not copy.
// Results: ERROR_SUCCESS. Failures (value unchanged): ERROR_INVALID_HANDLE,
// ERROR_ACCESS_DENIED (no KEY_SET_VALUE), ERROR_KEY_DELETED, ERROR_NOACCESS
// (null data with a size), ERROR_INVALID_PARAMETER (a name longer than
// 16,383 characters), ERROR_CANTWRITE, ERROR_DISK_FULL (no room for the
// file), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                         const BYTE* data, DWORD size)
{
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegSetValueExA"))
        return static_cast<LSTATUS>(error);
    return WithLiveKey(true, key, KEY_SET_VALUE, [&](RegistryCall& call, const OpenKey& open) -> LSTATUS {
        if (!data && size)
            return ErrorNoAccess;

        RegistryNode& node = *open.Node;
        const std::string name = valueName ? valueName : "";
        if (name.size() > MaxValueNameLength)
            return ERROR_INVALID_PARAMETER;
        const std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
        const int index = FindValue(node, name);
        LSTATUS status;
        if (index >= 0) {
            RegistryValue previous = node.Values[index];
            node.Values[index].Type = type;
            node.Values[index].Data = bytes;
            status = call.Save();
            if (status != ERROR_SUCCESS)
                node.Values[index] = std::move(previous);
        } else {
            node.Values.push_back(RegistryValue{name, type, bytes});
            status = call.Save();
            if (status != ERROR_SUCCESS)
                node.Values.pop_back();
        }
        return status;
    });
}

// RegQueryValueExA: the type and data of the value valueName (null or
// empty: the default value). With data null only the size is asked for
// (and with size null too, only whether the value exists).
//
// On success *size is the number of bytes stored, and data holds exactly
// those bytes. As Windows NT does, a string value (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) whose last byte is not zero gets one zero byte written
// after it when the buffer has room for it; that byte is not counted in
// *size. With no room the data comes back unterminated.
// Results: ERROR_SUCCESS. Failures: ERROR_INVALID_PARAMETER (reserved not
// null, or data without size), ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (no
// KEY_QUERY_VALUE), ERROR_KEY_DELETED, ERROR_FILE_NOT_FOUND (no such
// value), ERROR_MORE_DATA (buffer too small: *type and *size, the size
// needed, are set; the buffer is left as it was), ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                           LPBYTE data, LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegQueryValueExA"))
        return static_cast<LSTATUS>(error);
    return WithLiveKey(false, key, KEY_QUERY_VALUE, [&](RegistryCall&, const OpenKey& open) -> LSTATUS {
        const int index = FindValue(*open.Node, valueName ? valueName : "");
        if (index < 0)
            return ERROR_FILE_NOT_FOUND;

        const RegistryValue& value = open.Node->Values[index];
        const DWORD length = static_cast<DWORD>(value.Data.size());
        if (type)
            *type = value.Type;
        if (data) {
            if (*size < length) {
                *size = length;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, value.Data.data(), length);
            if (IsStringType(value.Type) && length > 0 && length < *size && data[length - 1] != 0)
                data[length] = 0;
        }
        if (size)
            *size = length;
        return ERROR_SUCCESS;
    });
}

// RegDeleteValueA: removes the value valueName (null or empty: the default
// value). Results: ERROR_SUCCESS. Failures (nothing removed):
// ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (no KEY_SET_VALUE),
// ERROR_KEY_DELETED, ERROR_FILE_NOT_FOUND, ERROR_CANTWRITE,
// ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegDeleteValueA"))
        return static_cast<LSTATUS>(error);
    return WithLiveKey(true, key, KEY_SET_VALUE, [&](RegistryCall& call, const OpenKey& open) -> LSTATUS {
        RegistryNode& node = *open.Node;
        const int index = FindValue(node, valueName ? valueName : "");
        if (index < 0)
            return ERROR_FILE_NOT_FOUND;
        RegistryValue removed = std::move(node.Values[index]);
        node.Values.erase(node.Values.begin() + index);
        const LSTATUS status = call.Save();
        if (status != ERROR_SUCCESS)
            node.Values.insert(node.Values.begin() + index, std::move(removed));
        return status;
    });
}

// RegDeleteKeyA: deletes the key subKey below key (empty: key itself) with
// its values. Only a key without subkeys can go, as on Windows NT; handles
// still open to it then fail with ERROR_KEY_DELETED.
// Results: ERROR_SUCCESS. Failures (nothing deleted): ERROR_INVALID_PARAMETER
// (null subKey, a name longer than 255 characters), ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_BAD_PATHNAME,
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (a root key, or a key that has
// subkeys), ERROR_CANTWRITE, ERROR_NOT_ENOUGH_MEMORY.
WINBASEAPI LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    if (const DWORD error = SiteFailure(PLATFORM_SITE_REGISTRY, "RegDeleteKeyA"))
        return static_cast<LSTATUS>(error);
    return WithKeyPath(true, key, subKey,
                       [&](RegistryCall& call, const OpenKey& open, const std::vector<std::string>& names) -> LSTATUS {
        const NodePointer target = FindBelow(open.Node, names);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (target->IsRoot || !target->Children.empty())
            return ERROR_ACCESS_DENIED;

        RegistryNode& parent = *target->Parent;
        const std::string folded = FoldName(target->Name);
        parent.Children.erase(folded);
        LSTATUS status = call.Save();
        if (status != ERROR_SUCCESS) {
            parent.Children[folded] = target;
            return status;
        }
        target->Deleted = true;
        target->Parent = nullptr;
        return ERROR_SUCCESS;
    });
}

// RegCloseKey: closes a handle from RegCreateKeyExA or RegOpenKeyExA (also
// one whose key was deleted). Closing a predefined key does nothing and
// succeeds. Failure: ERROR_INVALID_HANDLE (not an open handle).
WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY key)
{
    if (PredefinedRoot(key) >= 0)
        return ERROR_SUCCESS;
    RegistryStore& store = RegistryStoreInstance();
    std::lock_guard<std::mutex> guard(store.Mutex);
    return store.Handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// PlatformOpenRegistryKeys: the number of handles returned by
// RegCreateKeyExA and RegOpenKeyExA and not yet closed.
WINBASEAPI DWORD WINAPI PlatformOpenRegistryKeys(void)
{
    RegistryStore& store = RegistryStoreInstance();
    std::lock_guard<std::mutex> guard(store.Mutex);
    return static_cast<DWORD>(store.Handles.size());
}

// PlatformSetRegistryFile: makes path (null: the environment's choice, see
// ChooseRegistryPath) the registry's file and drops the in-memory copy; the
// next call reads the new file. Open handles stay open and refer to the key
// of the same path in the new file, or to a deleted key when it has none.
// Returns TRUE. Fails (FALSE, last error set, file unchanged) on an empty
// path (ERROR_INVALID_PARAMETER) or, for null, when no file can be chosen
// because there is no home directory (ERROR_PATH_NOT_FOUND).
WINBASEAPI BOOL WINAPI PlatformSetRegistryFile(LPCSTR path)
{
    if (path && !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        const std::string chosen = path ? MakeAbsolute(path) : ChooseRegistryPath();
        if (chosen.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        RegistryStore& store = RegistryStoreInstance();
        std::lock_guard<std::mutex> guard(store.Mutex);
        store.Path = chosen;
        store.PathChosen = true;
        store.Loaded = false;
        store.Identity = FileIdentity();
        store.HeldFile.Reset();
        store.DamagedInPlace = false;
        store.Unreadable = false;
        store.WarnedUnreadable = false;
        return TRUE;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return FALSE;
    }
}

// PlatformGetRegistryFile: the path of the registry's file into buffer.
// Returns its length without the terminating zero. When size is too small
// (or buffer null) returns the size needed, terminator included, leaves
// the buffer alone and sets ERROR_INSUFFICIENT_BUFFER. Returns 0 when no
// file could be chosen.
WINBASEAPI DWORD WINAPI PlatformGetRegistryFile(LPSTR buffer, DWORD size)
{
    try {
        RegistryStore& store = RegistryStoreInstance();
        std::lock_guard<std::mutex> guard(store.Mutex);
        EnsurePath(store);
        const DWORD length = static_cast<DWORD>(store.Path.size());
        if (!buffer || size <= length) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return length + 1;
        }
        std::memcpy(buffer, store.Path.c_str(), length + 1);
        return length;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}

