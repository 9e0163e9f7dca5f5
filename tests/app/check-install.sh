#!/usr/bin/env bash
# Installs the build folder $1 under a scratch prefix and checks that the program, the window,
# the menu entry and the icons land where a desktop finds them, and that the entry is valid; that
# the manual page renders and the shell completions offer the commands' options and values. Then
# makes the Debian package, unpacks it into a scratch root and converts a GIF with the tessary
# found there.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/tessary share/applications/tessary.desktop share/icons/hicolor/scalable/apps/tessary.svg \
  share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/tessary.png \
  share/man/man1/tessary.1.gz share/doc/tessary/copyright \
  share/bash-completion/completions/tessary share/zsh/vendor-completions/_tessary; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file" >&2; status=1; }
done
[ -n "$(find "$prefix" -name tessary-window -type f -perm -u+x)" ] || { echo "the window program was not installed" >&2; status=1; }
entry=$prefix/share/applications/tessary.desktop
# %F: the window takes every file dropped on the entry. The class is the one the window gives
# itself (the application name set in RunWindow), so that the desktop groups the window under the
# entry; the types are the animations tessary reads, not every PNG.
grep -qx 'Exec=tessary %F' "$entry" || { echo "the menu entry does not start tessary with its files" >&2; status=1; }
grep -qx 'StartupWMClass=tessary' "$entry" || { echo "the menu entry names another window class" >&2; status=1; }
grep -qx 'MimeType=image/gif;image/apng;image/webp;' "$entry" || { echo "the menu entry claims other types: $(grep MimeType "$entry")" >&2; status=1; }
# A PNG's width and height, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tessary.png
  [ -f "$icon" ] && [ "$(png_size "$icon")" = "${size}x$size" ] ||
    { echo "the ${size}x$size icon is not a $size x $size PNG" >&2; status=1; }
done
grep -qx 'Icon=tessary' "$entry" || { echo "the menu entry names another icon" >&2; status=1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || status=1
fi

# The manual page: every command's section, and no markup problem groff would warn about.
gzip -t "$prefix/share/man/man1/tessary.1.gz" || { echo "the manual page is not gzip-compressed" >&2; status=1; }
page=$prefix/tessary.1
gzip -dc "$prefix/share/man/man1/tessary.1.gz" >"$page"
for section in 'TESSARY SHEET' 'TESSARY INFO' 'TESSARY FRAMES' 'EXIT STATUS'; do
  grep -q "^.SH \"\?$section" "$page" || { echo "the manual page has no section $section" >&2; status=1; }
done
grep -q -- '--max-pixels' "$page" && { echo "the manual page has unescaped dashes" >&2; status=1; }
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "groff: $warnings" >&2; status=1; }
fi

# What bash offers after the words given, one a line.
complete_bash() {
  PATH="$prefix/bin:$PATH" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _tessary; printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/tessary" "$@"
}
expect_offer() {
  local want=$1
  shift
  # Read whole first: grep -q stopping at the first match would break the pipe under pipefail.
  local offered
  offered=$(complete_bash "$@")
  grep -qx -- "$want" <<<"$offered" || { echo "bash completion of \"$*\" does not offer $want" >&2; status=1; }
}
expect_offer sheet tessary sh
expect_offer --max-pixels tessary info --max
expect_offer --sheet-type tessary sheet --sheet
expect_offer packed tessary sheet walk.gif --sheet-type ''
expect_offer godot tessary sheet --data-format g
expect_offer frames tessary help f
expect_offer auto tessary sheet walk.gif -c ''
expect_offer builtin tessary sheet walk.gif --engine ''
# Only what each option takes: a name format is typed, not chosen from "{frame}"; a column
# count is a number or auto, not a file; inputs are the kinds tessary reads, and folders.
expect_no_offer() {
  local unwanted=$1
  shift
  local offered
  offered=$(complete_bash "$@")
  grep -qx -- "$unwanted" <<<"$offered" && { echo "bash completion of \"$*\" offers $unwanted" >&2; status=1; }
  return 0
}
files=$prefix/completion-files
mkdir -p "$files/sub"
touch "$files/walk.gif" "$files/Loud.GIF" "$files/sheet.png" "$files/moving.apng" "$files/Sticker.WEBP" "$files/notes.txt" "$files/clip.mp4"
cd "$files"
expect_no_offer frame tessary sheet walk.gif --filename-format ''
expect_no_offer '{frame}' tessary sheet walk.gif --filename-format ''
expect_no_offer notes.txt tessary sheet walk.gif -c ''
for offered in walk.gif Loud.GIF sheet.png moving.apng Sticker.WEBP sub; do
  expect_offer "$offered" tessary sheet ''
  expect_offer "$offered" tessary info ''
done
for unwanted in notes.txt clip.mp4; do
  expect_no_offer "$unwanted" tessary sheet walk.gif ''
  expect_no_offer "$unwanted" tessary ''
done
expect_offer notes.txt tessary sheet walk.gif -o ''
expect_offer sub tessary frames walk.gif -o ''
expect_no_offer walk.gif tessary frames walk.gif -o ''
cd - >/dev/null
if command -v zsh >/dev/null; then
  zsh -n "$prefix/share/zsh/vendor-completions/_tessary" || { echo "the zsh completion does not parse" >&2; status=1; }
fi

# The Debian package, unpacked into a scratch root as dpkg would install it.
package_dir=$prefix/package
root=$prefix/root
mkdir -p "$package_dir" "$root"
# A machine without a git identity configures no maintainer; the package is then made for the
# test under a stand-in, so that the rest of it is still checked.
contact=()
grep -q '^TESSARY_PACKAGE_MAINTAINER:STRING=.' "$build/CMakeCache.txt" ||
  contact=(-D "CPACK_PACKAGE_CONTACT=Tessary install test <install-test@localhost.localdomain>")
if ! (cd "$build" && cpack -G DEB -B "$package_dir" "${contact[@]}" >"$package_dir/cpack.log" 2>&1); then
  echo "cpack could not make the package:" >&2
  cat "$package_dir/cpack.log" >&2
  exit 1
fi
deb=$(find "$package_dir" -maxdepth 1 -name 'tessary_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "cpack made no tessary_*.deb" >&2; exit 1; }
dpkg-deb -x "$deb" "$root"
for file in usr/bin/tessary usr/share/doc/tessary/copyright usr/share/man/man1/tessary.1.gz \
  usr/share/applications/tessary.desktop usr/share/icons/hicolor/48x48/apps/tessary.png; do
  [ -f "$root/$file" ] || { echo "missing from the package: $file" >&2; status=1; }
done
[ -z "$(find "$root" -name '*.1' -path '*/man/*')" ] || { echo "the package holds an uncompressed manual page" >&2; status=1; }
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<\>]+\ \<[^@\ ]+@[^@\ ]+\>$ && "$maintainer" != *.invalid\> ]] ||
  { echo "the package's maintainer is \"$maintainer\"" >&2; status=1; }
# The packaged program runs and makes a sheet.
cp "$source_dir/examples/walk.gif" "$prefix/walk.gif"
if ! "$root/usr/bin/tessary" sheet "$prefix/walk.gif" -o "$prefix/walk-sheet.png" --data; then
  echo "the packaged tessary could not make a sheet" >&2; status=1
fi
[ -f "$prefix/walk-sheet.png" ] && [ -f "$prefix/walk-sheet.json" ] ||
  { echo "the packaged tessary wrote no sheet and data" >&2; status=1; }
exit $status
