#!/usr/bin/env bash
# Runs a Qt program (a test) on X, in an Xvfb server of its own that ends with it.
# Usage: in-xvfb.sh PROGRAM [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tools/xvfb-session.sh"
start_xvfb
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
