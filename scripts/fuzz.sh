#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build for a bounded time, each
# from its seeds in fuzz/corpus/<target> (left unchanged: what a run finds
# goes to a working corpus in the build folder). A crash, a broken rule, a
# leak or a sanitizer report fails the run; the input that caused it is
# kept in build/linux32-sanitize/fuzz-findings.
#
# Usage: scripts/fuzz.sh [seconds per target, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
build=build/linux32-sanitize
findings=$build/fuzz-findings
mkdir -p "$findings"
# Files the targets write go to memory where there is a tmpfs: the registry
# target saves a file on every input, and fsync on a disk would make it
# crawl.
scratch_root=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch_root=/dev/shm
scratch=$(mktemp -d "$scratch_root/quillet-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

status=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    work=$build/fuzz-corpus/$target
    mkdir -p "$work"
    log=$scratch/$target.log
    if TMPDIR=$scratch "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -max_len=8192 -print_final_stats=1 -close_fd_mask=1 \
        -artifact_prefix="$findings/$target-" "$work" "$seeds" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: $runs inputs in ${seconds} s, nothing found"
    else
        echo "fuzz $target: FAILED"
        grep -E 'ERROR|broken|runtime error|SUMMARY|#[0-9]+ 0x' "$log" | head -40
        status=1
    fi
done
exit $status
