#!/usr/bin/env bash
# Writes platform/text/CodePageTables.inc from the Win32 API itself: builds
# PrintCodePageTables.cpp as a Windows program (mingw-w64) and runs it
# under Wine in a fresh prefix, once with the 437/1252 pair in force and
# once with 866/1251, so that the program also holds OemToCharBuffA and
# CharToOemBuffA of each of those pairs to the tables it prints. The
# prefix's wineserver is stopped and the scratch folder removed at the
# end, also when a step fails.
#
# Usage: platform/text/generate/GenerateCodePageTables.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$(cd "$here/.." && pwd)/CodePageTables.inc

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillet-test-codepages.XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d"
cleanup() {
    local status=$?
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

i686-w64-mingw32-g++-win32 -std=c++17 -O1 -Wall -Wextra -Werror -static \
    -o "$scratch/PrintCodePageTables.exe" "$here/PrintCodePageTables.cpp"
timeout 180 wineboot -i >"$scratch/wineboot.log" 2>&1 || { tail -20 "$scratch/wineboot.log" >&2; exit 1; }
wineserver -w

# The same tables must come out whichever pair is in force.
for locale in C.UTF-8 ru_RU.UTF-8; do
    LC_ALL=$locale LANG=$locale timeout 120 wine "$scratch/PrintCodePageTables.exe" >"$scratch/$locale.inc"
    tr -d '\r' <"$scratch/$locale.inc" >"$scratch/$locale.txt"
done
cmp -s "$scratch/C.UTF-8.txt" "$scratch/ru_RU.UTF-8.txt" ||
    { echo "$0: the tables differ with the pair in force" >&2; exit 1; }
cp "$scratch/C.UTF-8.txt" "$output"
echo "wrote $output"
