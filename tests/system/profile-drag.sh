#!/usr/bin/env bash
# The real program in Xvfb: a left drag across a raster on the map opens the profile window,
# whose plot is seen in its screenshot; the pointer moved along the plot moves the marker on the
# map, and the line stays drawn over the map.
# Usage: profile-drag.sh VIEWER ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
viewer=$(realpath "$1") artifacts=$2
source "$here/tools/xvfb-session.sh"
mkdir -p "$artifacts"
failures=0
fail() { echo "FAIL: $1" >&2; failures=$((failures + 1)); }

# Hills in UTM 33N, 200 x 150 pixels of 30 m, with a void the line crosses.
awk 'BEGIN {
    print "ncols 200\nnrows 150\nxllcorner 500000\nyllcorner 4645500\ncellsize 30"
    print "NODATA_value -9999"
    for (y = 0; y < 150; y++) {
        line = ""
        for (x = 0; x < 200; x++) {
            v = (x >= 90 && x < 100 && y >= 40 && y < 110) ? -9999 : int(900 + 400 * sin(x / 17) + 3 * y)
            line = line (x ? " " : "") v
        }
        print line
    }
}' > "$session_work/hills.asc"
gdal_translate -q -a_srs EPSG:32633 "$session_work/hills.asc" "$session_work/hills.tif"

start_xvfb 1920x1500
start_viewer "$viewer" "$session_work" "$session_work/hills.tif"
wait_opened || session_fail "the raster's Open never ended"

# shoot WINDOW FILE: a screenshot once the window has stopped changing.
shoot() {
    import -window "$1" "$2"
    for _ in $(seq 20); do
        sleep 0.3
        import -window "$1" "$session_work/again.png"
        /usr/bin/compare -metric AE "$2" "$session_work/again.png" null: 2> /dev/null && return
        mv "$session_work/again.png" "$2"
    done
}
# count_colour FILE R G B: the pixels of FILE within 12 % of the colour.
count_colour() {
    convert "$1" -alpha off -fuzz 12% -fill black +opaque "rgb($2,$3,$4)" -fill white \
        -opaque "rgb($2,$3,$4)" -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}
differ() { ! /usr/bin/compare -metric AE "$1" "$2" null: 2> /dev/null; }
# map_of FILE: the map's region cut from a screenshot of the main window, saved beside it.
map_of() {
    convert "$1" -crop 492x563+0+0 +repage "${1%.png}-map.png"
    echo "${1%.png}-map.png"
}
# changed A B: the pixels that differ between two screenshots.
changed() { { /usr/bin/compare -metric AE "$1" "$2" null: 2>&1 || true; } | awk '{print int($1)}'; }

shoot "$viewer_window" "$artifacts/profile-before.png"
# The drag, in steps as a hand makes it.
xdotool mousemove --window "$viewer_window" 40 60 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$viewer_window" $((40 + step * 50)) $((60 + step * 30))
    sleep 0.05
done
shoot "$viewer_window" "$artifacts/profile-dragging.png"
xdotool mouseup 1

profile_window=$(find_window '^Elevation profile$') || session_fail "no profile window appeared"
xdotool windowmove --sync "$profile_window" 0 920 2> /dev/null || true
wait_drawn "$profile_window" || fail "the profile window was never drawn"
# The plot comes once the child has sampled the line, seconds later in a slow (sanitized)
# build: the window is watched, within a bound, until its line shows.
for _ in $(seq 40); do
    shoot "$profile_window" "$artifacts/profile-window.png"
    plot=$(count_colour "$artifacts/profile-window.png" 30 90 160)
    [ "$plot" -gt 300 ] && break
    sleep 0.5
done
echo "plot line pixels: $plot"
[ "$plot" -gt 300 ] || fail "the plot's line is not seen ($plot pixels)"
# The line drawn over the map while dragging: the map changed along it.
line=$(changed "$artifacts/profile-before.png" "$artifacts/profile-dragging.png")
echo "pixels changed by the line while dragging: $line"
[ "$line" -gt 300 ] || fail "the line is not drawn over the map while dragging"

# The pointer over the plot at two places: the marker on the map moves with it.
geometry=$(xdotool getwindowgeometry "$profile_window" | awk '/Geometry/ {print $2}')
width=${geometry%x*}
shoot "$viewer_window" "$artifacts/profile-unmarked.png"
for share in 30 70; do
    xdotool mousemove --window "$profile_window" $((width * share / 100)) 150
    sleep 0.3
    xdotool mousemove --window "$profile_window" $((width * share / 100 + 2)) 152
    shoot "$viewer_window" "$artifacts/profile-marked-$share.png"
    marker=$(changed "$(map_of "$artifacts/profile-unmarked.png")" \
        "$(map_of "$artifacts/profile-marked-$share.png")")
    echo "pixels changed by the marker at $share % of the plot: $marker"
    [ "$marker" -gt 20 ] || fail "no marker on the map at $share % of the plot"
done
differ "$artifacts/profile-marked-30-map.png" "$artifacts/profile-marked-70-map.png" ||
    fail "the marker did not follow the pointer"
shoot "$profile_window" "$artifacts/profile-window-pointed.png"

kill "$viewer_pid" 2> /dev/null || true
wait "$viewer_pid" 2> /dev/null || true
[ "$failures" -eq 0 ] || exit 1
echo "the profile opened from a drag, its plot seen, its marker following the pointer"
