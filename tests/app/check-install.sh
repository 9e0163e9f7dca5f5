#!/usr/bin/env bash
# Installs the build folder $1 under a scratch prefix and checks that the program, the window,
# the menu entry and the icon land where a desktop finds them, and that the entry is valid.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/tessary share/applications/tessary.desktop share/icons/hicolor/scalable/apps/tessary.svg; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file" >&2; status=1; }
done
[ -n "$(find "$prefix" -name tessary-window -type f -perm -u+x)" ] || { echo "the window program was not installed" >&2; status=1; }
entry=$prefix/share/applications/tessary.desktop
grep -qx 'Exec=tessary %f' "$entry" || { echo "the menu entry does not start tessary" >&2; status=1; }
grep -qx 'Icon=tessary' "$entry" || { echo "the menu entry names another icon" >&2; status=1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || status=1
fi
exit $status
