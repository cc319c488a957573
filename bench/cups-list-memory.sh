#!/usr/bin/env bash
# Peak memory of listing a long CUPS queue: a private CUPS server
# (private-cupsd, state written lazily so the queue fills fast) with one
# raw queue of --jobs held jobs of a few bytes each (quillet-bench-cups-fill,
# Print-Job over one connection), then, each as a process of its own and
# --runs times, the peak resident size (/usr/bin/time -v) of
#   - the platform layer's listing, as the job panel reads it (EnumJobsA
#     for the size, then into the buffer: quillet-bench-cups-list);
#   - the whole host listing the queue (quillet-host --open --goto QUEUE
#     --key Enter --list): the layer's listing and the plug-in's and the
#     host's copies of the items;
#   - `lpstat -o QUEUE`, CUPS's own lister;
# and the ratio of each to lpstat's (medians). It never judges the figures.
#
# Everything lives in a scratch folder under /tmp, removed at the end, and
# the server is stopped by its pid, also on a failure.
#
# Usage: bench/cups-list-memory.sh [--jobs N] [--runs N]    (default 10000, 3)
set -euo pipefail

source "$(dirname "$0")/bench-lib.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLET_BUILD:-$root/build/linux32}
host=$build/host/quillet-host
private_cupsd=$build/tests/cups/private-cupsd
fill=$build/bench/quillet-bench-cups-fill
list=$build/bench/quillet-bench-cups-list
jobs=10000
runs=3
while (($#)); do
    case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--jobs N] [--runs N]" >&2; exit 2 ;;
    esac
done
bench_require "build the linux32 preset first" "$host" "$private_cupsd" "$fill" "$list" /usr/bin/time

bench_scratch /tmp/quillet-test-cupslist.XXXXXX

queue=Bench
mkdir -p "$run/tmp"
bench_start_cupsd "$private_cupsd" --lazy-state --queue $queue
export QUILLET_SPOOLER=cups QUILLET_REGISTRY=$run/registry.txt QUILLET_SPOOLER_DIR=$run/spooler QUILLET_TEMP=$run/tmp
unset QUILLET_PLUGIN

"$fill" $queue "$jobs"
listed=$(lpstat -o $queue | wc -l)
[[ $listed -eq $jobs ]] || { echo "$0: lpstat -o lists $listed jobs, not $jobs" >&2; exit 1; }

"$list" $queue | grep -q "^$jobs jobs" || { echo "$0: the layer did not list $jobs jobs" >&2; exit 1; }
: >"$run/layer"
: >"$run/host"
: >"$run/lpstat"
for _ in $(seq "$runs"); do
    peak "$list" $queue >>"$run/layer"
    peak "$host" --open --goto $queue --key Enter --list >>"$run/host"
    peak lpstat -o $queue >>"$run/lpstat"
done
lpstat_kb=$(median <"$run/lpstat")
row() {
    local kb
    kb=$(median <"$2")
    printf '| %-44s | %9s | %6.2f | %8.2f |\n' "$1" "$kb" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$kb" -v l="$lpstat_kb" 'BEGIN { print k / l }')"
}
printf 'a queue of %s held jobs, median of %s runs each; CUPS_SERVER=%s\n\n' "$jobs" "$runs" "$CUPS_SERVER"
printf '| peak resident size                           |        KB |    MiB | / lpstat |\n'
printf '|----------------------------------------------|-----------|--------|----------|\n'
row "the layer's listing (EnumJobsA twice)" "$run/layer"
row "quillet-host, the queue's panel listed" "$run/host"
row "lpstat -o" "$run/lpstat"
