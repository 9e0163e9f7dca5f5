#!/usr/bin/env bash
# Makes examples/walk.gif, the bundled animation that the main job turns into a sprite sheet:
# 8 frames of a small figure walking on the spot, 64 x 64, transparent background, 100 ms per
# frame, looping forever. Drawn with ImageMagick 6; the output is committed, so building and
# running Tessary never needs this script.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p examples

frames=()
for i in 0 1 2 3 4 5 6 7; do
  # Legs and arms swing through a cycle of 8 steps; the body bobs on the steps in between.
  swing=$(( (i < 4 ? i : 8 - i) * 6 - 12 ))   # -12 .. 12
  bob=$(( i % 4 == 2 ? 2 : 0 ))
  hip=$(( 38 + bob ))
  shoulder=$(( 24 + bob ))
  # The far leg and arm are lighter, so the two halves of the cycle look different.
  frames+=( \( -size 64x64 xc:none -fill none -strokewidth 4
    -stroke "#8d99ae" -draw "line 32,$hip $((32 - swing)),58"
    -draw "line 32,$shoulder $((32 + swing)),$((shoulder + 14))"
    -stroke "#2b2d42" -draw "line 32,$hip $((32 + swing)),58"
    -draw "line 32,$shoulder $((32 - swing)),$((shoulder + 14))"
    -strokewidth 6 -draw "line 32,$shoulder 32,$hip"
    -strokewidth 2 -fill "#ef8354" -draw "circle 32,$((14 + bob)) 32,$((6 + bob))" \) )
done
convert -delay 10 -dispose Background "${frames[@]}" -loop 0 examples/walk.gif
echo "examples/walk.gif: $(identify examples/walk.gif | wc -l) frames"
