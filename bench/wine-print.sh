#!/usr/bin/env bash
# The 100 MB text print through Quillet.dll under Wine, with one DLL and
# another (before and after a change of the print stream), against copying
# the same file under the same Wine, and what the parts of it cost.
#
# One fresh Wine prefix and a private CUPS server (private-cupsd) with one
# raw queue, the only printer, whose listener takes every job; the
# plug-in's stored options say 80 characters per line and no dialog. Each
# print is the stand-in host (quillet-host.exe --command FILE) as one
# process, from its start to its end: Wine's start, the plug-in's print
# through Wine's winspool into its spool file, and EndDocPrinter handing
# that file to CUPS. Beside it:
#   - the same host listing the printers (Wine's start and the plug-in's
#     load, no print),
#   - `wine cmd /c copy` of the file (the copy under the same Wine),
#   - `lp` of the file (the hand-over to CUPS alone, outside Wine).
# The best of --runs runs counts. Everything is removed at the end and the
# server and the prefix's wineserver stopped, also on a failure.
#
# Usage: bench/wine-print.sh [--mb N] [--runs N] [--dll LABEL=PATH]...
#   --dll LABEL=PATH   a Quillet.dll to time (default: the win32 build's, "current")
set -euo pipefail

source "$(dirname "$0")/bench-lib.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
host=$root/build/win32/quillet-host.exe
private_cupsd=${PRIVATE_CUPSD:-$root/build/linux32/tests/cups/private-cupsd}
megabytes=100
runs=3
dlls=()
while (($#)); do
    case $1 in
    --mb) megabytes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --dll) dlls+=("$2"); shift 2 ;;
    *) echo "usage: $0 [--mb N] [--runs N] [--dll LABEL=PATH]..." >&2; exit 2 ;;
    esac
done
((${#dlls[@]})) || dlls=("current=$root/build/win32/Quillet.dll")
bench_require "build both presets first" "$host" "$private_cupsd"

bench_before_cleanup() { WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true; }
bench_scratch "${TMPDIR:-/tmp}/qwine-bench.XXXXXX"
export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

bench_start_cupsd "$private_cupsd" --queue Bench_Printer
jobs=$(sed -n 's/^QUEUE=Bench_Printer .* JOBS=//p' "$run/cups/info")

timeout 180 wineboot -i >/dev/null 2>&1
wineserver -w
key='HKCU\Software\Orvel\Plugins\Quillet'
wine reg add "$key\\INTERFACE" /v "Show dialog" /t REG_SZ /d 0 /f >/dev/null
wine reg add "$key\\DEFAULT\\Bench_Printer" /v "Chars per line" /t REG_SZ /d 80 /f >/dev/null

# Text as source files and logs have it: lines of 0 to 140 bytes (a fifth
# longer than 80, so they wrap), a tab in about every third line, LF ends.
echo "generating $megabytes MB of text in $run"
awk -v size=$((megabytes << 20)) 'BEGIN {
    srand(2024); written = 0
    while (written < size) {
        line = (rand() < 1 / 3) ? "\t" : ""
        length_ = (rand() < 0.2) ? 81 + int(rand() * 60) : int(rand() * 80)
        for (i = 0; i < length_; ++i)
            line = line ((rand() < 1 / 7) ? " " : sprintf("%c", 97 + int(rand() * 26)))
        printf "%s\n", line; written += length(line) + 1
    }
}' >"$run/text.txt"
truncate -s $((megabytes << 20)) "$run/text.txt"
text=$(windows_path "$run/text.txt")

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
best() {
    local best= value
    for _ in $(seq "$runs"); do
        value=$("$@")
        [[ -z $best ]] || awk -v a="$value" -v b="$best" 'BEGIN { exit !(a < b) }' && best=$value
    done
    echo "$best"
}
print_once() {
    local dll=$1 count before
    before=$(ls "$jobs" | wc -l)
    seconds env QUILLET_PLUGIN="$(windows_path "$dll")" wine "$host" --command "$text"
    # The job must have reached the queue whole.
    for _ in $(seq 600); do
        count=$(ls "$jobs" | wc -l)
        ((count > before)) && break
        sleep 0.1
    done
    if ((count <= before)); then
        echo "$0: no document reached the queue from $dll" >&2
        exit 1
    fi
    rm -f "$jobs"/job-*.prn
}
copy_once() { seconds wine cmd /c copy /y "$text" "$(windows_path "$run/copy.txt")"; rm -f "$run/copy.txt"; }
list_once() { seconds env QUILLET_PLUGIN="$(windows_path "$1")" wine "$host" --list; }
lp_once() {
    seconds lp -d Bench_Printer "$run/text.txt"
    for _ in $(seq 600); do
        [[ -n $(ls "$jobs") ]] && break
        sleep 0.1
    done
    rm -f "$jobs"/job-*.prn
}

# The time of one print is its first line; the rest is printed after.
print_best() {
    local best= value
    for _ in $(seq "$runs"); do
        value=$(print_once "$1" | head -1)
        [[ -z $best ]] || awk -v a="$value" -v b="$best" 'BEGIN { exit !(a < b) }' && best=$value
    done
    echo "$best"
}

copy=$(best copy_once)
handover=$(best lp_once)
echo
echo "$megabytes MB of text, best of $runs, under $(wine --version)"
echo
echo "| what                                          | seconds |"
echo "|-----------------------------------------------|---------|"
printf '| %-45s | %7.2f |\n' "wine cmd /c copy" "$copy"
printf '| %-45s | %7.2f |\n' "lp of the file (CUPS alone)" "$handover"
for entry in "${dlls[@]}"; do
    label=${entry%%=*}
    dll=$(realpath "${entry#*=}")
    start=$(best list_once "$dll")
    printed=$(print_best "$dll")
    printf '| %-45s | %7.2f |\n' "quillet-host.exe --list, $label" "$start"
    printf '| %-45s | %7.2f |\n' "quillet-host.exe prn:FILE, $label" "$printed"
done
