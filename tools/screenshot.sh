#!/usr/bin/env bash
# Remakes docs/screenshot.png from the real program under Xvfb, with the sample opened.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target elevation-viewer
bash tools/drive-viewer.sh build/app/elevation-viewer samples/jacksboro.txt docs/screenshot.png
echo "wrote docs/screenshot.png"
