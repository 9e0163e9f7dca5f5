#!/usr/bin/env bash
# WebP in: a grid sheet of a 1280 x 720 x 120-frame animated WebP (the large benchmark GIF turned
# into WebP by gif2webp, once lossless and once lossy), made by tessary and by a C reference that
# composes the frames with libwebp's own animation decoder and writes the sheet with libpng at
# zlib level 5 (whole_process/reference_webp_sheet.c). Interleaved rounds; prints per input and
# tool the median wall and processor time (user + system), the reference's processor time over
# the tool's, the peak resident memory and the bytes written, with the load before and after.
#
# Usage: bench/webp_input.sh [TESSARY] [ROUNDS]   (defaults: build-release/app/tessary, 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tessary=${1:-$root/build-release/app/tessary}
rounds=${2:-3}
if [ ! -x "$tessary" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build-release" -j"$(nproc)" --target tessary >/dev/null
fi
for tool in gcc gif2webp /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "webp_input.sh: $tool is missing (bash tools/deps.sh bench)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/reference" "$here/whole_process/reference_webp_sheet.c" -lwebpdemux -lwebp -lpng
/usr/bin/python3 "$here/whole_process/make_inputs.py" "$work" >/dev/null
gif2webp -quiet -m 2 "$work/large.gif" -o "$work/lossless.webp"
gif2webp -quiet -lossy -q 75 -m 2 "$work/large.gif" -o "$work/lossy.webp"

echo "load before: $(uptime)"
for round in $(seq "$rounds"); do
  for input in lossless lossy; do
    /usr/bin/time -f "%e %U %S %M" -a -o "$work/reference-$input.times" \
      "$work/reference" "$work/$input.webp" 10 "$work/reference-$input.png"
    /usr/bin/time -f "%e %U %S %M" -a -o "$work/tessary-$input.times" \
      "$tessary" sheet "$work/$input.webp" -c 10 -o "$work/tessary-$input.png" -q --force
  done
done
echo "load after:  $(uptime)"
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
printf '\n%-9s %-10s %9s %9s %9s %8s %10s\n' input tool "median s" "cpu s" "ref/tool" "peak MB" bytes
for input in lossless lossy; do
  ref_cpu=$(awk '{print $2 + $3}' "$work/reference-$input.times" | median)
  for tool in reference tessary; do
    times=$work/$tool-$input.times
    cpu=$(awk '{print $2 + $3}' "$times" | median)
    printf '%-9s %-10s %9.3f %9.3f %8.2fx %8.1f %10d\n' "$input" "$tool" "$(awk '{print $1}' "$times" | median)" \
      "$cpu" "$(awk -v a="$ref_cpu" -v b="$cpu" 'BEGIN {print a / b}')" "$(awk '{print $4 / 1024}' "$times" | median)" \
      "$(stat -c %s "$work/$tool-$input.png")"
  done
done
