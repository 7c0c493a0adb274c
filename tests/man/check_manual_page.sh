#!/usr/bin/env bash
# Checks a manual page: groff finds nothing to warn about, the page has the
# sections a reader looks for, it names the program's version and it describes
# every long option that the program's --help lists. Arguments: the page, then
# the program.
set -euo pipefail
page=$1
program=$2
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  exit 1
fi
# One long line per paragraph, without hyphenation, bold or underlining.
text=$(groff -man -Tascii -rLL=500n -rHY=0 -P-cbou "$page")
failed=0
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES EXAMPLES; do
  if ! grep -qx "$section" <<<"$text"; then
    echo "$page has no section $section"
    failed=1
  fi
done
version=$("$program" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+')
if ! grep -qF "kvr $version" <<<"$text"; then
  echo "$page does not name version $version"
  failed=1
fi
help=$("$program" --help)
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  if ! grep -qF -- "$option" <<<"$text"; then
    echo "$page does not describe $option, which $(basename "$program") --help lists"
    failed=1
  fi
done
exit "$failed"
