#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian machine (root or sudo),
# once. Packages named with :i386 are the 32-bit libraries the plug-in, the
# platform layer and the host link; they come through multiarch.
set -euo pipefail

packages=(
    cmake ninja-build g++ g++-multilib googletest
    g++-mingw-w64-i686 binutils-mingw-w64-i686
    clang-14 lld-14 libclang-rt-14-dev
    libsqlite3-dev:i386
    libcups2-dev:i386 cups-daemon cups cups-client cups-bsd
    libncurses-dev:i386 tmux
    wine wine32:i386
    # dpkg-shlibdeps, which gives the Debian package its Depends (packaging/)
    dpkg-dev
)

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
