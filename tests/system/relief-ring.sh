#!/usr/bin/env bash
# The real program on a real X server: a raster's relief, with the colour picture under it,
# shades the map's outermost ring too, from the raster beyond the view. Every pixel of the ring
# is then a gray, and they are not all one gray.
# Usage: relief-ring.sh VIEWER ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
viewer=$(realpath "$1") artifacts=$2
mkdir -p "$artifacts"
source "$here/tools/xvfb-session.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb

# A 700 x 800 raster of hills in 30 m UTM cells, larger than the map: zoomed in, the view has
# raster on every side.
folder="$session_work/raster"
mkdir -p "$folder"
awk 'BEGIN {
    w = 700; h = 800
    printf "ncols %d\nnrows %d\nxllcorner 500000\nyllcorner %d\ncellsize 30\nNODATA_value -9999\n", w, h, 4650000 - 30 * h
    for (y = 0; y < h; ++y) {
        line = ""
        for (x = 0; x < w; ++x) {
            line = line sprintf("%d ", 600 + 250 * sin(x * 0.05) * cos(y * 0.043) + 0.9 * x - 0.4 * y)
        }
        print line
    }
}' > "$folder/hills.asc"
gdal_translate -q -ot Int32 -a_srs EPSG:32633 "$folder/hills.asc" "$folder/hills.tif"

# shoot FILE: a screenshot once the window has stopped changing.
shoot() {
    import -window "$viewer_window" "$1"
    for _ in $(seq 40); do
        sleep 0.5
        import -window "$viewer_window" "$session_work/again.png"
        compare -metric AE "$1" "$session_work/again.png" null: 2> /dev/null && return
        mv "$session_work/again.png" "$1"
    done
}

# ring_stats PNG: the map's outermost ring of pixels, those of them not gray, and how many
# distinct reds they show.
ring_stats() {
    convert "$1" -crop 492x563+0+0 +repage txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && ($1 == 0 || $2 == 0 || $1 == 491 || $2 == 562) {
            ring++; if (!($3 == $4 && $4 == $5)) bad++; seen[$3] = 1
        } END { n = 0; for (g in seen) n++; print ring, bad + 0, n }'
}

start_viewer "$viewer" "$folder" "$folder/hills.tif"
wait_opened || session_fail "the raster's Open never ended"
xdotool mousemove --window "$viewer_window" 246 281 click 4
shoot "$artifacts/colour.png"
button_sun_ul=(542 364)  # the Sun UL button's centre in the stored layout
xdotool mousemove --window "$viewer_window" "${button_sun_ul[@]}" click 1

# The relief waits for the ring's cells from the child, which a slow (sanitized) build takes
# seconds to read, and the screen holds the colour picture meanwhile: "stopped changing" is no
# sign of done here. So the screen is watched, within a bound, until its ring is gray and shaded.
shot="$artifacts/relief.png"
for _ in $(seq 60); do
    import -window "$viewer_window" "$shot"
    read -r ring not_gray grays < <(ring_stats "$shot")
    [ "$not_gray" -eq 0 ] && [ "$grays" -gt 20 ] && break
    sleep 0.5
done
kill "$viewer_pid"
echo "ring: $ring pixels, $not_gray not gray, $grays grays"
[ "$ring" -eq 2106 ] && [ "$not_gray" -eq 0 ] && [ "$grays" -gt 20 ]
