#!/usr/bin/env bash
# Builds both targets, checks the DLL's exports and runs every test (the
# cases both targets share also as Windows programs under Wine), then
# the whole suite again built with address and undefined-behaviour checks,
# and every fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake --preset linux32 >/dev/null
cmake --build --preset linux32
cmake --preset win32 >/dev/null
cmake --build --preset win32

scripts/check-exports.sh build/win32/Quillet.dll
scripts/check-exports.sh build/linux32/Quillet.so
scripts/check-imports.sh build/win32/Quillet.dll

ctest --preset linux32
# The shared cases again as the Windows build, under Wine.
tests/wine/RunUnderWine.sh

cmake --preset linux32-sanitize >/dev/null
cmake --build --preset linux32-sanitize
ctest --preset linux32-sanitize
scripts/fuzz.sh 15
