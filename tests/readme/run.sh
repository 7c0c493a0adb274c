#!/usr/bin/env bash
# Runs the shell blocks of the README that are marked runnable, so that the
# README cannot rot. A block whose info string is "sh runnable" runs in a fresh
# scratch copy of the repository in which `bash scripts/compile.sh` has built
# build/, as the README's walk-through assumes; a block marked
# "sh runnable continued" runs in the copy of the block before it. Each block
# runs under bash -e -o pipefail from the top of its copy, with HOME in the
# scratch folder, and must end within ten minutes.
# Argument: the Markdown file (default: the repository's README.md).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
readme=${1:-$root/README.md}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy

# Each block into blocks/NNNN.sh, its indentation taken off, and a line
# "NNNN LINE MODE" into blocks/index, MODE being fresh or continued.
mkdir "$work/blocks"
awk -v folder="$work/blocks" '
  function fail(message) { print FILENAME ":" NR ": " message > "/dev/stderr"; failed = 1; exit 1 }
  !inside && /^ *```sh runnable/ {
    match($0, /^ */); indent = RLENGTH
    words = substr($0, indent + 4)
    if (words == "sh runnable") mode = "fresh"
    else if (words == "sh runnable continued") mode = "continued"
    else fail("unknown marking \"" words "\" (sh runnable, or sh runnable continued)")
    if (mode == "continued" && count == 0) fail("the first runnable block cannot continue another")
    file = sprintf("%s/%04d.sh", folder, ++count)
    printf "%04d %d %s\n", count, NR, mode > (folder "/index")
    inside = 1
    next
  }
  inside && /^ *```[ \t]*$/ { inside = 0; close(file); next }
  inside {
    line = $0
    if (substr(line, 1, indent) ~ /^ *$/) line = substr(line, indent + 1)
    print line > file
  }
  END {
    if (failed) exit 1
    if (inside) fail("a runnable block is not closed")
    if (count == 0) fail("no block is marked runnable")
  }
' "$readme"

# The files of the repository as a clone has them: tracked or new, not ignored.
copy_repository() {
  mkdir -p "$1"
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    (cd "$root" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$1"
  fi
}

# The README's premise, made once: the copy and its build/ are kept aside and
# copied back to the same path for each fresh block, so the build's paths hold.
copy=$work/repository
echo "== a scratch copy of the repository, built by scripts/compile.sh"
copy_repository "$copy"
if ! (cd "$copy" && bash scripts/compile.sh) >"$work/compile.log" 2>&1; then
  cat "$work/compile.log"
  echo "FAILED: scripts/compile.sh in the scratch copy"
  exit 1
fi
mv "$copy" "$work/built"

failed=0
chain_failed=0
while read -r number line mode; do
  if [ "$mode" = fresh ]; then
    rm -rf "$copy" "$work/home"
    cp -a "$work/built" "$copy"
    mkdir "$work/home"
    chain_failed=0
  elif [ "$chain_failed" -ne 0 ]; then
    echo "   $(basename "$readme"):$line: not run, as a block before it failed"
    continue
  fi
  started=$SECONDS
  status=0
  (cd "$copy" && HOME=$work/home timeout 600 bash -e -o pipefail "$work/blocks/$number.sh") \
    >"$work/output" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "   $(basename "$readme"):$line: ran ($((SECONDS - started)) s)"
  else
    echo "FAILED: the block at $(basename "$readme"):$line ended with status $status:"
    sed 's/^/   | /' "$work/blocks/$number.sh"
    echo "   its output:"
    sed 's/^/   > /' "$work/output"
    failed=1
    chain_failed=1
  fi
done <"$work/blocks/index"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "readme: passed"
