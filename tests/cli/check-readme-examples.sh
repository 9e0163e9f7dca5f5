#!/usr/bin/env bash
# Runs every tessary command line of the README, in the order it gives them, in one fresh folder
# holding only walk.gif, as a new user copying them would: each must succeed, so none may stop
# at a file an earlier one made unless it says --force.
#   check-readme-examples.sh README.md FOLDER-OF-TESSARY WALK.gif
set -euo pipefail
readme=$1
program_folder=$(cd "$2" && pwd)
gif=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$gif" "$work/walk.gif"

# The README's commands are its indented lines starting with "tessary "; what follows two spaces
# and a "#" is the explanation beside them.
mapfile -t commands < <(sed -n 's/^    \(tessary .*\)$/\1/p' "$readme" | sed 's/  \+#.*$//; s/ *$//')
[ "${#commands[@]}" -ge 10 ] || { echo "only ${#commands[@]} tessary commands found in $readme" >&2; exit 1; }

status=0
cd "$work"
for command in "${commands[@]}"; do
  if ! output=$(PATH="$program_folder:$PATH" bash -c "$command" 2>&1); then
    echo "README example failed: $command" >&2
    echo "$output" >&2
    status=1
  fi
done
# What the README says its first examples write.
for file in walk.png sheets/walk.png sheets/walk.json hash/walk.json godot/walk.tres css/walk.css css/walk.html \
  split-0.png split-1.png split.json frames/walk_000.png; do
  [ -f "$file" ] || { echo "the README's examples wrote no $file" >&2; status=1; }
done
exit $status
