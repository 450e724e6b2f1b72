#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing ZUBO needs on Debian 12 (run as root); quiet when all is there.
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-x11-dev libgtest-dev
          libbenchmark-dev xvfb xauth fonts-ipafont-gothic fonts-noto-cjk python3 python3-pil clang libclang-rt-14-dev
          clang-format openbox xdotool xclip x11-utils x11-xkb-utils qt6-translations-l10n dpkg-dev file libspng-dev zlib1g-dev libgif-dev gifsicle
          libx11-dev ninja-build libimagequant-dev imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
