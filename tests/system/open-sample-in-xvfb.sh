#!/usr/bin/env bash
# The real program in a real X server, driven with xdotool: open the sample through the file
# dialog, then compare the map on the screenshot pixel for pixel with the libraries' rendering.
# Usage: open-sample-in-xvfb.sh VIEWER REFERENCE_RENDERER GRID_FILE ARTIFACT_DIR
set -euo pipefail
viewer=$1 reference=$2 grid=$3 artifacts=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$artifacts"

"$reference" "$grid" "$artifacts/expected-map.ppm"
bash "$here/tools/drive-viewer.sh" "$viewer" "$grid" "$artifacts/screenshot.png"
convert=/usr/bin/convert
compare=/usr/bin/compare
"$convert" "$artifacts/screenshot.png" -crop 492x563+0+0 +repage "$artifacts/actual-map.png"
if differing=$("$compare" -metric AE "$artifacts/actual-map.png" "$artifacts/expected-map.ppm" \
        "$artifacts/diff-map.png" 2>&1); then
    echo "map on screen matches the rendering: 0 pixels differ"
else
    echo "map on screen differs from the rendering in $differing pixels;" \
         "see $artifacts/actual-map.png and $artifacts/diff-map.png" >&2
    exit 1
fi
