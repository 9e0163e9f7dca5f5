#!/usr/bin/env bash
# Whole-process benchmark of the sheet job: `tessary sheet` (each --compression choice) beside a C
# reference (giflib + libpng at zlib level 5, Paeth, one thread; built here from
# whole_process/reference_sheet.c), Pillow (whole_process/pillow_sheet.py) and ImageMagick's
# one-run `montage -coalesce`, on three generated cartoon-like GIFs (whole_process/make_inputs.py):
#   small  64 x 64 x 8, 3 columns;  medium 480 x 270 x 60, local colour tables, 3 columns;
#   large  1280 x 720 x 120, 10 columns;
# and three photo-like ones (whole_process/make_photo_inputs.sh), where the time goes elsewhere:
#   photo-small 96 x 96 x 12, 4 columns; photo-medium 480 x 270 x 60 (an RGBA sheet), 6 columns;
#   photo-large 1280 x 720 x 120 (a palette sheet), 10 columns.
# SIZES="small large" (the environment) runs only those.
# Runs are interleaved (every tool once per size per round), so a change in the machine's load
# hits all alike. Prints per size and tool: the median wall time and processor time (user +
# system), their ratios to the C reference's (above 1: that many times faster than the
# reference), the peak resident memory and the bytes written, with the load before and after. Every sheet is checked to hold the reference's pixels.
#
# Usage: bench/whole_process.sh [TESSARY] [ROUNDS] [BASELINE]
#   TESSARY  the program to measure (default: build-release/app/tessary, built in Release here
#            when missing); ROUNDS  rounds of runs (default 5; ImageMagick runs on the large GIF
#            once, since one run takes a minute and gigabytes); BASELINE  an earlier build of
#            tessary, run in the same rounds with default and fast compression (tools "baseline"
#            and "baseline-fast"), for before-and-after figures from one run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=${2:-5}
tessary=${1:-}
baseline=${3:-}
if [ -z "$tessary" ]; then
  tessary=$root/build-release/app/tessary
  if [ ! -x "$tessary" ]; then
    cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-release" -j"$(nproc)" --target tessary >/dev/null
  fi
fi
for tool in gcc montage compare /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "whole_process.sh: $tool is missing (bash tools/deps.sh bench)" >&2; exit 2; }
done
have_pillow=1
/usr/bin/python3 -c "import PIL" 2>/dev/null || have_pillow=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/reference_sheet" "$here/whole_process/reference_sheet.c" -lgif -lpng
gcc -O2 -o "$work/measure" "$here/whole_process/measure.c"
if [ "$have_pillow" = 1 ]; then
  /usr/bin/python3 "$here/whole_process/make_inputs.py" "$work"
  bash "$here/whole_process/make_photo_inputs.sh" "$work"
else
  echo "Pillow is missing: it is needed to make the inputs (bash tools/deps.sh bench)" >&2
  exit 2
fi

# Debian's ImageMagick policy caps memory at 256 MiB and disk at 1 GiB, under which the large
# montage fails; the benchmark lets it use what it needs, as on a desktop without that policy.
mkdir "$work/magick"
sed -e 's/name="memory" value="[^"]*"/name="memory" value="8GiB"/' -e 's/name="map" value="[^"]*"/name="map" value="8GiB"/' \
  -e 's/name="disk" value="[^"]*"/name="disk" value="16GiB"/' /etc/ImageMagick-6/policy.xml >"$work/magick/policy.xml"
export MAGICK_CONFIGURE_PATH=$work/magick

read -r -a sizes <<<"${SIZES:-small medium large photo-small photo-medium photo-large}"
declare -A columns=([small]=3 [medium]=3 [large]=10 [photo-small]=4 [photo-medium]=6 [photo-large]=10)
# Runs per tool and round: a small sheet takes milliseconds, so it is run often enough for a
# steady median.
declare -A repeats=([small]=15 [medium]=3 [large]=1 [photo-small]=15 [photo-medium]=3 [photo-large]=1)
tools=(reference tessary tessary-fast tessary-best montage)
[ -n "$baseline" ] && tools+=(baseline baseline-fast)
[ "$have_pillow" = 1 ] && tools+=(pillow)

# Runs one tool on one size; appends "seconds peak-kB bytes" to its record.
run() {
  local tool=$1 size=$2 in=$work/$2.gif out=$work/$1-$2.png
  local c=${columns[$2]}
  rm -f "$out"
  local cmd
  case $tool in
    reference) cmd=("$work/reference_sheet" "$in" "$c" "$out") ;;
    tessary) cmd=("$tessary" sheet "$in" -c "$c" -o "$out" -q --force) ;;
    baseline) cmd=("$baseline" sheet "$in" -c "$c" -o "$out" -q --force) ;;
    baseline-fast) cmd=("$baseline" sheet "$in" -c "$c" -o "$out" -q --force --compression fast) ;;
    tessary-fast) cmd=("$tessary" sheet "$in" -c "$c" -o "$out" -q --force --compression fast) ;;
    tessary-best) cmd=("$tessary" sheet "$in" -c "$c" -o "$out" -q --force --compression best) ;;
    montage) cmd=(montage "$in" -coalesce -tile "${c}x" -geometry +0+0 -background none "$out") ;;
    pillow) cmd=(/usr/bin/python3 "$here/whole_process/pillow_sheet.py" "$in" "$c" "$out") ;;
  esac
  "$work/measure" "$work/time" "${cmd[@]}" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
  # seconds, peak kB, bytes, processor seconds (user + system)
  awk -v b="$(stat -c %s "$out")" '{ print $1, $2, b, $3 + $4 }' "$work/time" >>"$work/$tool-$size.runs"
}

echo "load before: $(uptime)"
for round in $(seq 1 "$rounds"); do
  for size in "${sizes[@]}"; do
    for tool in "${tools[@]}"; do
      if [ "$tool" = montage ] && [[ "$size" == *large ]] && [ "$round" -gt 1 ]; then continue; fi
      for _ in $(seq 1 "${repeats[$size]}"); do run "$tool" "$size"; done
    done
  done
done
echo "load after:  $(uptime)"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '\n%-12s %-13s %9s %10s %9s %10s %8s %10s %s\n' size tool "median s" "ref/tool" "cpu s" "ref/tool" "peak MB" bytes "pixels"
for size in "${sizes[@]}"; do
  ref=$(awk '{ print $1 }' "$work/reference-$size.runs" | median)
  refcpu=$(awk '{ print $4 }' "$work/reference-$size.runs" | median)
  for tool in "${tools[@]}"; do
    t=$(awk '{ print $1 }' "$work/$tool-$size.runs" | median)
    mem=$(awk '{ print $2 }' "$work/$tool-$size.runs" | median)
    cpu=$(awk '{ print $4 }' "$work/$tool-$size.runs" | median)
    bytes=$(tail -1 "$work/$tool-$size.runs" | awk '{ print $3 }')
    same=$(compare -metric AE "$work/reference-$size.png" "$work/$tool-$size.png" null: 2>&1 || true)
    awk -v s="$size" -v n="$tool" -v t="$t" -v r="$ref" -v c="$cpu" -v rc="$refcpu" -v m="$mem" -v b="$bytes" -v p="$same" \
      'BEGIN { printf "%-12s %-13s %9.4f %9.2fx %9.4f %9.2fx %8.1f %10d %s\n", s, n, t, (t > 0 ? r / t : 0), c,
               (c > 0 ? rc / c : 0), m / 1024, b, (p == "0" ? "same" : p " differ") }'
  done
done
