#!/usr/bin/env bash
# Writes photo-like benchmark GIFs into FOLDER, made from ImageMagick's built-in images (plasma,
# granite, rose): content where colours change at nearly every pixel, unlike the cartoon frames
# of make_inputs.py, so the time goes to other places (colour tables, LZW, deflate).
#   photo-small   96 x 96 x 12, the rose turning, a colour table per frame;
#   photo-medium  480 x 270 x 60, a plasma scene panning, each frame quantized on its own (local
#                 tables, thousands of colours in all: an RGBA sheet);
#   photo-large   1280 x 720 x 120, the same scene panning, every frame mapped onto one palette
#                 of 255 colours (a palette sheet).
# Usage: make_photo_inputs.sh FOLDER
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A scene larger than the frames: plasma under granite's texture, the rose in the middle.
convert -seed 7 -size 1600x900 plasma:fractal -blur 0x1 \( granite: -resize 1600x900! \) \
  -compose softlight -composite \( rose: -resize 300% \) -gravity center -compose over -composite \
  "$work/scene.png"

# Frames panning over the scene: Count frames of Width x Height, the view moving Step pixels.
pan() {
  local width=$1 height=$2 count=$3 scale=$4
  convert "$work/scene.png" -resize "$scale%" "$work/scaled.png"
  local args=()
  for ((i = 0; i < count; i++)); do
    args+=(\( "$work/scaled.png" -crop "${width}x${height}+$((i * 2))+$((i))" +repage \))
  done
  convert "${args[@]}" "$work/frames.miff"
}

convert rose: -resize 96x96! "$work/rose.png"
args=()
for ((i = 0; i < 12; i++)); do args+=(\( "$work/rose.png" -distort SRT "$((i * 30))" \)); done
convert -delay 8 "${args[@]}" -loop 0 "$out/photo-small.gif"

pan 480 270 60 40
convert -delay 8 "$work/frames.miff" -loop 0 "$out/photo-medium.gif"

pan 1280 720 120 90
convert "$work/frames.miff[0]" +dither -colors 255 -unique-colors "$work/palette.gif"
convert -delay 8 "$work/frames.miff" +dither -remap "$work/palette.gif" -loop 0 "$out/photo-large.gif"
