#!/usr/bin/env bash
# The real program in a real X server, toured as a person would with xdotool: each step's
# screenshot is checked pixel for pixel against what the libraries compute (screen_check).
# At scale 1 the window must also stand at its designed place.
# Usage: screen-tour.sh VIEWER SCREEN_CHECK GRID_FILE ARTIFACT_DIR [SCALE]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
viewer=$(realpath "$1") check=$(realpath "$2") grid=$(realpath "$3") artifacts=$4
export QT_SCALE_FACTOR=${5:-1}
source "$here/tools/xvfb-session.sh"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png

# The elevation slider's thumb at its top (position 0): the slider's centre line, 5 pixels down.
slice_thumb() { geometry_of TrackBarSlice | awk '{ printf "%d %d", $1 + $3 / 2, $2 + 5 }'; }

# Each step: a name (what screen_check replays) and what a person does. The controls' places
# come from the stored layout.
steps=(
    "open|open_grid $grid"
    "clear|click_on ButtonClear"
    "gray|click_on ButtonRenderGray"
    "color|click_on ButtonRenderColor"
    "sunul|click_on ButtonSunUL"
    "sunur|click_on ButtonSunUR"
    "flood|click_on ButtonFlood"
    "raze|click_on ButtonRaze"
    "band:700|click \$(slice_thumb); xdotool key --delay 25 --repeat 150 Next; click_on PaintBox1"
    "clear-during-flood|click_on ButtonFlood; sleep 2; click_on ButtonClear"
)

screen=1280x1024
[ "$QT_SCALE_FACTOR" = 1 ] || screen=2600x1800
start_xvfb "$screen"
start_viewer "$viewer" "$(dirname "$grid")"

failures=0
if [ "$QT_SCALE_FACTOR" = 1 ]; then
    place=$(xwininfo -id "$viewer_window" | awk '/Absolute upper-left X/ {x=$NF}
                                               /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    if [ "$place" = "364 267" ]; then
        echo "the window stands at (364, 267)"
    else
        echo "the window stands at ($place), not at (364, 267)" >&2
        failures=$((failures + 1))
    fi
fi

# shoot FILE: a screenshot once the window has stopped changing (a slow machine, or a build
# with sanitizers, may still be drawing when the step's settle time is over).
shoot() {
    import -window "$viewer_window" "$1"
    for _ in $(seq 40); do
        sleep 0.5
        import -window "$viewer_window" "$session_work/again.png"
        /usr/bin/compare -metric AE "$1" "$session_work/again.png" null: 2> /dev/null && return
        mv "$session_work/again.png" "$1"
    done
}

# wait_for_change BEFORE: until the window no longer shows the screenshot BEFORE (at most 30 s):
# the step's command has begun to draw.
wait_for_change() {
    for _ in $(seq 120); do
        import -window "$viewer_window" "$session_work/now.png"
        /usr/bin/compare -metric AE "$1" "$session_work/now.png" null: 2> /dev/null || return 0
        sleep 0.25
    done
}

# new_window BEFORE: a window on the screen that is not among the ids BEFORE, once there is one
# (at most 30 s).
new_window() {
    local now
    for _ in $(seq 300); do
        now=$(visible_windows | grep -vxF -e "$1" | head -n1) || true
        [ -z "$now" ] || {
            echo "$now"
            return 0
        }
        sleep 0.1
    done
    return 1
}

# open_save_dialog_from_map_menu: a right click on the map, then the menu's first item, Save
# picture. The menu is a window of its own that comes late on a loaded machine, and takes keys
# only once it has taken the keyboard: when no save dialog follows, the menu is closed and
# opened again.
open_save_dialog_from_map_menu() {
    local before menu
    for _ in 1 2 3; do
        before=$(visible_windows) || session_fail "the windows on the screen could not be listed"
        # shellcheck disable=SC2046
        xdotool mousemove --window "$viewer_window" $(at 200 200) click 3
        menu=$(new_window "$before") || continue
        xdotool key Down Return
        find_window '^Save picture$' 15 > /dev/null && return 0
        if window_visible "$menu"; then
            xdotool key Escape
            wait_hidden "$menu" || true
        fi
    done
    session_fail "no dialog named ^Save picture\$ came from the map's menu"
}

# Each step waits for what it waits for: the picture to change from the last step's, then to
# settle. A check that fails is tried again on a new screenshot a few times, for a machine so
# slow that a command still drawing looked settled.
done_steps=()
number=0
shoot "$session_work/previous.png"
for step in "${steps[@]}"; do
    IFS='|' read -r name action <<< "$step"
    number=$((number + 1))
    eval "$action"
    wait_for_change "$session_work/previous.png"
    done_steps+=("$name")
    shot="$artifacts/$(printf '%02d' "$number")-${name%%:*}"
    passed=no
    for _ in 1 2 3 4; do
        shoot "$shot.png"
        if "$check" "$grid" "$QT_SCALE_FACTOR" "$shot.png" "$shot" "${done_steps[@]}"; then
            passed=yes
            break
        fi
    done
    [ "$passed" = yes ] || failures=$((failures + 1))
    cp "$shot.png" "$session_work/previous.png"
done
# Save picture from the map's context menu, through the real save dialog: the PNG holds exactly
# the device pixels of the map on the screen.
saved=$artifacts/saved-picture.png
rm -f "$saved"
open_save_dialog_from_map_menu
type_into_dialog '^Save picture$' "$saved"
for _ in $(seq 120); do [ -s "$saved" ] && break; sleep 0.25; done
shoot "$session_work/screen.png"
/usr/bin/convert "$session_work/screen.png" -crop 492x563+0+0 +repage "$artifacts/screen-map.png"
if [ -s "$saved" ] && /usr/bin/compare -metric AE "$artifacts/screen-map.png" "$saved" \
        "$artifacts/saved-picture-diff.png" 2> /dev/null; then
    echo "the saved picture is the map on the screen"
else
    echo "the saved picture differs from the map on the screen (see $artifacts)" >&2
    failures=$((failures + 1))
fi

kill -0 "$viewer_pid" 2>/dev/null || session_fail "the viewer died during the tour"
echo "viewer peak memory: $(viewer_peak_memory)"
[ "$failures" -eq 0 ] || { echo "$failures of the tour's checks failed" >&2; exit 1; }
