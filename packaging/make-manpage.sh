#!/usr/bin/env bash
# Writes the manual page tessary.1 from the program's own help, so the two never differ.
# Usage: make-manpage.sh TESSARY VERSION OUTPUT
set -euo pipefail
tessary=$1
version=$2
output=$3

# Turns one help text into man(7) markup: option tables become tagged paragraphs, examples stay
# preformatted. Text is escaped so that dashes stay ASCII hyphen-minus and no line starts a request.
to_roff() {
  awk '
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); if (s ~ /^[.'\'']/) s = "\\&" s; return s }
    function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
    /^Usage: / { next }
    /^(Positionals|Options|Subcommands):$/ { if (pre) { print ".fi"; pre = 0 } section = "table"; print ".PP"; print esc($0); next }
    /^Examples:$/ { section = "examples"; print ".PP"; print esc($0); print ".nf"; pre = 1; next }
    /^$/ { next }
    section == "table" && /^  [^ ]/ {
      text = substr($0, 3)
      at = index(text, "  ")
      print ".TP"
      if (at) { print "\\fB" esc(trim(substr(text, 1, at - 1))) "\\fR"; print esc(trim(substr(text, at))) }
      else print "\\fB" esc(trim(text)) "\\fR"
      next
    }
    section == "table" && /^   / { print esc(trim($0)); next }
    section == "examples" { print esc($0); next }
    { if (pre) { print ".fi"; pre = 0 } section = ""; print ".PP"; print esc($0) }
    END { if (pre) print ".fi" }
  '
}

{
  echo ".TH TESSARY 1 \"\" \"tessary $version\" \"User Commands\""
  echo ".SH NAME"
  echo "tessary \\- turn animated GIF, APNG and WebP files into PNG sprite sheets, and back"
  echo ".SH SYNOPSIS"
  echo ".B tessary"
  echo "[\\fIFILE\\fR...]"
  for command in sheet atlas animate info frames; do
    echo ".br"
    echo ".B tessary $command"
    "$tessary" help "$command" | sed -n 's/^Usage: tessary [a-z]* //p' | sed 's/-/\\-/g'
  done
  echo ".br"
  echo ".B tessary help"
  echo "[\\fICOMMAND\\fR]"
  echo ".SH DESCRIPTION"
  "$tessary" help | to_roff
  for command in sheet atlas animate info frames; do
    echo ".SH \"TESSARY ${command^^}\""
    "$tessary" help "$command" | to_roff
  done
  echo ".SH EXIT STATUS"
  echo "0 when every input was converted, 1 when some failed, 2 for a usage error."
} >"$output.new"
mv "$output.new" "$output"
