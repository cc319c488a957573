#!/usr/bin/env bash
# Fails unless a Windows module (the plug-in DLL) loads on Windows XP SP3:
# every DLL it imports from is one of XP's own system DLLs (no C++ or
# thread runtime beside it), and no imported function is one that came
# with a later Windows (the list: scripts/post-xp-imports.txt).
set -euo pipefail
module=${1:?usage: check-imports.sh Quillet.dll}
list=$(dirname "$0")/post-xp-imports.txt

# XP's system DLLs a plug-in of ours may use.
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll mpr.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll version.dll winspool.drv ws2_32.dll "

# "dll function" a line, both in lower case for the DLL, from objdump -p's
# import tables ("DLL Name: X" then "hint name" rows up to a blank line).
imports=$(i686-w64-mingw32-objdump -p "$module" | awk '
    /^\tDLL Name: / { dll = tolower($3); on = 1; next }
    on && /^\t[0-9a-f]+\t +[0-9]+  / { print dll, $3; next }
    on && NF == 0 { on = 0 }')
[[ -n $imports ]] || { echo "import check failed for $module: no import table read" >&2; exit 1; }

failed=0
for dll in $(awk '{print $1}' <<<"$imports" | sort -u); do
    if [[ $system_dlls != *" $dll "* ]]; then
        echo "import check failed for $module: imports from $dll, not a system DLL of Windows XP" >&2
        failed=1
    fi
done
# Imported functions that the list names, with the Windows that brought them.
late=$(awk 'NR == FNR { if ($0 !~ /^#/ && NF >= 3) first[tolower($1) " " $2] = $3; next }
            ($1 " " $2) in first { print "  " $1 "!" $2 " (" first[$1 " " $2] ")" }' "$list" - <<<"$imports")
if [[ -n $late ]]; then
    echo "import check failed for $module: it imports functions newer than Windows XP SP3:" >&2
    echo "$late" >&2
    failed=1
fi
((failed == 0)) || exit 1
echo "imports of $(basename "$module"): $(awk '{print $1}' <<<"$imports" | sort -u | tr '\n' ' ')($(wc -l <<<"$imports") functions, none after Windows XP SP3)"
