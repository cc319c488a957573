#!/bin/bash
# Builds the platform conformance cases as Windows programs (mingw-w64 and
# GoogleTest from /usr/src/googletest) and runs them under Wine, once with the
# 437/1252 pair and once with 866/1251, to check our layer's results and
# error codes against Wine's. Cases where Wine is known to differ from
# Windows' documented behaviour are marked in the tests and skipped there.
#
# Needs: i686-w64-mingw32-g++-posix and wine (Debian: dpkg --add-architecture
# i386; apt-get install wine wine32:i386). Not part of the CMake build or CI.
#
# Usage: tests/platform/RunUnderWine.sh [build folder, default /tmp/quillet-wine]
set -euo pipefail

source_root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-/tmp/quillet-wine}
mkdir -p "$build"
compiler="i686-w64-mingw32-g++-posix -std=c++17 -O1 -Wall -Wextra -Wno-unused-parameter -Werror"
gtest=/usr/src/googletest/googletest
includes="-I$gtest/include -I$source_root/platform -I$source_root/tests/common -I$source_root/tests/platform"

[ -f "$build/gtest-all.o" ] || $compiler -Wno-error -I$gtest/include -I$gtest -c $gtest/src/gtest-all.cc -o "$build/gtest-all.o"
$compiler $includes -c "$source_root/tests/platform/WineMain.cpp" -o "$build/WineMain.o"

status=0
for test in CodePagesTest FilesTest SystemMessagesTest TimeLocaleTest; do
    $compiler $includes "$source_root/tests/platform/$test.cpp" "$build/WineMain.o" "$build/gtest-all.o" \
        -o "$build/$test.exe" -static
    for locale in C.UTF-8 ru_RU.UTF-8; do
        echo "== $test ($locale)"
        LC_ALL=$locale LANG=$locale WINEDEBUG=-all wine "$build/$test.exe" | tr -d '\r' | grep -E '^\[  (PASSED|FAILED) |Failure|^  ' || status=1
        wineserver -k || true   # the next locale needs a fresh server
    done
done
exit $status
