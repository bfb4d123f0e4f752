#!/usr/bin/env bash
# The small icons (16, 24 and 32 pixels) must look like the scalable icon drawn at their size,
# as a desktop draws it: the same colours in the same places. Both are shrunk to 4 x 4 pixels,
# where only that is left, and compared.
# Usage: icon-look.sh APP_DIR
set -euo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for size in 16 24 32; do
    rsvg-convert -w "$size" -h "$size" "$app/kelmo-elevation-viewer.svg" -o "$work/full.png"
    convert "$work/full.png" -resize '4x4!' "$work/full-4.png"
    convert "$app/icons/kelmo-elevation-viewer-$size.png" -resize '4x4!' "$work/small-4.png"
    # RMSE as a share of the full range, in parentheses in compare's answer (which exits 1
    # when the pictures differ at all).
    rmse=$( (compare -metric RMSE "$work/full-4.png" "$work/small-4.png" null: 2>&1 || true) |
        sed 's/.*(\(.*\))/\1/')
    if awk -v e="$rmse" 'BEGIN { exit !(e > 0.15) }'; then
        echo "FAIL: the $size px icon looks like another program's (RMSE $rmse of the range)" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "the icon: one look at 16, 24, 32 pixels and scalable"
