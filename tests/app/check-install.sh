#!/usr/bin/env bash
# Installs the build folder $1 under a scratch prefix and checks that the program, the window,
# the menu entry and the icon land where a desktop finds them, and that the entry is valid; that
# the manual page renders and the shell completions offer the commands' options and values.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/tessary share/applications/tessary.desktop share/icons/hicolor/scalable/apps/tessary.svg \
  share/man/man1/tessary.1 share/bash-completion/completions/tessary share/zsh/vendor-completions/_tessary; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file" >&2; status=1; }
done
[ -n "$(find "$prefix" -name tessary-window -type f -perm -u+x)" ] || { echo "the window program was not installed" >&2; status=1; }
entry=$prefix/share/applications/tessary.desktop
grep -qx 'Exec=tessary %f' "$entry" || { echo "the menu entry does not start tessary" >&2; status=1; }
grep -qx 'Icon=tessary' "$entry" || { echo "the menu entry names another icon" >&2; status=1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || status=1
fi

# The manual page: every command's section, and no markup problem groff would warn about.
page=$prefix/share/man/man1/tessary.1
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
  complete_bash "$@" | grep -qx -- "$want" || { echo "bash completion of \"$*\" does not offer $want" >&2; status=1; }
}
expect_offer sheet tessary sh
expect_offer --max-pixels tessary info --max
expect_offer --sheet-type tessary sheet --sheet
expect_offer packed tessary sheet walk.gif --sheet-type ''
expect_offer godot tessary sheet --data-format g
expect_offer frames tessary help f
if command -v zsh >/dev/null; then
  zsh -n "$prefix/share/zsh/vendor-completions/_tessary" || { echo "the zsh completion does not parse" >&2; status=1; }
fi
exit $status
