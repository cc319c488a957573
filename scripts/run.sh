#!/usr/bin/env bash
# Builds the Linux target and creates a demo spooler in a private folder.
# In a terminal (no arguments) it starts the full-screen host on it: two
# panels, the plug-in's panel behind F11; F10 leaves. Without a terminal, or
# with arguments, it runs the scripted host instead and prints what the
# plug-in's panel shows: the printers, then a queue.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh run
cmake --preset linux32 >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build's jobs.
cmake --build --preset linux32 --target quillet-host quillet-tui quillet

demo=${QUILLET_DEMO_DIR:-build/demo}
mkdir -p "$demo/tmp"
demo=$(cd "$demo" && pwd)
export QUILLET_SPOOLER_DIR="$demo/spooler"
export QUILLET_REGISTRY="$demo/registry.txt"
export QUILLET_TEMP="$demo/tmp"

if (($# == 0)) && [[ -t 0 && -t 1 ]]; then
    exec build/linux32/host/quillet-tui --demo --dir host/cli
fi

# Without arguments: a fresh demo spooler and its printers; then the queue
# of the paused printer, a file printed onto it (accepting the print options
# dialog with its Print button) and the document the spooler kept.
if (($# == 0)); then
    set -- --demo --open --list --goto "Draft Printer" --key Enter --list \
        --press Print --copy host/cli/demo.txt --list --last-document
fi
build/linux32/host/quillet-host "$@"
