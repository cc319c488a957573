#!/usr/bin/env bash
# Installs what a command needs on a Debian machine (root or sudo), once.
# Packages named with :i386 are the 32-bit libraries the plug-in, the
# platform layer and the host link; they come through multiarch.
#
# Usage: scripts/setup.sh [run|test]   (default: test, everything)
#   run   what scripts/run.sh needs: the Linux build of the host and plug-in
#   test  that and what scripts/test.sh adds: the Windows cross build, the
#         sanitizer build, the private CUPS server, tmux and Wine
set -euo pipefail

mode=${1:-test}

# The linux32 build: compilers, CMake and Ninja; GoogleTest because the
# preset configures the test programs too (their source is read then, even
# when none is built); SQLite for the embedded spooler's job store, libcups
# for the CUPS back-end, ncurses for the full-screen host.
run_packages=(
    cmake ninja-build g++ g++-multilib googletest
    libsqlite3-dev:i386 libcups2-dev:i386 libncurses-dev:i386
)
# The tests on top: the mingw-w64 cross compiler for Quillet.dll; clang,
# lld and the compiler runtime for the sanitizer and libFuzzer build; a
# CUPS server and its clients (cupsd, lp, lpstat, cupsdisable) for the
# private server the CUPS tests start; tmux to drive the full-screen host;
# Wine (with its 32-bit half) to run the Windows build.
test_packages=(
    g++-mingw-w64-i686 binutils-mingw-w64-i686
    clang-14 lld-14 libclang-rt-14-dev
    cups-daemon cups cups-client cups-bsd
    tmux
    wine wine32:i386
    # dpkg-shlibdeps, which gives the Debian package its Depends (packaging/)
    dpkg-dev
)

case $mode in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
((${#missing[@]})) || exit 0

if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
# A Multi-Arch: same library must have one version on both architectures, so
# the native half of each :i386 package is upgraded alongside it.
native=()
for package in "${missing[@]}"; do
    [[ $package == *:i386 ]] || continue
    base=${package%:i386}
    dpkg-query -W -f='${Status}' "$base" 2>/dev/null | grep -q "install ok installed" && native+=("$base")
done
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}" ${native[@]+"${native[@]}"}
