#!/usr/bin/env bash
# Runs a command beside a private CUPS server (private-cupsd: its own cupsd
# on a free loopback port, raw queues whose jobs land in files), then stops
# the server by its pid, also when the command fails or the script is
# interrupted. For tests that run outside the gtest programs, such as the
# Windows build under Wine.
#
# Usage: tests/cups/with-private-cupsd.sh [--queue NAME]... [--default NAME] [--keep-history] -- COMMAND [ARG...]
#
# COMMAND runs with CUPS_SERVER (127.0.0.1:PORT), CUPSD_PID and CUPSD_FOLDER
# set, and PRIVATE_CUPSD_INFO naming a file with what private-cupsd printed:
# one "QUEUE=NAME DEVICE=socket://127.0.0.1:PORT JOBS=FOLDER" line per queue,
# job N of a queue arriving as FOLDER/job-N.prn. The exit status is
# COMMAND's. PRIVATE_CUPSD overrides the program (default: the linux32 build's).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${PRIVATE_CUPSD:-$root/build/linux32/tests/cups/private-cupsd}

options=()
while (($#)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
done
if (($# < 2)); then
    echo "usage: $0 [--queue NAME]... [--default NAME] -- COMMAND [ARG...]" >&2
    exit 2
fi
shift

info=$(mktemp "${TMPDIR:-/tmp}/quillet-test-cupsd-info.XXXXXX")
"$program" --no-stdin ${options[@]+"${options[@]}"} >"$info" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -f "$info"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for _ in $(seq 300); do
    grep -q '^READY=' "$info" && break
    kill -0 "$server" 2>/dev/null || { echo "$0: private-cupsd did not start" >&2; exit 1; }
    sleep 0.1
done
grep -q '^READY=' "$info" || { echo "$0: private-cupsd did not get ready" >&2; exit 1; }

export CUPS_SERVER CUPSD_PID CUPSD_FOLDER
CUPS_SERVER=$(sed -n 's/^CUPS_SERVER=//p' "$info")
CUPSD_PID=$(sed -n 's/^CUPSD_PID=//p' "$info")
CUPSD_FOLDER=$(sed -n 's/^CUPSD_FOLDER=//p' "$info")
export PRIVATE_CUPSD_INFO=$info

status=0
"$@" || status=$?
exit "$status"
