#!/usr/bin/env bash
# Draws the PNG icon set (app/resources/icons/tessary-N.png, 16 to 256 pixels) from the SVG icon
# with headless Chromium. The PNGs are kept in the tree so that the window and the desktop show
# the icon without Qt's SVG plugin; run this again after changing tessary.svg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
chromium=${CHROMIUM:-chromium}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for size in 16 24 32 48 64 128 256; do
  printf '<!DOCTYPE html><html><body style="margin:0;background:transparent"><img src="file://%s" width="%d" height="%d" style="display:block"></body></html>\n' \
    "$root/app/resources/tessary.svg" "$size" "$size" >"$scratch/page.html"
  "$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
    --default-background-color=00000000 --window-size="$size,$size" \
    --screenshot="$root/app/resources/icons/tessary-$size.png" "file://$scratch/page.html" >/dev/null 2>&1
done
