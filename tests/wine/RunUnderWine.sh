#!/usr/bin/env bash
# The Windows build where it runs: the cases that both targets share, run by
# the Linux build and, as Windows programs, under Wine, side by side.
#
# - The platform conformance cases (code pages, files, the profile, the
#   registry calls, system messages, time and locale, the user's name),
#   once with the 437/1252 pair and once with 866/1251 (the C.UTF-8 and
#   ru_RU.UTF-8 locales).
# - SpoolerCallsTest: the spooler calls' error codes and buffer rules, once
#   (no code page is involved), against the Linux build's embedded spooler
#   and Wine's winspool over the private CUPS server below, whose queues it
#   reads and leaves as they were.
# - SystemSpoolerTest: the plug-in through the stand-in host over the
#   system's spooler. Under Wine that is Wine's winspool printing to a
#   private CUPS server (private-cupsd) whose raw queues hand every job to a
#   listener that keeps its bytes; each document must arrive byte for byte
#   as the Linux build printed it from the same input.
#
# Everything runs in a fresh folder: a new Wine prefix (wineboot bounded in
# time), the CUPS server's folder, the Linux build's documents. The CUPS
# server and the prefix's wineserver are stopped by their pid and with
# `wineserver -k` at the end, also when a step fails or the run is
# interrupted. What Wine 8 lacks shows as "[ KNOWN GAP ]" lines and is
# counted in the table at the end.
#
# Needs both presets built, wine and wine32:i386, cups-daemon, and
# libcups2:i386 for Wine's winspool (scripts/setup.sh installs them).
#
# Usage: tests/wine/RunUnderWine.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$root/build/linux32
windows=$root/build/win32/wine
private_cupsd=${PRIVATE_CUPSD:-$linux/tests/cups/private-cupsd}
# Bounds: creating the prefix, and any one program.
boot_seconds=180
program_seconds=300

for needed in "$windows/SystemSpoolerTest.exe" "$linux/tests/wine/SystemSpoolerTest" "$private_cupsd"; do
    [[ -x $needed ]] || { echo "$0: $needed is missing: build both presets first" >&2; exit 1; }
done

# cupsdisable lives in /usr/sbin, which a CI environment's PATH may lack.
export PATH=$PATH:/usr/sbin:/sbin

