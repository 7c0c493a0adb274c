#!/usr/bin/env bash
# Compares this tree's kvr with a reference build, byte for byte: for every
# source of a corpus and in five modes (plain, -l, --diagnostics=gnu, both,
# and -l with quoted texts read as UTF-8)
# the printed text, the exit status and the menu program must be the same.
# The corpus: the examples and every .kvr file under tests/, the fuzzer's
# seeds and regressions, the sources written into the unit tests, generated
# valid sources, the benchmark's shapes, sources whose tricky bytes straddle
# the host's read blocks, and mutations of all of these (bench/output_corpus.cpp).
#
# Usage: bench/same_output.sh [BUILD_FOLDER]. The reference is `main` built in
# BUILD_FOLDER/reference-<commit>; REFERENCE=REV names another revision and
# REFERENCE_KVR=PROGRAM a kvr already built. Prints each difference and the
# counts; the status is 1 when anything differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
build=$(cd "$build" && pwd)
jobs=$(nproc)
cmake --build "$build" -j"$jobs" --target kvr kvr_output_corpus kvr_bench_seed_extractor >/dev/null

if [ -n "${REFERENCE_KVR:-}" ]; then
  reference=$REFERENCE_KVR
else
  commit=$(git -C "$root" rev-parse "${REFERENCE:-main}")
  tree=$build/reference-$commit
  if [ ! -x "$tree/build/kvr" ]; then
    echo "building the reference kvr of $commit in $tree"
    rm -rf "$tree"
    mkdir -p "$tree"
    git -C "$root" archive "$commit" | tar -x -C "$tree"
    cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_BUILD_TESTS=OFF >/dev/null
    cmake --build "$tree/build" -j"$jobs" --target kvr >/dev/null
  fi
  reference=$tree/build/kvr
fi
candidate=$build/kvr

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds=$work/seeds
corpus=$work/corpus
mkdir -p "$seeds" "$corpus"
"$build/bench/kvr_bench_seed_extractor" "$seeds" "$root"/source/*_test.cpp \
  "$root"/compiler/*_test.cpp "$root"/language/*_test.cpp "$root"/image/*_test.cpp >/dev/null
n=0
while IFS= read -r -d '' source; do
  cp "$source" "$seeds/file-$((n++)).kvr"
done < <(find "$root/examples" "$root/tests" -type f \( -iname '*.kvr' -o -path '*/fuzz/seeds/*' \
           -o -path '*/fuzz/regression/*' \) -print0 | sort -z)
for seed in "$seeds"/*; do cp "$seed" "$corpus/$(basename "${seed%.*}").KVR"; done
"$build/bench/kvr_output_corpus" "$corpus" "$seeds"/* >/dev/null

# compare SOURCE...: each source in each mode under both programs, in a
# folder of its own; prints a line for every difference.
compare() {
  local source run mode name side
  for source in "$@"; do
    run=$(mktemp -d "$work/run.XXXXXX")
    name=$(basename "$source")
    for mode in "" "-l" "--diagnostics=gnu" "-l --diagnostics=gnu" "-l --charset=utf-8"; do
      for side in reference candidate; do
        cp "$source" "$run/$name"
        # shellcheck disable=SC2086
        (cd "$run" && "${!side}" $mode "$name" >"$side.out" 2>"$side.err" </dev/null; \
          echo "status $?" >>"$side.err")
        if [ -f "$run/${name%.*}.COM" ]; then
          mv "$run/${name%.*}.COM" "$run/$side.com"
        else
          : >"$run/$side.com"
        fi
      done
      for part in out err com; do
        cmp -s "$run/reference.$part" "$run/candidate.$part" ||
          echo "DIFFERENT: $name [$mode] $part"
      done
    done
    rm -rf "$run"
  done
}
export -f compare
export work reference candidate

total=$(find "$corpus" -type f | wc -l)
echo "comparing $candidate with $reference on $total sources x 5 modes"
differences=$(find "$corpus" -type f -print0 | xargs -0 -n 20 -P "$jobs" bash -c 'compare "$@"' _)
if [ -n "$differences" ]; then
  echo "$differences"
  echo "$(echo "$differences" | wc -l) differences in $((total * 5)) runs"
  exit 1
fi
echo "no differences in $((total * 5)) runs"
