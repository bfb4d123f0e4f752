#!/usr/bin/env bash
# The real program in Xvfb, reading a raster whose pixels never come (a named pipe behind a
# virtual raster): killed outright, or told to end, it leaves no converter child behind; told
# to end (SIGTERM, SIGHUP), it ends the read and exits cleanly with code 0.
# Usage: child-dies-with-viewer.sh VIEWER
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tools/xvfb-session.sh"
viewer=$(realpath "$1")

start_xvfb
mkfifo "$session_work/pixels.tif"
cat > "$session_work/hang.vrt" <<'VRT'
<VRTDataset rasterXSize="10" rasterYSize="10"><VRTRasterBand dataType="Int16" band="1">
<SimpleSource><SourceFilename relativeToVRT="1">pixels.tif</SourceFilename>
<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>
VRT

for signal in KILL TERM HUP; do
    "$viewer" "$session_work/hang.vrt" &
    pid=$!
    children=
    for _ in $(seq 100); do
        # The child reading, and any child waiting for a later raster.
        children=$(pgrep -P "$pid" -f elevation-convert | tr '\n' ' ' || true)
        [ -n "$children" ] && break
        sleep 0.1
    done
    [ -n "$children" ] || session_fail "no converter child started"
    kill -"$signal" "$pid"
    status=0
    wait "$pid" 2>/dev/null || status=$?
    if [ "$signal" != KILL ] && [ "$status" -ne 0 ]; then
        session_fail "the viewer exited with code $status on SIG$signal"
    fi
    for child in $children; do
        for _ in $(seq 50); do
            kill -0 "$child" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$child" 2>/dev/null; then
            kill -KILL "$child"
            session_fail "the converter child outlived the viewer (SIG$signal)"
        fi
    done
    echo "SIG$signal: the child ended with the viewer"
done
