#!/usr/bin/env bash
# Start-up of the stand-in host on the embedded spooler against CUPS's own
# lister: `quillet-host --open --list` (the host's start, the plug-in's
# load, the printer panel listed from the demo spooler and printed) beside
# `lpstat -p` of a private CUPS server (private-cupsd, one raw queue), each
# as a whole process, in turn (A B A B ...) after a warm-up. Prints the
# median wall time of each, the median of the ratios run by run, each
# one's peak resident size (/usr/bin/time -v) and the libraries the host
# maps (the loader's own list, LD_DEBUG=files), and whether libcups is
# among them. It never judges the figures.
#
# The state (registry, spooler, temporary files) lives in a scratch folder
# under /tmp, removed at the end, and the server is stopped by its pid,
# also on a failure.
#
# Usage: bench/host-startup.sh [--runs N]     (default 30)
set -euo pipefail

source "$(dirname "$0")/bench-lib.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLET_BUILD:-$root/build/linux32}
host=$build/host/quillet-host
private_cupsd=$build/tests/cups/private-cupsd
runs=30
while (($#)); do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N]" >&2; exit 2 ;;
    esac
done
bench_require "build the linux32 preset first" "$host" "$private_cupsd" /usr/bin/time

bench_scratch /tmp/quillet-test-startup.XXXXXX

mkdir -p "$run/tmp"
bench_start_cupsd "$private_cupsd" --queue Laser
export QUILLET_REGISTRY=$run/registry.txt QUILLET_SPOOLER_DIR=$run/spooler QUILLET_TEMP=$run/tmp
unset QUILLET_SPOOLER QUILLET_PLUGIN
"$host" --demo >/dev/null

host_command=("$host" --open --list)
lpstat_command=(lpstat -p)
# Wall time of one run in nanoseconds, its output thrown away.
nanoseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $((end - start))
}

for _ in 1 2; do
    nanoseconds "${host_command[@]}" >/dev/null
    nanoseconds "${lpstat_command[@]}" >/dev/null
done
: >"$run/a"
: >"$run/b"
: >"$run/ratios"
for _ in $(seq "$runs"); do
    a=$(nanoseconds "${host_command[@]}")
    b=$(nanoseconds "${lpstat_command[@]}")
    echo "$a" >>"$run/a"
    echo "$b" >>"$run/b"
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$run/ratios"
done
LD_DEBUG=files "${host_command[@]}" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' |
    sort -u >"$run/libraries"

printf 'runs: %s of each, in turn, after 2 warm-ups; CUPS_SERVER=%s\n\n' "$runs" "$CUPS_SERVER"
printf '| command                        | median wall (ms) | peak RSS (KB) |\n'
printf '|--------------------------------|------------------|---------------|\n'
printf '| quillet-host --open --list     | %16.2f | %13s |\n' "$(median <"$run/a" | awk '{ print $1 / 1e6 }')" "$(peak "${host_command[@]}")"
printf '| lpstat -p                      | %16.2f | %13s |\n' "$(median <"$run/b" | awk '{ print $1 / 1e6 }')" "$(peak "${lpstat_command[@]}")"
printf '\nratio quillet-host / lpstat -p, median of the runs'"'"' ratios: %s\n' "$(median <"$run/ratios")"
printf 'libraries the host maps (the loader'"'"'s list, dlopened ones included): %s\n' "$(wc -l <"$run/libraries")"
sed 's/^/  /' "$run/libraries"
if grep -q libcups "$run/libraries"; then echo "libcups: mapped"; else echo "libcups: not mapped"; fi
