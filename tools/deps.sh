#!/usr/bin/env bash
# Installs the Debian packages Tessary needs that are missing; silent when all are there.
# Usage: tools/deps.sh [run|test|fuzz|bench|screenshot]
set -euo pipefail
kind=${1:-test}
# libdeflate-dev: the deflate behind "--compression fast"; libisal-dev: ISA-L's inflate for
# reading PNGs; libwebp-dev: WebP read and written; nlohmann-json3-dev: sheet data read back.
packages=(cmake g++ make pkg-config ccache zlib1g-dev libdeflate-dev libisal-dev libwebp-dev nlohmann-json3-dev qt6-base-dev libcli11-dev imagemagick)
case "$kind" in
  # The engine tests run on Node.js (npm packages from tests/engines) and Debian's Chromium; a
  # Node.js installed another way (with its own npm) is kept.
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libpng-dev chromium python3)
    # tests/app/check-install.sh validates the installed menu entry and makes the Debian package
    # (dpkg-shlibdeps finds its dependencies).
    packages+=(desktop-file-utils dpkg-dev)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm) ;;
  fuzz) packages+=(clang libclang-rt-14-dev libgtest-dev libgif-dev libpng-dev) ;;
  # bench/whole_process.sh compares with a C program on giflib and libpng, and with Pillow; webp
  # (cwebp) is the WebP sheets' yardstick, and its tools remake tests/fixtures/webp.
  bench) packages+=(libgif-dev libpng-dev libbenchmark-dev python3-pil time webp) ;;
  run) ;;
  # tools/screenshot.sh shows the window on a virtual X display and types into it; "import" comes
  # with imagemagick.
  screenshot) packages+=(xvfb xdotool) ;;
  *) echo "usage: $0 [run|test|fuzz|bench|screenshot]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
