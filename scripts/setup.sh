#!/usr/bin/env bash
# Installs what the builds need on a Debian machine (root or sudo), once.
set -euo pipefail

packages=(cmake ninja-build g++ g++-multilib googletest g++-mingw-w64-i686 binutils-mingw-w64-i686)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
