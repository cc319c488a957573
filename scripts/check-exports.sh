#!/usr/bin/env bash
# Fails unless the plug-in (DLL or .so) exports exactly the thirteen entry
# points, undecorated.
set -euo pipefail
dll=${1:?usage: check-exports.sh Quillet.dll}

expected="Compare Configure ClosePlugin FreeFindData GetFindData GetOpenPluginInfo GetPluginInfo OpenPlugin ProcessEvent ProcessKey PutFiles SetDirectory SetStartupInfo"
if [[ "$dll" == *.so ]]; then
    # On Linux the plug-in's dynamic symbol table must hold the entry points only.
    actual=$(nm -D --defined-only "$dll" | awk '{print $3}' | sort | tr '\n' ' ')
else
    # The export name table follows "[Ordinal/Name Pointer] Table" in objdump -p.
    actual=$(i686-w64-mingw32-objdump -p "$dll" |
        awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF==0 {on=0} on {print $NF}' | sort | tr '\n' ' ')
fi
want=$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')
if [[ "$actual" != "$want" ]]; then
    echo "export check failed for $dll" >&2
    echo "  expected: $want" >&2
    echo "  actual:   $actual" >&2
    exit 1
fi
echo "exports of $(basename "$dll"): $actual"
