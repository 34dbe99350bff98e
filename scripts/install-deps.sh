#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs; with "--tests", also those the tests need.
set -euo pipefail

runtime=(cmake ninja-build g++ qt6-base-dev qt6-scxml-dev libgl1-mesa-dev libcurl4-openssl-dev
         p7zip-full fonts-roboto-unhinted udisks2 dosfstools exfatprogs mtools pkgconf libblkid-dev
         libmount-dev qt6-translations-l10n)
tests=(xvfb xauth xdotool libxcb1-dev imagemagick fusefat python3-pyftpdlib curl clang libclang-rt-14-dev clang-format
       desktop-file-utils)

packages=("${runtime[@]}")
[[ "${1:-}" == "--tests" ]] && packages+=("${tests[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
