#!/usr/bin/env bash
# Builds Tessary and runs its main job: the bundled example GIF becomes a PNG sprite sheet
# (with its JSON frame data) under out/, made by the built-in engine without a display. Both
# programs land in build-run/app/: tessary, and the window it starts (tessary-window).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DTESSARY_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target tessary tessary-window
mkdir -p out
./build-run/app/tessary sheet examples/walk.gif -c 4 -o out/walk.png --data --force
