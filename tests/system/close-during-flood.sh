#!/usr/bin/env bash
# The real program in Xvfb: open the sample, start Flood, close the window while it sweeps.
# The sweep runs to its end and the program then exits with code 0.
# Usage: close-during-flood.sh VIEWER CLOSE_WINDOW GRID_FILE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tools/xvfb-session.sh"
viewer=$(realpath "$1") close_window=$(realpath "$2") grid=$(realpath "$3")

start_xvfb
start_viewer "$viewer" "$(dirname "$grid")"
open_grid "$grid"
sleep 1
click 542 332    # Flood
sleep 0.05
"$close_window" "$viewer_window"
for _ in $(seq 300); do
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$viewer_pid" 2>/dev/null && session_fail "the viewer did not exit after the sweep"
status=0
wait "$viewer_pid" || status=$?
viewer_pid=
[ "$status" -eq 0 ] || session_fail "the viewer exited with code $status"
echo "closed during Flood: the viewer exited with code 0"
