// Registry handles and the key arguments of the registry calls (Linux
// layer only): what a handle refers to and with which rights, the subkey
// paths the calls name, and the frame every call runs its work in.
#pragma once

#include "RegistryStore.h"
#include "kernel/ExceptionErrors.h"

#include <string>
#include <vector>

namespace Registry {

// The root index of a predefined key, or -1.
int PredefinedRoot(HKEY key);

// The live key a handle refers to, opened with all of rights.
LSTATUS ResolveLiveKey(RegistryStore& store, HKEY handle, REGSAM rights, OpenKey& key);

// The key rights a requested access mask grants.
REGSAM MapAccess(REGSAM access);

// A new open handle to node.
HKEY NewHandle(RegistryStore& store, const NodePointer& node, REGSAM access);

// The live key a handle refers to and the names of the subkey path below it.
LSTATUS ResolveKeyPath(RegistryStore& store, HKEY handle, LPCSTR subKey, OpenKey& key,
                       std::vector<std::string>& names);

// WithKeyPath: what the calls that name a subkey path share. Within one
// registry call (mayWrite as RegistryCall takes it) resolves parent and
// subKey and hands the call, the key and the names below it to body,
// whose status it returns. An exception anywhere answers its Win32 error
// (ERROR_NOT_ENOUGH_MEMORY when memory ran out).
template <class Body>
LSTATUS WithKeyPath(bool mayWrite, HKEY parent, LPCSTR subKey, Body body)
{
    try {
        RegistryCall call(mayWrite);
        OpenKey key;
        std::vector<std::string> names;
        LSTATUS status = ResolveKeyPath(call.Store(), parent, subKey, key, names);
        if (status != ERROR_SUCCESS)
            return status;
        return body(call, key, names);
    } catch (...) {
        return static_cast<LSTATUS>(CurrentExceptionError());
    }
}

// WithLiveKey: what the calls that work on the values of an open key
// share. Within one registry call (mayWrite as RegistryCall takes it)
// resolves key as ResolveLiveKey does with rights and hands the call and
// the key to body, whose status it returns. An exception anywhere answers
// its Win32 error (ERROR_NOT_ENOUGH_MEMORY when memory ran out).
template <class Body>
LSTATUS WithLiveKey(bool mayWrite, HKEY key, REGSAM rights, Body body)
{
    try {
        RegistryCall call(mayWrite);
        OpenKey open;
        LSTATUS status = ResolveLiveKey(call.Store(), key, rights, open);
        if (status != ERROR_SUCCESS)
            return status;
        return body(call, open);
    } catch (...) {
        return static_cast<LSTATUS>(CurrentExceptionError());
    }
}

} // namespace Registry
