#!/usr/bin/env bash
# Builds the Linux target, creates a demo spooler in a private folder and
# shows what the plug-in's panel shows: the printers, then a queue.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset linux32 >/dev/null
cmake --build --preset linux32 --target quillet-host quillet

demo=${QUILLET_DEMO_DIR:-build/demo}
export QUILLET_SPOOLER_DIR="$demo/spooler"
export QUILLET_REGISTRY="$demo/registry.txt"
export QUILLET_TEMP="$demo/tmp"
mkdir -p "$QUILLET_TEMP"

# Without arguments: a fresh demo spooler and its printers; then the queue
# of the paused printer, a file printed onto it (accepting the print options
# dialog with its Print button) and the document the spooler kept.
if (($# == 0)); then
    set -- --demo --open --list --goto "Draft Printer" --key Enter --list \
        --press Print --copy host/cli/demo.txt --list --last-document
fi
build/linux32/host/quillet-host "$@"
