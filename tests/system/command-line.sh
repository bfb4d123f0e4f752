#!/usr/bin/env bash
# The viewer's command line on the real program, as a table: what each call prints, its exit
# code, and whether a window comes. FILE given: the map on the screen is the sample's, pixel for
# pixel; FILE missing: the message box, and the main window stays.
# Usage: command-line.sh VIEWER SCREEN_CHECK GRID_FILE ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
viewer=$(realpath "$1") check=$(realpath "$2") grid=$(realpath "$3") artifacts=$4
mkdir -p "$artifacts"
failures=0
fail() { echo "FAIL: $1" >&2; failures=$((failures + 1)); }

# matches PATTERN FILE: a line of FILE matches; the pattern ^$ wants FILE empty.
matches() {
    if [ "$1" = '^$' ]; then [ ! -s "$2" ]; else grep -Eq "$1" "$2"; fi
}

# expect NAME EXIT STDOUT_PATTERN STDERR_PATTERN -- ARGUMENTS... (run without a display)
expect() {
    local name=$1 code=$2 out=$3 err=$4
    shift 5
    local got=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$viewer" "$@" \
        > "$artifacts/$name.out" 2> "$artifacts/$name.err" || got=$?
    [ "$got" = "$code" ] || fail "$name: exit $got, not $code"
    matches "$out" "$artifacts/$name.out" || fail "$name: standard output: $(cat "$artifacts/$name.out")"
    matches "$err" "$artifacts/$name.err" || fail "$name: standard error: $(cat "$artifacts/$name.err")"
    [ "$(wc -l < "$artifacts/$name.err")" -le 1 ] || fail "$name: more than one line on standard error"
}
expect help 0 '^Usage: elevation-viewer \[options\] \[FILE\]$' '^$' -- --help
expect version 0 '^elevation-viewer [0-9]+\.[0-9]+' '^$' -- --version
expect unknown-option 2 '^$' "^elevation-viewer: Unknown option 'frobnicate'\.$" -- --frobnicate
expect two-files 2 '^$' '^elevation-viewer: one FILE at most$' -- a.txt b.txt
expect no-display 1 '^$' '^elevation-viewer: cannot connect to the display ""$' -- "$grid"

source "$here/tools/xvfb-session.sh"
start_xvfb

# As the only client of a fresh server (a kiosk, a bare xinit session): the server resets when
# its last client leaves, so a display check that let go before Qt connected would leave Qt to
# connect during the reset, and the viewer would abort (about one start in four). The server's
# audit log shows whether it was ever left without a client before the viewer ended.
exec 4> "$session_work/alone-display"
Xvfb -displayfd 4 -audit 4 -screen 0 1280x1024x24 -nolisten tcp > "$session_work/alone.log" 2>&1 &
alone_xvfb=$!
for _ in $(seq 100); do [ -s "$session_work/alone-display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n1 "$session_work/alone-display")" "$viewer" > "$session_work/viewer.log" 2>&1 &
viewer_pid=$!
sleep 2
kill -0 "$viewer_pid" 2>/dev/null || fail "the only client of a fresh server: the viewer ended"
kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null || true
sleep 0.3
kill "$alone_xvfb"; wait "$alone_xvfb" 2>/dev/null || true
awk '/ connected from / { clients++ } / disconnected/ { clients--; if (clients == 0) emptied++ }
     END { exit emptied != 1 }' "$session_work/alone.log" ||
    fail "the only client of a fresh server: the server was left without a client at start-up"

# file_given NAME FOLDER FILE: the viewer started in FOLDER with FILE shows the sample's map.
file_given() {
    (cd "$2" && exec "$viewer" "$3") > "$session_work/viewer.log" 2>&1 &
    viewer_pid=$!
    viewer_window=$(find_window 'Kelmo - Digital Elevation Model') ||
        session_fail "no window for $1"
    local shot=$artifacts/$1
    for _ in $(seq 40); do
        sleep 0.5
        import -window "$viewer_window" "$shot.png"
        "$check" "$grid" 1 "$shot.png" "$shot" open > /dev/null 2>&1 && break
    done
    "$check" "$grid" 1 "$shot.png" "$shot" open || fail "$1: the map is not the sample's"
    kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null || true
}
# FILE given, by a name relative to the current folder.
file_given file-given "$(dirname "$grid")" "$(basename "$grid")"
# A name that is not UTF-8 (Latin-1 "café"): every byte reaches the file system.
latin1=$session_work/$'caf\xe9.txt'
cp "$grid" "$latin1"
file_given latin1-name "$session_work" "$(basename "$latin1")"

# FILE missing: the message names it, and the window stays once the box is closed.
"$viewer" "$session_work/missing.txt" > "$session_work/viewer.log" 2>&1 &
viewer_pid=$!
box=$(find_window '^Open$') || session_fail "FILE missing: no message box"
xdotool windowfocus --sync "$box" 2> /dev/null || true
sleep 0.3  # Qt takes the focus a moment after the X server gives it
xdotool key Return
wait_hidden "$box" || fail "FILE missing: the message box stayed"
kill -0 "$viewer_pid" 2>/dev/null || fail "FILE missing: the viewer ended"
find_window 'Kelmo - Digital Elevation Model' 5 > /dev/null ||
    fail "FILE missing: the main window is gone"

[ "$failures" -eq 0 ] || { echo "$failures of the command line's checks failed" >&2; exit 1; }
echo "the command line: every row as expected"
