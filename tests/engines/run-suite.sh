#!/usr/bin/env bash
# Runs one engine test (phaser, pixi, pixi8, godot, css, chromium or webp) for CTest: installs the
# npm packages of the lockfile into the build folder first (once, shared by the tests, whichever
# starts first), and skips with the reason (exit 77) when Node.js, npm, Chromium or the packages
# are not to be had.
# Usage: run-suite.sh SUITE TESSARY BUILD_FOLDER
set -uo pipefail
suite=$1 tessary=$2 folder=$3
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }

command -v node >/dev/null || skip "Node.js is not installed (tools/deps.sh installs it)"
command -v npm >/dev/null || skip "npm is not installed (tools/deps.sh installs it)"
chromium=$(command -v chromium || true)
case $suite in css | chromium | webp) [ -n "$chromium" ] || skip "Chromium is not installed (tools/deps.sh installs it)" ;; esac

mkdir -p "$folder"
(
  flock 9
  if ! cmp -s "$here/package-lock.json" "$folder/package-lock.json" || [ ! -d "$folder/node_modules" ]; then
    cp "$here/package.json" "$here/package-lock.json" "$folder/"
    # A browser of its own is never downloaded: the tests drive Debian's Chromium.
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || exit 1
  fi
) 9>"$folder/.install-lock" || { rm -f "$folder/package-lock.json"; skip "the npm packages of tests/engines could not be installed"; }

export TESSARY=$tessary ENGINE_MODULES=$folder/node_modules NODE_PATH=$folder/node_modules CHROMIUM=$chromium
exec node "$here/$suite.test.cjs"
