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

# click X Y: a left click at position (X, Y) of the layout.
click() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$viewer_window" $(at "$1" "$2") click 1
}

# open_grid PATH: Open, type the path into the file dialog, Return.
open_grid() {
    click 542 36
    timeout 30 xdotool search --sync --onlyvisible --name '^Open$' > /dev/null ||
        session_fail "the file dialog did not appear"
    sleep 0.5
    xdotool type --delay 2 "$1"
    xdotool key Return
}

# The viewer's peak resident memory so far, as /usr/bin/time -v reports it at exit.
viewer_peak_memory() {
    awk '/VmHWM/ {print $2, $3}' "/proc/$viewer_pid/status"
}
