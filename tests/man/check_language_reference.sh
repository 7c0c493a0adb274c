#!/usr/bin/env bash
# Checks the language reference kvr(5): man renders it without a warning, and
# it names every statement and clause word of the vim syntax file (made from
# the compiler's tables) and lists the 137 key names with their codes. Arguments: the page, then the
# syntax file.
set -euo pipefail
page=$1
syntax=$2
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man warns about $page:"
  echo "$warnings"
  exit 1
fi
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
failed=0
for section in NAME SYNOPSIS DESCRIPTION STATEMENTS 'IN THE DRIVER' LIMITS 'KEY NAMES' EXAMPLES; do
  if ! grep -qx "$section" <<<"$text"; then
    echo "$page has no section $section"
    failed=1
  fi
done
words=$(grep -E '^syntax keyword kvr(Statement|Clause|Placement|Flag)' "$syntax" | cut -d' ' -f4-)
for word in $words; do
  if ! grep -qiw -- "$word" <<<"$text"; then
    echo "$page does not name $word"
    failed=1
  fi
done
# Each key name on a line of its own, with its two codes.
keys=$(awk '/^KEY NAMES$/,/^EXAMPLES$/' <<<"$text" | grep -cE '^ +[^ ]+ +[0-9A-F]{2}h +[0-9A-F]{2}h$' || true)
if [ "$keys" -ne 137 ]; then
  echo "$page lists $keys key names, not the key table's 137"
  failed=1
fi
exit "$failed"
