#!/usr/bin/env bash
# The compiler's editor format as a real editor reads it: vim, headless and
# without any configuration, parses the reports with its default 'errorformat'
# and jumps to each one; every jump must land where the report points.
# Arguments: the kvr program, then the source to compile.
set -euo pipefail
kvr=$1
source=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=headless_vim.sh
source "$here/headless_vim.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source" "$work/EDITOR.KVR"
cd "$work"

status=0
"$kvr" --diagnostics=gnu EDITOR.KVR 2>reports.txt >printed.txt || status=$?
if [ "$status" -ne 1 ]; then
  echo "kvr exited with $status, not 1"
  exit 1
fi
if [ -s printed.txt ]; then
  echo "kvr printed on standard output in the editor form:"
  cat printed.txt
  exit 1
fi
headless_vim -S "$here/quickfix_entries.vim"
if ! diff -u "$here/expected_entries.txt" entries.txt; then
  echo "vim read these reports differently:"
  cat reports.txt
  exit 1
fi
