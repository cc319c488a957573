#!/bin/bash
# The cost of a long queue to a process's first request: quillet-host, a
# fresh process for every run, over the embedded spooler with a queue of
# 100,000 jobs beside the same with 3 (one paused printer, the default; see
# BigQueueState.cpp), each run on a fresh copy of the state folder:
#
#   print    quillet-host --command FILE     "prn:FILE": a 3 KB text file printed
#   cancel   quillet-host --open --goto "Big Queue" --key Enter --current 1 --box 0 --key F8
#            the panel opened, the queue entered (listed), the first job
#            cancelled with its question answered (and the queue listed again)
#   list     quillet-host --open --goto "Big Queue" --key Enter --list
#
# and the spooler's own share of them, each the only work of its process
# (quillet-bench-big-queue-state --cancel / --list):
#
#   cancel by id   OpenPrinterA, SetJobA of the queue's first job
#   EnumJobsA      the size query and the read into a buffer of that size
#
# Each row shows the best time of R runs and the largest peak RSS
# (/usr/bin/time's %M) among them, and the ratio to the 3-job queue. Nothing
# is asserted. Everything lives in a folder under /tmp, removed at the end.
#
# Usage: bench/big-queue.sh [--build DIR] [--jobs N] [--runs R]
#   --build DIR   the linux32 build (default build/linux32 beside this script)
#   --jobs N      jobs in the long queue (default 100000)
#   --runs R      runs of each row (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/linux32"
jobs=100000
runs=5
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--jobs N] [--runs R]" >&2; exit 2 ;;
    esac
done

host="$build/host/quillet-host"
maker="$build/bench/quillet-bench-big-queue-state"
for program in "$host" "$maker"; do
    [ -x "$program" ] || { echo "$0: $program is not built" >&2; exit 2; }
done

scratch=$(mktemp -d /tmp/quillet-bench-big-queue-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A 3 KB text file, lines of 60 letters.
line=$(printf 'a%.0s' $(seq 60))
for n in $(seq 50); do echo "$line"; done > "$scratch/page.txt"

"$maker" "$scratch/state-$jobs" "$jobs"
"$maker" "$scratch/state-3" 3

# run_fine QUEUE PROGRAM ARGS...: best seconds (the shell's clock, finer
# than /usr/bin/time's 10 ms) and largest peak KiB of R fresh processes,
# each on its own copy of the state folder, printed as "SECONDS KIB".
run_fine() {
    local queue=$1 program=$2; shift 2
    local best="" peak=0
    for _ in $(seq "$runs"); do
        rm -rf "$scratch/run"
        cp -a "$scratch/state-$queue" "$scratch/run"
        local start end
        start=$(date +%s%N)
        QUILLET_SPOOLER_DIR="$scratch/run" QUILLET_REGISTRY="$scratch/registry.txt" \
            QUILLET_TEMP="$scratch" /usr/bin/time -f '%M' -o "$scratch/time" \
            "$program" "$@" > "$scratch/out" 2>&1 || { echo "$0: $program $* failed:" >&2; cat "$scratch/out" >&2; exit 1; }
        end=$(date +%s%N)
        local seconds kib
        seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }')
        read -r kib < "$scratch/time"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    echo "$best $peak"
}

print_args=(--command "$scratch/page.txt")
cancel_args=(--open --goto "Big Queue" --key Enter --current 1 --box 0 --key F8)
list_args=(--open --goto "Big Queue" --key Enter --list)

printf '%s jobs queued, best of %s fresh processes, peak RSS the largest of them\n\n' "$jobs" "$runs"
printf '| action | %s jobs queued | 3 jobs queued | ratio (time) | ratio (memory) |\n' "$jobs"
printf '|---|---|---|---|---|\n'
row() {
    local name=$1 program=$2; shift 2
    local big_s big_k small_s small_k
    read -r big_s big_k < <(run_fine "$jobs" "$program" "$@")
    read -r small_s small_k < <(run_fine 3 "$program" "$@")
    awk -v n="$name" -v bs="$big_s" -v bk="$big_k" -v ss="$small_s" -v sk="$small_k" 'BEGIN {
        printf "| %s | %.3f s, %.1f MiB | %.3f s, %.1f MiB | %.2fx | %.2fx |\n",
               n, bs, bk / 1024, ss, sk / 1024, bs / ss, bk / sk }'
}
row "print a 3 KB file" "$host" "${print_args[@]}"
row "cancel one job from the panel" "$host" "${cancel_args[@]}"
row "list the queue" "$host" "${list_args[@]}"
row "spooler alone: cancel by id" "$maker" --cancel "$scratch/run"
row "spooler alone: EnumJobsA" "$maker" --list "$scratch/run"

# What the cancel leaves: the first job gone, the others kept.
rm -rf "$scratch/run"; cp -a "$scratch/state-3" "$scratch/run"
QUILLET_SPOOLER_DIR="$scratch/run" QUILLET_REGISTRY="$scratch/registry.txt" "$host" "${cancel_args[@]}" > /dev/null 2>&1
left=$(QUILLET_SPOOLER_DIR="$scratch/run" QUILLET_REGISTRY="$scratch/registry.txt" "$host" --dump-spooler | grep -c '^\[Job\]' || true)
printf '\ncheck: the 3-job queue holds %s jobs after the cancel\n' "$left"
