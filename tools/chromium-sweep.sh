#!/usr/bin/env bash
# The longer seeded run of the differential test against Chromium, for figures: COUNT generated
# GIFs and APNGs (default 2000) composed by tessary and decoded by headless Chromium, agreement and
# departures counted by class of file. Files that differ outside the documented departures are
# copied to FOLDER when one is given.
# Usage: tools/chromium-sweep.sh [SEED] [COUNT] [FOLDER]   (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${1:-1} count=${2:-2000} keep=${3:-}
bash tools/deps.sh test
tessary=$(find "${TESSARY_BUILD:-build}" -type f -name tessary -perm -u+x | head -n1)
[ -n "$tessary" ] || { echo "no tessary under ${TESSARY_BUILD:-build}/: build first" >&2; exit 2; }
modules=$(realpath -m "${TESSARY_BUILD:-build}/tests/engines")
mkdir -p "$modules"
if ! cmp -s tests/engines/package-lock.json "$modules/package-lock.json" || [ ! -d "$modules/node_modules" ]; then
  cp tests/engines/package.json tests/engines/package-lock.json "$modules/"
  (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
[ -z "$keep" ] || mkdir -p "$keep"
TESSARY=$(realpath "$tessary") CHROMIUM=$(command -v chromium) ENGINE_MODULES=$modules/node_modules \
  exec node tests/engines/chromium-sweep.cjs "$seed" "$count" ${keep:+"$(realpath "$keep")"}
