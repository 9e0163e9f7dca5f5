#!/usr/bin/env bash
# WebP sheets against PNG sheets and cwebp: for the medium and large benchmark GIFs
# (whole_process/make_inputs.py), the sheet as PNG and as WebP at each --compression, and cwebp's
# lossless presets (-z) on the PNG sheet, which is what --compression chooses among. Prints per
# sheet the bytes, the processor time (user + system, steadier than wall time on a shared
# machine), the wall time and the peak resident memory, with the load at the time; checks that
# every WebP holds the PNG's pixels.
#
# Usage: bench/webp_sheets.sh [TESSARY] [LEVELS]
#   TESSARY  the program to measure (default: build-release/app/tessary, built here when missing)
#   LEVELS   cwebp presets to run (default "0 1 3 5 6 9")
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tessary=${1:-$root/build-release/app/tessary}
levels=${2:-0 1 3 5 6 9}
if [ ! -x "$tessary" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build-release" -j"$(nproc)" --target tessary >/dev/null
fi
for tool in cwebp dwebp /usr/bin/time /usr/bin/python3 compare; do
  command -v "$tool" >/dev/null || { echo "webp_sheets.sh: $tool is missing (bash tools/deps.sh bench)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/whole_process/make_inputs.py" "$work"
cd "$work"
# Debian's ImageMagick policy caps memory at 256 MiB, under which comparing the large sheet fails.
mkdir magick
sed -e 's/name="memory" value="[^"]*"/name="memory" value="8GiB"/' -e 's/name="map" value="[^"]*"/name="map" value="8GiB"/' \
  -e 's/name="disk" value="[^"]*"/name="disk" value="16GiB"/' \
  -e 's/name="area" value="[^"]*"/name="area" value="1GP"/' -e 's/name="width" value="[^"]*"/name="width" value="64KP"/' \
  -e 's/name="height" value="[^"]*"/name="height" value="64KP"/' /etc/ImageMagick-6/policy.xml >magick/policy.xml
export MAGICK_CONFIGURE_PATH=$work/magick

# Runs the command, printing NAME, the output's bytes, processor seconds, wall seconds and peak KiB.
measure() {
  local name=$1 output=$2
  shift 2
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -f '%U %S %e %M' -o time.txt "$@" >/dev/null
  read -r user system wall peak <time.txt
  printf '%-28s %10d bytes  cpu %6.2f s  wall %6.2f s  peak %7d KiB  load %s\n' "$name" "$(stat -c %s "$output")" \
    "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$wall" "$peak" "$load"
}

declare -A columns=([medium]=3 [large]=10)
for size in medium large; do
  c=${columns[$size]}
  measure "$size png default" "$size.png" "$tessary" sheet "$size.gif" -c "$c" -o "$size.png" --force
  for compression in fast default best; do
    measure "$size webp $compression" "$size-$compression.webp" \
      "$tessary" sheet "$size.gif" -c "$c" -o "$size-$compression.webp" --compression "$compression" --force
    # The same pixels as the PNG sheet.
    dwebp -quiet "$size-$compression.webp" -o check.png
    [ "$(compare -metric AE "$size.png" check.png null: 2>&1)" = 0 ] || echo "  $size-$compression.webp differs from $size.png"
  done
  for z in $levels; do
    measure "$size cwebp -lossless -z $z" "$size-z$z.webp" cwebp -quiet -lossless -exact -z "$z" "$size.png" -o "$size-z$z.webp"
  done
done
