# The set-up the shell benchmarks share, sourced after `set -euo pipefail`:
# the programs a benchmark needs checked, a scratch folder removed at the
# end, a private CUPS server (private-cupsd) stopped by its pid, also on a
# failure, and the helpers their figures are made with.

cupsd_runner=

# bench_require HINT PROGRAM... - exits, saying HINT, unless every PROGRAM
# is there and executable.
bench_require() {
    local hint=$1 needed
    shift
    for needed in "$@"; do
        [[ -x $needed ]] || { echo "$0: $needed is missing: $hint" >&2; exit 1; }
    done
}

# bench_scratch TEMPLATE - makes the run folder $run (mktemp -d TEMPLATE),
# open to the CUPS server's user, and removes it when the script ends. A
# script with more to stop first (a wineserver) defines bench_before_cleanup.
bench_scratch() {
    run=$(mktemp -d "$1")
    chmod 755 "$run"
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
}

bench_cleanup() {
    local status=$?
    if declare -F bench_before_cleanup >/dev/null; then
        bench_before_cleanup
    fi
    if [[ -n $cupsd_runner ]]; then
        kill "$cupsd_runner" 2>/dev/null || true
        wait "$cupsd_runner" 2>/dev/null || true
    fi
    rm -rf "$run"
    exit "$status"
}

# bench_start_cupsd PRIVATE_CUPSD ARGUMENT... - starts the private CUPS
# server in $run/cups (what it reports in info, its errors in errors),
# waits until it is ready and exports its CUPS_SERVER; exits when it does
# not start in 30 seconds.
bench_start_cupsd() {
    local program=$1
    shift
    mkdir -p "$run/cups"
    TMPDIR=$run/cups "$program" --no-stdin "$@" >"$run/cups/info" 2>"$run/cups/errors" &
    cupsd_runner=$!
    for _ in $(seq 300); do
        grep -q '^READY=' "$run/cups/info" && break
        sleep 0.1
    done
    grep -q '^READY=' "$run/cups/info" || { echo "$0: the private CUPS server did not start" >&2; exit 1; }
    export CUPS_SERVER
    CUPS_SERVER=$(sed -n 's/^CUPS_SERVER=//p' "$run/cups/info")
}

# The peak resident size of a command in KB, its output thrown away.
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }

# The median of the numbers on the input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
