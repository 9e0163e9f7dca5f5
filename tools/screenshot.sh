#!/usr/bin/env bash
# Shows the tessary window on a private Xvfb display and photographs it through a batch
# conversion with the built-in engine:
#
#   OUTPUT.png          FILE chosen (first of the batch), the options area filled in
#   OUTPUT-2.png        a moment later: the preview has moved on
#   OUTPUT-running.png  the batch under way: Start reads Cancel, the progress bar follows a file
#   OUTPUT-done.png     the batch finished: the log of every file, Open sheet and Show in folder
#
#   tools/screenshot.sh [OUTPUT.png] [FILE.gif]
#
# OUTPUT defaults to screenshot.png in the current folder; FILE defaults to the fixture
# walk.gif. The batch is FILE followed by large animations made from the fixture with
# ImageMagick (so that the conversion runs long enough to be seen); the sheets go to a scratch
# folder. The options come from a settings file written for the run, as the window would have
# kept them; with TESSARY_MORE_OPTIONS=1 the section of the less common options is open. Ctrl+R
# is typed with xdotool. The program is $TESSARY_WINDOW_EXE, or
# build/app/tessary-window of this tree (the window program that tessary starts, which takes
# several files). Installs what it needs (Xvfb, xdotool, ImageMagick) through tools/deps.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh" screenshot
output=${1:-screenshot.png}
gif=${2:-$root/tests/fixtures/app/walk.gif}
exe=${TESSARY_WINDOW_EXE:-$root/build/app/tessary-window}
base=${output%.png}
large_count=5

[ -x "$exe" ] || { echo "screenshot: no program at $exe (build the tessary-window target or set TESSARY_WINDOW_EXE)" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is not installed" >&2; exit 1; }
done
# ImageMagick 6 under its Debian name first: another "convert" may come earlier on PATH.
magick=$(command -v convert-im6.q16 || command -v magick || command -v convert) ||
  { echo "screenshot: ImageMagick is not installed" >&2; exit 1; }

# The first display number nobody uses.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done

scratch=$(mktemp -d)
xvfb_pid=
app_pid=
# Every step of the clean-up must run: "wait" on a process just killed returns 143, which
# under "set -e" would end the trap early and leave Xvfb running and the scratch folder behind.
cleanup() {
  set +e
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# An interrupted run ends through "exit", so the EXIT trap above still cleans up.
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "screenshot: $*" >&2
  [ -f "$scratch/app.log" ] && cat "$scratch/app.log" >&2
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The batch: FILE, then the fixture enlarged 12 times (768 x 576) and repeated to 60 frames.
mkdir -p "$scratch/pictures" "$scratch/sheets"
batch=("$gif")
"$magick" "$root/tests/fixtures/app/walk.gif" -coalesce -filter point -resize 1200% -duplicate 9 \
  "$scratch/pictures/large-1.gif"
batch+=("$scratch/pictures/large-1.gif")
for i in $(seq 2 "$large_count"); do
  cp "$scratch/pictures/large-1.gif" "$scratch/pictures/large-$i.gif"
  batch+=("$scratch/pictures/large-$i.gif")
done

# The options the window shows, as it keeps them between runs.
mkdir -p "$scratch/config/Tessary"
cat >"$scratch/config/Tessary/tessary.conf" <<EOF
[General]
engine=builtin
columns=6
spacing=2
margin=4
frames=
data=true
data-format=json-hash
outputFolder=$scratch/sheets/
moreOptions=${TESSARY_MORE_OPTIONS:+true}
EOF

Xvfb ":$display" -screen 0 640x1100x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 50 test -e "/tmp/.X11-unix/X$display" || { cat "$scratch/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$display"

# The program's settings and application folders go to the scratch folder, not the user's.
XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=xcb "$exe" "${batch[@]}" \
  >"$scratch/app.log" 2>&1 &
app_pid=$!
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Tessary' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
wait_for 100 find_window || fail "the window did not appear"
sleep 2
kill -0 "$app_pid" 2>/dev/null || fail "tessary ended early"

shot() { import -window "$window" "$1"; }
shot "$output"
sleep 0.3
shot "$base-2.png"

# Ctrl+R starts the batch. For the running shot the program is held still (SIGSTOP) and
# photographed again and again, running a moment in between, until the shot shows the progress
# bar between a fifth and four fifths full: the bar's highlight is the only blue in the lower
# half of the window while the built-in engine runs.
sheets_written() { [ "$(find "$scratch/sheets" -name '*.png' | wc -l)" -ge "$1" ]; }
blue_pixels_below_the_middle() {
  "$magick" "$1" -gravity south -crop 100%x50%+0+0 +repage -fx 'b - r > 0.25' \
    -format '%[fx:round(mean * w * h)]' info:
}
xdotool windowfocus --sync "$window"
xdotool key --window "$window" --clearmodifiers ctrl+r
wait_for 300 sheets_written 1 || fail "the batch did not start"
# The bar is about 400 x 10 pixels.
caught=
for _ in $(seq 200); do
  kill -STOP "$app_pid"
  shot "$scratch/running.png"
  blue=$(blue_pixels_below_the_middle "$scratch/running.png")
  kill -CONT "$app_pid"
  if [ "$blue" -ge 800 ] && [ "$blue" -le 3200 ]; then
    caught=yes
    break
  fi
  sheets_written $((large_count + 1)) && break
  sleep 0.03
done
[ -n "$caught" ] || fail "no shot caught the progress bar part-way"
mv "$scratch/running.png" "$base-running.png"
wait_for 600 sheets_written $((large_count + 1)) || fail "the batch did not finish"
sleep 1
shot "$base-done.png"
echo "screenshots: $output $base-2.png $base-running.png $base-done.png"
