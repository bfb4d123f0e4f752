#!/usr/bin/env bash
# Starts the viewer in its own Xvfb server, opens a grid file as a person would (click Open,
# type the path into the dialog, press Return) and saves a screenshot of the window.
# Usage: drive-viewer.sh VIEWER GRID_FILE SCREENSHOT.png [SETTLE_SECONDS]
set -euo pipefail

viewer=$(realpath "$1")
grid=$(realpath "$2")
screenshot=$3
settle=${4:-2}

work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# Start where the grid lies, as the README's command does, so the dialog starts there.
(cd "$(dirname "$grid")" && exec "$viewer") > "$work/viewer.log" 2>&1 &
app=$!

window=$(xdotool search --sync --onlyvisible --name 'Kelmo - Digital Elevation Model' | head -n1)
sleep 0.5
xdotool mousemove --window "$window" 542 36 click 1     # the Open button
xdotool search --sync --onlyvisible --name '^Open$' > /dev/null
sleep 0.5
xdotool type --delay 2 "$grid"
xdotool key Return
sleep "$settle"
import -window "$window" "$screenshot"
# The viewer's peak resident memory so far, as /usr/bin/time -v would report it at exit.
echo "viewer peak memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$app/status")"
kill "$app"
