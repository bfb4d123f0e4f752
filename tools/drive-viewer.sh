#!/usr/bin/env bash
# Starts the viewer in its own Xvfb server, opens a grid file as a person would (click Open,
# type the path into the dialog, press Return) and saves a screenshot of the window.
# Usage: drive-viewer.sh VIEWER GRID_FILE SCREENSHOT.png [SETTLE_SECONDS]
set -euo pipefail
source "$(dirname "$0")/xvfb-session.sh"

viewer=$(realpath "$1")
grid=$(realpath "$2")
screenshot=$3
settle=${4:-2}

start_xvfb
start_viewer "$viewer" "$(dirname "$grid")"
open_grid "$grid"
sleep "$settle"
import -window "$viewer_window" "$screenshot"
echo "viewer peak memory: $(viewer_peak_memory)"
