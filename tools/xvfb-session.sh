# Sourced by the scripts that drive the real viewer in its own Xvfb server. Every wait is
# bounded, so a viewer that dies shows as a failure with its log, not as a hang.

session_work=$(mktemp -d)
viewer_pid=
xvfb_pid=

session_cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$session_work"
}
trap session_cleanup EXIT

session_fail() {
    echo "$1; the viewer said:" >&2
    cat "$session_work/viewer.log" >&2 2>/dev/null || true
    exit 1
}

# start_xvfb [WIDTHxHEIGHT]: the screen must hold the window at its place, (364, 267).
start_xvfb() {
    exec 3> "$session_work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp > "$session_work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$session_work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$session_work/display")"
}

# start_viewer VIEWER FOLDER: starts the viewer in FOLDER (where the file dialog then opens)
# and sets viewer_pid and viewer_window.
start_viewer() {
    (cd "$2" && exec "$1") > "$session_work/viewer.log" 2>&1 &
    viewer_pid=$!
    viewer_window=$(timeout 30 xdotool search --sync --onlyvisible \
        --name 'Kelmo - Digital Elevation Model' | head -n1) ||
        session_fail "the main window did not appear"
    sleep 0.5
}

# The screen scale the viewer runs at (QT_SCALE_FACTOR); the controls' places scale with it.
viewer_scale=${QT_SCALE_FACTOR:-1}

# at X Y: client position (X, Y) of the layout, in device pixels at the viewer's scale.
at() {
    awk -v x="$1" -v y="$2" -v s="$viewer_scale" 'BEGIN { printf "%d %d", x * s, y * s }'
}

# The stored layout, where the controls' places are read from.
layout_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/window/Unit1.ui

# geometry_of NAME: "LEFT TOP WIDTH HEIGHT" of control NAME in the stored layout.
geometry_of() {
    awk -v name="name=\"$1\"" '
        index($0, name) { found = 1 }
        found && /<rect>/ {
            gsub(/<[^>]*>/, " "); print $1, $2, $3, $4; exit
        }' "$layout_file"
}

# centre_of NAME: the centre of control NAME, in layout positions.
centre_of() {
    geometry_of "$1" | awk '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }'
}

# click X Y: a left click at position (X, Y) of the layout.
click() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$viewer_window" $(at "$1" "$2") click 1
}

# click_on NAME: a left click at the centre of control NAME.
click_on() {
    # shellcheck disable=SC2046
    click $(centre_of "$1")
}

# type_into_dialog TITLE TEXT: once a dialog whose name matches TITLE is on the screen, gives
# it the keyboard (without a window manager the keys would go to the window under the
# pointer), types TEXT and Return. On a loaded machine (the sanitizers) the first keys can
# reach the dialog before it takes them: while the same dialog still stands after a while, its
# name field is cleared and the text typed again, once.
type_into_dialog() {
    local dialog attempt
    dialog=$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n1) ||
        session_fail "no dialog named $1 appeared"
    for attempt in 1 2; do
        xdotool windowfocus --sync "$dialog" 2> /dev/null || true
        sleep 0.3
        [ "$attempt" = 1 ] || xdotool key ctrl+a BackSpace
        xdotool type --delay 2 "$2"
        xdotool key Return
        for _ in $(seq 60); do
            xdotool getwindowname "$dialog" > /dev/null 2>&1 &&
                xdotool search --onlyvisible --name "$1" 2> /dev/null | grep -qx "$dialog" ||
                return 0
            sleep 0.25
        done
    done
}

# open_grid PATH: Open, type the path into the file dialog, Return.
open_grid() {
    click_on ButtonOpenFile
    type_into_dialog '^Open$' "$1"
}

# The viewer's peak resident memory so far, as /usr/bin/time -v reports it at exit.
viewer_peak_memory() {
    awk '/VmHWM/ {print $2, $3}' "/proc/$viewer_pid/status"
}
