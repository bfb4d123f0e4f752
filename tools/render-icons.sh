#!/usr/bin/env bash
# Renders the small form of the icon (app/kelmo-elevation-viewer-small.svg) into the PNGs that
# are installed for 16, 24 and 32 pixels, where the full icon's detail turns into a blur.
set -euo pipefail
cd "$(dirname "$0")/../app"
for size in 16 24 32; do
    /usr/bin/convert -background none -density 300 kelmo-elevation-viewer-small.svg \
        -resize "${size}x${size}" "icons/kelmo-elevation-viewer-$size.png"
done
