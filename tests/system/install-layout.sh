#!/usr/bin/env bash
# `cmake --install` of the build into a fresh prefix: both programs, a desktop entry that
# validates without a word and opens elevation rasters, the raster types it names, and the
# icon in its full and small forms.
# Usage: install-layout.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$1" >&2; exit 1; }
cmake --install "$1" --prefix "$prefix" > /dev/null
entry=$prefix/share/applications/kelmo-elevation-viewer.desktop
for file in bin/elevation-viewer bin/elevation-convert \
            share/applications/kelmo-elevation-viewer.desktop \
            share/mime/packages/kelmo-elevation-rasters.xml \
            share/icons/hicolor/scalable/apps/kelmo-elevation-viewer.svg \
            share/icons/hicolor/16x16/apps/kelmo-elevation-viewer.png \
            share/icons/hicolor/24x24/apps/kelmo-elevation-viewer.png \
            share/icons/hicolor/32x32/apps/kelmo-elevation-viewer.png; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
said=$(desktop-file-validate "$entry" 2>&1) || fail "the entry does not validate: $said"
[ -z "$said" ] || fail "desktop-file-validate says: $said"
grep -qx 'Exec=elevation-viewer %f' "$entry" || fail "the entry does not hand the viewer a file"
grep -qx 'Icon=kelmo-elevation-viewer' "$entry" || fail "the entry names another icon"
mime=$(sed -n 's/^MimeType=//p' "$entry")
for type in image/tiff application/x-srtm-hgt application/x-esri-ascii-grid; do
    [[ ";$mime" == *";$type;"* ]] || fail "the entry does not name $type"
done
[[ ";$mime" != *";text/plain;"* ]] || fail "the entry would take every text file"
for type in application/x-srtm-hgt application/x-esri-ascii-grid application/x-gdal-vrt; do
    grep -q "type=\"$type\"" "$prefix/share/mime/packages/kelmo-elevation-rasters.xml" ||
        fail "$type is named but not described"
done
"$prefix/bin/elevation-convert" --help | grep -q '^Usage: elevation-convert'
[ "$("$prefix/bin/elevation-convert" --version)" = "$("$prefix/bin/elevation-viewer" --version |
    sed 's/viewer/convert/')" ] || fail "the programs' versions differ"
echo "installed: both programs, the desktop entry, the raster types and the icons"
