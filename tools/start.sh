#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it in samples/, so that the file
# dialog offers the sample grid first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target elevation-viewer
cd samples
exec ../build/app/elevation-viewer
