#!/usr/bin/env bash
# Installs what is missing, builds both programs (the viewer and the converter it runs on
# rasters) and starts the viewer in samples/ with the sample grid open, so that the map is the
# first thing seen; the file dialog opens in samples/ too.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target elevation-viewer elevation-convert
cd samples
exec ../build/app/elevation-viewer jacksboro.txt
