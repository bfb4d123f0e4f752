#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building, running and testing the viewer need,
# asking apt only for those that are missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core
    libgtest-dev libbenchmark-dev
    xvfb xdotool imagemagick x11-utils libx11-dev
    libgdal-dev gdal-bin desktop-file-utils libseccomp-dev zip
    qt6-image-formats-plugins librsvg2-bin
    libproj-dev qt6-charts-dev qt6-svg-dev libqt6svg6-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
