#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Lumenfold needs.
# Runs apt-get update once, and only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache make git
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libcurl4-gnutls-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libusb-1.0-0-dev rapidjson-dev nlohmann-json3-dev libeigen3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonttools fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  fonts-noto-cjk-extra fonts-crosextra-carlito fonts-nanum fonts-thai-tlwg
  xvfb xauth x11-apps imagemagick
  clang libclang-rt-14-dev linux-perf
)

# One query for every package: what is installed is listed, the rest is missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  if ! grep -qxF "$p" <<< "$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