run=$(mktemp -d "${TMPDIR:-/tmp}/quillet-test-wine.XXXXXX")
# The CUPS back-ends run as another user than the server, and read the
# spooled jobs below this folder.
chmod 755 "$run"
export WINEPREFIX=$run/prefix WINEDEBUG=-all HOME=${HOME:-$run}
# No Mono or Gecko installer at the prefix's first start.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
cupsd_runner=
cleanup() {
    local status=$?
    WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true
    if [[ -n $cupsd_runner ]]; then
        kill "$cupsd_runner" 2>/dev/null || true
        wait "$cupsd_runner" 2>/dev/null || true
    fi
    # QUILLET_KEEP_TEST_DIRS=1 keeps the run folder, as it keeps every test's.
    [[ ${QUILLET_KEEP_TEST_DIRS:-0} != 0 ]] && echo "kept test folder: $run" >&2 || rm -rf "$run"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The Windows path of a Linux one, through Wine's Z: drive.
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# --- The private CUPS server ----------------------------------------------------
mkdir -p "$run/cups"
TMPDIR=$run/cups "$private_cupsd" --no-stdin --queue Other_Printer --queue Paused_Printer --queue Text_Printer \
    >"$run/cups/info" 2>"$run/cups/errors" &
cupsd_runner=$!
for _ in $(seq 300); do
    grep -q '^READY=' "$run/cups/info" && break
    kill -0 "$cupsd_runner" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^READY=' "$run/cups/info"; then
    echo "$0: the private CUPS server did not start" >&2
    cat "$run/cups/errors" >&2
    exit 1
fi
export CUPS_SERVER
CUPS_SERVER=$(sed -n 's/^CUPS_SERVER=//p' "$run/cups/info")
cups_folder=$(sed -n 's/^CUPSD_FOLDER=//p' "$run/cups/info")
# The paused queue holds two jobs that wait.
cupsdisable Paused_Printer
printf 'waiting\n' >"$run/cups/waiting.txt"
lp -d Paused_Printer "$run/cups/waiting.txt" >/dev/null
lp -d Paused_Printer "$run/cups/waiting.txt" >/dev/null

# --- The Wine prefix --------------------------------------------------------------
if ! timeout "$boot_seconds" wineboot -i >"$run/wineboot.log" 2>&1; then
    echo "$0: wineboot did not make the prefix within ${boot_seconds}s" >&2
    tail -20 "$run/wineboot.log" >&2
    exit 1
fi
wineserver -w

# --- The cases --------------------------------------------------------------------
status=0
summary=()
# run_case LABEL TARGET LOG COMMAND...: runs one program, keeps its output
# and adds its counts to the table.
run_case() {
    local label=$1 target=$2 log=$3
    shift 3
    local result=0
    timeout "$program_seconds" "$@" >"$log" 2>&1 || result=$?
    tr -d '\r' <"$log" >"$log.txt"
    local ran passed failed skipped gaps
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log.txt" | tail -1)
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log.txt" | tail -1)
    failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log.txt" | tail -1)
    skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log.txt" | tail -1)
    gaps=$(grep -c '^\[ KNOWN GAP \]' "$log.txt" || true)
    summary+=("$(printf '| %-32s | %-6s | %5s | %6s | %6s | %7s | %10s |' "$label" "$target" "${ran:-0}" \
        "${passed:-0}" "${failed:-0}" "${skipped:-0}" "$gaps")")
    # What a reader of the run needs: results, gaps, the export table and
    # the documents compared; everything on a failure.
    if ((result != 0)); then
        echo "== $label ($target): FAILED (exit $result)"
        cat "$log.txt"
        status=1
    else
        echo "== $label ($target)"
        grep -E '^\[ KNOWN GAP \]|^export table|^  ordinal|^ +[0-9]+  [0-9a-f]{8}  |same as the Linux|kept as the reference|^\[  (PASSED|FAILED|SKIPPED) |^\[  SKIPPED \]|Skipped$' \
            "$log.txt" || true
    fi
}

for locale in ${QUILLET_WINE_LOCALES-C.UTF-8 ru_RU.UTF-8}; do
    pair=437/1252
    [[ $locale == ru_RU.UTF-8 ]] && pair=866/1251
    for test in CodePagesTest CodePageTablesTest FilesTest ProfileTest RegistryCallsTest SystemMessagesTest TimeLocaleTest \
        UserNameTest; do
        run_case "$test ($pair)" linux "$run/$test.$locale.linux" \
            env LC_ALL=$locale LANG=$locale QUILLET_CODEPAGES=$pair QUILLET_TEST_ROOT="$run/linux-$test" \
            "$linux/tests/platform/$test"
        run_case "$test ($pair)" wine "$run/$test.$locale.wine" \
            env LC_ALL=$locale LANG=$locale wine "$windows/$test.exe"
    done
    # The next locale needs a fresh server.
    wineserver -k || true
    wineserver -w || true
done

run_case "SpoolerCallsTest" linux "$run/spooler-calls.linux" \
    env QUILLET_TEST_ROOT="$run/linux-spooler-calls" "$linux/tests/platform/SpoolerCallsTest"
run_case "SpoolerCallsTest" wine "$run/spooler-calls.wine" wine "$windows/SpoolerCallsTest.exe"

mkdir -p "$run/reference"
run_case "SystemSpoolerTest" linux "$run/spooler.linux" \
    env QUILLET_REFERENCE_DIR="$run/reference" QUILLET_TEST_ROOT="$run/linux-spooler" \
    "$linux/tests/wine/SystemSpoolerTest"
run_case "SystemSpoolerTest" wine "$run/spooler.wine" \
    env QUILLET_REFERENCE_DIR="$(windows_path "$run/reference")" QUILLET_CUPS_JOBS="$(windows_path "$cups_folder")" \
    wine "$windows/SystemSpoolerTest.exe"
if ((status != 0)); then
    echo "== the CUPS server after the run"
    lpstat -t || true
    tail -40 "$cups_folder/log/error_log" || true
fi

echo
echo "| program                          | target |   ran | passed | failed | skipped | known gaps |"
echo "|----------------------------------|--------|-------|--------|--------|---------|------------|"
printf '%s\n' "${summary[@]}"
exit $status
