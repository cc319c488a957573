#!/usr/bin/env bash
# Builds both targets and the sanitizer build, checks the plug-in's exports
# and runs every test: the Linux suite, the shared cases as Windows programs
# under Wine, the suite again with address and undefined-behaviour checks,
# and every fuzz target for a bounded time.
#
# Each stage writes its output to build/logs/<stage>.log; a stage that fails
# prints the end of its log. The run ends with one line per stage and then
# "N passed, N failed": the test cases of the ctest runs, the Wine table and
# the fuzz targets (a stage that fails without naming a failed case counts
# as one). It exits non-zero when any stage failed.
#
# CMAKE_BUILD_PARALLEL_LEVEL limits the build jobs (cmake --build reads it);
# CTEST_PARALLEL_LEVEL the test jobs, which default to the machine's cores.
set -euo pipefail
cd "$(dirname "$0")/.."

logs=build/logs
mkdir -p "$logs"
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
fuzz_seconds=15

stage_lines=()
declare -A stage_result=()
cases_passed=0
cases_failed=0
status=0

# Seconds as "3m12s" or "45s".
duration() {
    local seconds=$1
    if ((seconds >= 60)); then
        printf '%dm%02ds' $((seconds / 60)) $((seconds % 60))
    else
        printf '%ds' "$seconds"
    fi
}

# count_cases LOG: "PASSED FAILED" as the log reports them: ctest's closing
# line, the rows of the Wine table, the fuzz targets' lines, and any plain
# "N passed, N failed" line a stage's own script prints.
count_cases() {
    awk '
        /^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ {
            failed += $4; passed += $NF - $4; next
        }
        /^\| / {
            split($0, cell, "|")
            if (cell[3] ~ /^ *(linux|wine) *$/ && cell[5] ~ /^ *[0-9]+ *$/) {
                passed += cell[5]; failed += cell[6]
            }
            next
        }
        /^fuzz [^ ]+: .*nothing found$/ { passed += 1; next }
        /^fuzz [^ ]+: FAILED$/ { failed += 1; next }
        /^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed/ {
            line = $0; sub(/^[A-Za-z-]+: /, "", line)
            split(line, word, /[ ,]+/)
            passed += word[1]; failed += word[3]
        }
        END { printf "%d %d\n", passed, failed }
    ' "$1"
}

# stage NAME [--needs OTHER]... COMMAND [ARG...]: runs the command with its
# output in build/logs/NAME.log, stopping at its first failing step. It is
# skipped when a stage it needs did not pass. What it reports is added to
# the totals; a failure prints the log's last 60 lines.
stage() {
    local name=$1
    shift
    local needed
    while [[ ${1:-} == --needs ]]; do
        needed=$2
        shift 2
        if [[ ${stage_result[$needed]:-} != ok ]]; then
            stage_result[$name]=skipped
            stage_lines+=("$name: skipped ($needed did not pass)")
            status=1
            return 0
        fi
    done

    local log="$logs/${name// /-}.log" start=$SECONDS result
    echo "== $name ($log)"
    set +e
    (
        set -e
        "$@"
    ) >"$log" 2>&1 </dev/null
    result=$?
    set -e
    local took passed failed
    took=$(duration $((SECONDS - start)))
    read -r passed failed < <(count_cases "$log")
    if ((result != 0)); then
        ((failed > 0)) || failed=1
        echo "-- $name failed (exit $result); the end of $log:"
        tail -n 60 "$log"
        stage_result[$name]=failed
        stage_lines+=("$name: FAILED ($took)")
        status=1
    else
        stage_result[$name]=ok
        stage_lines+=("$name: ok ($took)")
    fi
    cases_passed=$((cases_passed + passed))
    cases_failed=$((cases_failed + failed))
}

# --- The stages --------------------------------------------------------------------

builds_and_export_check() {
    scripts/setup.sh test
    for preset in linux32 win32 linux32-sanitize; do
        cmake --preset "$preset"
        cmake --build --preset "$preset"
    done
    scripts/check-exports.sh build/win32/Quillet.dll
    scripts/check-exports.sh build/linux32/Quillet.so
    scripts/check-imports.sh build/win32/Quillet.dll
}

stage "builds and export check" builds_and_export_check
stage "tests" --needs "builds and export check" ctest --preset linux32 --no-tests=error -j "$test_jobs"
# The shared cases again as the Windows build, under Wine.
stage "Wine" --needs "builds and export check" tests/wine/RunUnderWine.sh
stage "sanitizer tests" --needs "builds and export check" ctest --preset linux32-sanitize --no-tests=error -j "$test_jobs"
stage "fuzzing" --needs "builds and export check" scripts/fuzz.sh "$fuzz_seconds"
# The Debian package and the Windows zip, installed and run as a user gets them.
stage "packages" --needs "builds and export check" scripts/check-packages.sh

echo
printf '%s\n' "${stage_lines[@]}"
echo "$cases_passed passed, $cases_failed failed"
exit "$status"
