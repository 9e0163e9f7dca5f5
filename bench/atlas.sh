#!/usr/bin/env bash
# One atlas of the three benchmark GIFs (whole_process/make_inputs.py: small 64 x 64 x 8, medium
# 480 x 270 x 60, large 1280 x 720 x 120) beside three separate sheets of the same GIFs, each way
# packed (the atlas's default) and as a grid, all with --max-size 4096 and the data written:
#   atlas-packed   tessary atlas small.gif medium.gif large.gif --max-size 4096 --data
#   atlas-merged   the same with --merge-duplicates
#   sheets-packed  tessary sheet X.gif --sheet-type packed --max-size 4096 --data, once per GIF
#   atlas-grid     tessary atlas ... --sheet-type grid (a block of rows per animation)
#   sheets-grid    tessary sheet X.gif --max-size 4096 --data, once per GIF
# Rounds are interleaved (every way once per round), so a change in the machine's load hits all
# alike. Prints per way the median wall and processor time (user + system) of a round (the three
# sheets' runs added up), their ratio to the three packed sheets', the peak resident memory (the
# largest of the three sheets' runs), the sheets written, and the atlas's memory against the
# bound its packer keeps: 64 MiB and one page's pixels (the largest sheet written, 4 bytes a
# pixel). The load is printed before and after.
#
# Usage: bench/atlas.sh [TESSARY] [ROUNDS]
#   TESSARY  the program to measure (default: build-release/app/tessary, built in Release here
#            when missing); ROUNDS  rounds of runs (default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tessary=${1:-}
rounds=${2:-3}
if [ -z "$tessary" ]; then
  tessary=$root/build-release/app/tessary
  if [ ! -x "$tessary" ]; then
    cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-release" -j"$(nproc)" --target tessary >/dev/null
  fi
fi
for tool in gcc /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "atlas.sh: $tool is missing (bash tools/deps.sh bench)" >&2; exit 2; }
done
/usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "atlas.sh: Pillow is missing (bash tools/deps.sh bench)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/measure" "$here/whole_process/measure.c"
/usr/bin/python3 "$here/whole_process/make_inputs.py" "$work"
gifs=("$work/small.gif" "$work/medium.gif" "$work/large.gif")
ways=(atlas-packed atlas-merged sheets-packed atlas-grid sheets-grid)

# Runs a command in the way's own folder; appends "wall peak-KiB cpu" to the round's record.
measured() {
  local way=$1
  shift
  "$work/measure" "$work/time" "$@" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
  awk '{ print $1, $2, $3 + $4 }' "$work/time" >>"$work/$way.round"
}

# One round of a way: the round's wall and processor time added up, its largest peak.
run() {
  local way=$1 out=$work/out-$1
  rm -rf "$out" && mkdir "$out"
  : >"$work/$way.round"
  case $way in
    atlas-packed) measured "$way" "$tessary" atlas "${gifs[@]}" -o "$out/atlas.png" --max-size 4096 --data -q ;;
    atlas-merged) measured "$way" "$tessary" atlas "${gifs[@]}" -o "$out/atlas.png" --max-size 4096 --data -q --merge-duplicates ;;
    atlas-grid) measured "$way" "$tessary" atlas "${gifs[@]}" -o "$out/atlas.png" --max-size 4096 --data -q --sheet-type grid ;;
    sheets-packed | sheets-grid)
      local type=${way#sheets-}
      for gif in "${gifs[@]}"; do
        measured "$way" "$tessary" sheet "$gif" -o "$out/$(basename "$gif" .gif).png" --max-size 4096 --data -q --sheet-type "$type"
      done ;;
  esac
  awk '{ wall += $1; cpu += $3; if ($2 > peak) peak = $2 } END { print wall, peak, cpu }' "$work/$way.round" >>"$work/$way.runs"
}

echo "load before: $(uptime)"
for _ in $(seq 1 "$rounds"); do
  for way in "${ways[@]}"; do run "$way"; done
done
echo "load after:  $(uptime)"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The sheets a way wrote and the pixels of the largest, read from the PNG headers.
sheets() {
  /usr/bin/python3 - "$work/out-$1" <<'PY'
import os, struct, sys
sizes = []
for name in sorted(os.listdir(sys.argv[1])):
    if name.endswith(".png"):
        with open(os.path.join(sys.argv[1], name), "rb") as f:
            sizes.append(struct.unpack(">II", f.read(24)[16:24]))
print(len(sizes), max(w * h for w, h in sizes))
PY
}
base=$(awk '{ print $1 }' "$work/sheets-packed.runs" | median)
basecpu=$(awk '{ print $3 }' "$work/sheets-packed.runs" | median)
printf '\n%-14s %9s %9s %9s %9s %8s %7s %s\n' way "median s" "vs sheets" "cpu s" "vs sheets" "peak MB" sheets "memory bound (64 MiB + a page)"
for way in "${ways[@]}"; do
  t=$(awk '{ print $1 }' "$work/$way.runs" | median)
  cpu=$(awk '{ print $3 }' "$work/$way.runs" | median)
  peak=$(awk '{ print $2 }' "$work/$way.runs" | median)
  read -r count pixels < <(sheets "$way")
  bound=""
  if [[ $way == atlas-* ]]; then
    bound=$(awk -v p="$peak" -v px="$pixels" 'BEGIN { b = 64 * 1024 + px * 4 / 1024; printf "%.1f MB: %s", b / 1024, (p <= b ? "kept" : "EXCEEDED") }')
  fi
  awk -v w="$way" -v t="$t" -v b="$base" -v c="$cpu" -v bc="$basecpu" -v m="$peak" -v n="$count" -v bound="$bound" \
    'BEGIN { printf "%-14s %9.3f %8.2fx %9.3f %8.2fx %8.1f %7d %s\n", w, t, (b > 0 ? t / b : 0), c, (bc > 0 ? c / bc : 0), m / 1024, n, bound }'
done
