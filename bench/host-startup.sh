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
for needed in "$host" "$private_cupsd" /usr/bin/time; do
    [[ -x $needed ]] || { echo "$0: $needed is missing: build the linux32 preset first" >&2; exit 1; }
done

run=$(mktemp -d /tmp/quillet-test-startup.XXXXXX)
chmod 755 "$run"
cupsd_runner=
cleanup() {
    local status=$?
    if [[ -n $cupsd_runner ]]; then
        kill "$cupsd_runner" 2>/dev/null || true
        wait "$cupsd_runner" 2>/dev/null || true
    fi
    rm -rf "$run"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$run/cups" "$run/tmp"
TMPDIR=$run/cups "$private_cupsd" --no-stdin --queue Laser >"$run/cups/info" 2>"$run/cups/errors" &
cupsd_runner=$!
for _ in $(seq 300); do
    grep -q '^READY=' "$run/cups/info" && break
    sleep 0.1
done
grep -q '^READY=' "$run/cups/info" || { echo "$0: the private CUPS server did not start" >&2; exit 1; }
export CUPS_SERVER
CUPS_SERVER=$(sed -n 's/^CUPS_SERVER=//p' "$run/cups/info")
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
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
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
