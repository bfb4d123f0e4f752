#!/usr/bin/env bash
# Renders the small form of the icon (app/kelmo-elevation-viewer-small.svg) into the PNGs that
# are installed for 16, 24 and 32 pixels, where the full icon's detail turns into a blur. Drawn
# with librsvg, as desktops draw the scalable icon, gradients and all.
set -euo pipefail
cd "$(dirname "$0")/../app"
for size in 16 24 32; do
    rsvg-convert -w "$size" -h "$size" kelmo-elevation-viewer-small.svg \
        -o "icons/kelmo-elevation-viewer-$size.png"
done
