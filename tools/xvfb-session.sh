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

# start_xvfb [WIDTHxHEIGHT]: the screen must hold the window at its place, (364, 267). The
# server does not reset when its last client leaves (-noreset): a viewer started while it
# resets, between two viewers of a test, could not connect.
start_xvfb() {
    exec 3> "$session_work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x1024}x24" -nolisten tcp > "$session_work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$session_work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$session_work/display")"
}

# The windows on the screen are made and destroyed while a search runs: an xdotool search lists
# the windows, then asks each one's name, and one destroyed in between (a menu closing, a
# completion list, a tooltip) ends that xdotool with an X error (BadWindow). So no search is
# trusted once: the search is made again until it answers, and a window's state is asked of that
# window alone (window_visible).

# visible_windows: the ids of the windows on the screen, in full.
visible_windows() {
    local found
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name '' 2> /dev/null) && {
            echo "$found"
            return 0
        }
        sleep 0.1
    done
    return 1
}

# find_window NAME [SECONDS]: the id of a window on the screen whose name matches NAME, once
# there is one (at most SECONDS, 30 by default).
find_window() {
    local deadline=$((SECONDS + ${2:-30})) found
    while :; do
        found=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n1) || true
        [ -z "$found" ] || {
            echo "$found"
            return 0
        }
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# window_visible ID: window ID is on the screen (mapped and viewable); false once it is hidden
# or destroyed.
window_visible() {
    xwininfo -id "$1" 2> /dev/null | grep -q 'Map State: IsViewable'
}

# wait_hidden ID [SECONDS]: until window ID has left the screen (at most SECONDS, 30 by
# default); false if it is still there.
wait_hidden() {
    local deadline=$((SECONDS + ${2:-30}))
    while window_visible "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# start_viewer VIEWER FOLDER [FILE]: starts the viewer in FOLDER (where the file dialog then
# opens), with FILE if given, and sets viewer_pid and viewer_window once the window is on the
# screen.
start_viewer() {
    (cd "$2" && exec "$1" ${3:+"$3"}) > "$session_work/viewer.log" 2>&1 &
    viewer_pid=$!
    viewer_window=$(find_window 'Kelmo - Digital Elevation Model') ||
        session_fail "the main window did not appear"
    wait_drawn "$viewer_window" || session_fail "the main window was never drawn"
}

# wait_drawn ID: until window ID shows more than one colour (at most 30 s): drawn, not only
# mapped.
wait_drawn() {
    local deadline=$((SECONDS + 30)) colours
    while :; do
        colours=$(import -window "$1" -format %k info: 2> /dev/null) || colours=0
        [ "${colours:-0}" -le 1 ] || return 0
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# wait_opened [SECONDS]: until the status line (the window's last 18 rows) shows text, at most
# SECONDS (60 by default). A raster's first picture shows while its Open still reads the
# averaged cells, and input meanwhile is not taken; the status line names the source only once
# the Open has ended.
wait_opened() {
    local deadline=$((SECONDS + ${1:-60})) rows colours
    rows=$(awk -v s="$viewer_scale" 'BEGIN { printf "%d", 18 * s }')
    while :; do
        colours=$(import -window "$viewer_window" png:- 2> /dev/null |
            convert - -gravity South -crop "100000x${rows}+0+0" +repage -format %k info: 2> /dev/null) ||
            colours=0
        [ "${colours:-0}" -le 1 ] || return 0
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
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
# pointer), types TEXT and Return, and waits until the dialog has left the screen. On a loaded
# machine (the sanitizers) the first keys can reach the dialog before it takes them: while the
# same dialog still stands long after Return, its name field is cleared and the text typed
# again, once.
type_into_dialog() {
    local dialog attempt
    dialog=$(find_window "$1") || session_fail "no dialog named $1 appeared"
    for attempt in 1 2; do
        xdotool windowfocus --sync "$dialog" 2> /dev/null || true
        # Qt takes the focus a moment after the X server gives it.
        sleep 0.3
        [ "$attempt" = 1 ] || xdotool key ctrl+a BackSpace
        xdotool type --delay 2 "$2"
        xdotool key Return
        wait_hidden "$dialog" $((attempt * 15)) && return 0
    done
    session_fail "the dialog named $1 stayed on the screen"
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
