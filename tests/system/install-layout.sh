#!/usr/bin/env bash
# `cmake --install` of the build into a fresh prefix: both programs, a desktop entry that
# validates without a word and opens elevation rasters, the raster types it names (valid for
# the MIME database, an ESRI ASCII grid found by its header in any of its usual spellings), the
# databases brought up to date, no type's default taken, and the icon in its full and small
# forms.
# Usage: install-layout.sh BUILD_DIR MIME_TYPE_OF
set -euo pipefail
prefix=$(mktemp -d) work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
mime_type_of=$2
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
types=$prefix/share/mime/packages/kelmo-elevation-rasters.xml
mkdir -p "$work/mime/packages"
cp "$types" "$work/mime/packages/"
said=$(update-mime-database -V "$work/mime" 2>&1 | grep -Ei 'error|warning' || true)
[ -z "$said" ] || fail "update-mime-database says: $said"
[ -s "$prefix/share/mime/mime.cache" ] || fail "the install did not update the MIME database"
grep -q 'application/x-srtm-hgt=.*kelmo-elevation-viewer.desktop' \
    "$prefix/share/applications/mimeinfo.cache" ||
    fail "the install did not update the desktop database"
[ ! -e "$prefix/share/applications/mimeapps.list" ] || fail "the install chose default programs"
! grep -q '^InitialPreference' "$entry" || fail "the entry asks to be a default"
# A name that says nothing: the header alone must tell.
header=0
for first in 'ncols 4' 'nCols 4' 'NCOLS 4' 'NCols 4' '   ncols 4' $'\tnCols 4' $'\n\nncols 4'; do
    header=$((header + 1))
    printf '%s\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 30\n1 2 3 4\n' "$first" \
        > "$work/grid-$header"
    type=$(XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$prefix/share:/usr/share" \
        QT_QPA_PLATFORM=offscreen "$mime_type_of" "$work/grid-$header")
    [ "$type" = application/x-esri-ascii-grid ] ||
        fail "an ASCII grid whose header starts '$first' is taken for $type"
done
"$prefix/bin/elevation-convert" --help | grep -q '^Usage: elevation-convert'
[ "$("$prefix/bin/elevation-convert" --version)" = "$("$prefix/bin/elevation-viewer" --version |
    sed 's/viewer/convert/')" ] || fail "the programs' versions differ"
echo "installed: both programs, the desktop entry, the raster types and their databases, the icons"
