#!/usr/bin/env bash
# `cmake --install` of the build into a fresh prefix: both programs, a valid desktop entry that
# names the viewer and its icon, and the icon itself.
# Usage: install-layout.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" > /dev/null
entry=$prefix/share/applications/kelmo-elevation-viewer.desktop
for file in bin/elevation-viewer bin/elevation-convert \
            share/applications/kelmo-elevation-viewer.desktop \
            share/icons/hicolor/scalable/apps/kelmo-elevation-viewer.svg; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
desktop-file-validate "$entry"
grep -qx 'Exec=elevation-viewer' "$entry" || { echo "the entry does not start the viewer" >&2; exit 1; }
grep -qx 'Icon=kelmo-elevation-viewer' "$entry" || { echo "the entry names another icon" >&2; exit 1; }
"$prefix/bin/elevation-convert" --help | grep -q '^Usage: elevation-convert'
echo "installed: both programs, the desktop entry and the icon"
