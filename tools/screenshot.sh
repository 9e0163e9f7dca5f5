#!/usr/bin/env bash
# Shows the tessary window on a private Xvfb display with an animated GIF chosen, and writes
# two PNG screenshots a moment apart (the preview must have moved between them).
#
#   tools/screenshot.sh [OUTPUT.png] [FILE.gif]
#
# OUTPUT defaults to screenshot.png in the current folder (the second shot gets "-2" before
# the extension); FILE defaults to the fixture walk.gif. The program is $TESSARY_EXE, or
# build/app/tessary of this tree. Installs what it needs (Xvfb, ImageMagick's "import") through
# tools/deps.sh when missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh" screenshot
output=${1:-screenshot.png}
gif=${2:-$root/tests/fixtures/app/walk.gif}
exe=${TESSARY_EXE:-$root/build/app/tessary}
second=${output%.png}-2.png

[ -x "$exe" ] || { echo "screenshot: no program at $exe (build the tessary and tessary-window targets or set TESSARY_EXE)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "screenshot: Xvfb is not installed" >&2; exit 1; }
command -v import >/dev/null || { echo "screenshot: ImageMagick's import is not installed" >&2; exit 1; }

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

Xvfb ":$display" -screen 0 480x600x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }

# The program's application folders go to the scratch folder, not to the user's data folder.
DISPLAY=":$display" XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=xcb "$exe" "$gif" \
  >"$scratch/app.log" 2>&1 &
app_pid=$!
sleep 3
kill -0 "$app_pid" 2>/dev/null || { echo "screenshot: tessary ended early" >&2; cat "$scratch/app.log" >&2; exit 1; }

DISPLAY=":$display" import -window root "$output"
sleep 0.3
DISPLAY=":$display" import -window root "$second"
echo "screenshots: $output $second"
