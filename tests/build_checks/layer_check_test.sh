#!/usr/bin/env bash
# The include check against a README map of three folders: low/ includes
# nothing outside itself, mid/ may include low/, top/ only low/api.h. It
# passes a tree that keeps to the map, and fails on each include that
# breaks it, naming the file and the include.
# Usage: layer_check_test.sh CMAKE CHECK_LAYERS_SCRIPT
set -euo pipefail
cmake=$1
script=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

make_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"/{low,mid,top,tests/support}
  cat >"$scratch/tree/README.md" <<'MAP'
# A project

## Layout

| Folder | Holds | May include |
|---|---|---|
| `low/` | the bottom layer; it names `mid/` here only in passing | nothing outside `low/` |
| `mid/` | the middle | `low/` |
| `top/` | the top | of `low/` only `low/api.h`, and `mid/` and `mid/sub/` |
| `tests/` | tests | everything |
MAP
  printf '#pragma once\n' >"$scratch/tree/low/api.h"
  printf '#pragma once\n' >"$scratch/tree/low/detail.h"
  printf '#include "low/api.h"\n#include "low/detail.h"\n#include <vector>\n' \
    >"$scratch/tree/mid/mid.cpp"
  mkdir -p "$scratch/tree/mid/sub"
  printf '#pragma once\n' >"$scratch/tree/mid/sub/part.h"
  # A folder named beside a folder inside it still gives all of itself.
  printf '#include "low/api.h"\n#include "mid/mid.h"\n#include "mid/sub/part.h"\n' \
    >"$scratch/tree/top/top.cpp"
  # A unit test may use the test support too; tests/ may include anything.
  printf '#include "top/top.h"\n#include "tests/support/help.h"\n' >"$scratch/tree/top/top_test.cpp"
  printf '#include "mid/mid.h"\n' >"$scratch/tree/tests/support/help.h"
}

check() { "$cmake" -DROOT="$scratch/tree" -DSTAMP="$scratch/stamp" -P "$script" >"$scratch/log" 2>&1; }

make_tree
check || fail "a tree that keeps to the map was refused: $(cat "$scratch/log")"

# Each row: the file, the include it gets, what the message must name.
while IFS='|' read -r file include; do
  make_tree
  printf '#include "%s"\n' "$include" >>"$scratch/tree/$file"
  if check; then
    fail "$file including $include passed"
  elif ! grep -q "$file includes $include" "$scratch/log"; then
    fail "$file including $include: the message does not name them: $(cat "$scratch/log")"
  fi
done <<'ROWS'
low/api.h|mid/mid.h
mid/mid.cpp|top/top.h
top/top.cpp|low/detail.h
top/top.cpp|tests/support/help.h
ROWS

[ "$failures" -eq 0 ] && echo "the include check passes the map's tree and fails each break of it"
exit "$failures"
