#!/usr/bin/env bash
# Installs what is missing, builds both programs (the viewer and the converter it runs on
# rasters) and starts the viewer in samples/, so that the file dialog offers the sample grid
# first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target elevation-viewer elevation-convert
cd samples
exec ../build/app/elevation-viewer
