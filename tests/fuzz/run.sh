#!/usr/bin/env bash
# Fuzzes the menu compiler. Builds the libFuzzer target with clang in
# build-fuzz, replays every saved input (the regression corpus, the checked-in
# seeds, the examples and the sources of the unit tests), then fuzzes for a
# bounded time. Any finding fails the run and its input is copied
# into tests/fuzz/regression/, so that every later run replays it.
#
# FUZZ_SECONDS (default 60) bounds the fuzzing; FUZZ_JOBS (default 1) above 1
# fuzzes in that many child processes (libFuzzer's fork mode).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
out=$build/tests/fuzz
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
limits=(-timeout=10 -rss_limit_mb=2048 -max_len=4096)

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== building the fuzz target (clang, $build)"
if ! { cmake -S "$root" -B "$build" -DKVR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_WARNINGS_AS_ERRORS=ON \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$build" -j"$(nproc)" \
         --target kvr_fuzz kvr_fuzz_seed_extractor kvr_fuzz_dictionary; } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
fuzzer=$out/kvr_fuzz

# Seeds that follow the sources they come from: regenerated on every run.
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds"
"$out/kvr_fuzz_seed_extractor" "$seeds" "$root"/source/*_test.cpp "$root"/compiler/*_test.cpp \
  "$root"/language/*_test.cpp "$root"/image/*_test.cpp
while IFS= read -r -d '' source; do
  cp "$source" "$seeds/$(basename "$(dirname "$source")")-$(basename "$source")"
done < <(find "$root/examples" "$root/tests" -path "$here" -prune -o \
           -type f -iname '*.kvr' -print0 2>/dev/null)

mapfile -t saved < <(find "$here/regression" "$here/seeds" "$seeds" -type f ! -name '.*' | sort)

passed=0
failed=0

# One process for all saved inputs; only when it fails is each input run on
# its own, so that every failing input is named and counted.
echo "== replaying ${#saved[@]} saved inputs"
if "$fuzzer" "${limits[@]}" "${saved[@]}" >"$log" 2>&1; then
  executed=$(grep -c '^Executed ' "$log" || true)
  if [ "$executed" -eq "${#saved[@]}" ]; then
    passed=$executed
  else
    echo "the fuzz target ran $executed of ${#saved[@]} inputs"
    failed=1
  fi
else
  for input in "${saved[@]}"; do
    if "$fuzzer" "${limits[@]}" "$input" >"$log" 2>&1; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAILED: $input"
      grep -E 'ERROR|Broken promise|runtime error|SUMMARY' "$log" | head -5 || true
    fi
  done
fi

echo "== fuzzing for ${seconds}s with $jobs job(s)"
corpus=$build/fuzz-corpus
findings=$build/fuzz-findings
rm -rf "$findings"
mkdir -p "$corpus" "$findings"
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
if (cd "$findings" && "$fuzzer" "${limits[@]}" "${parallel[@]}" -dict="$out/kvr.dict" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$here/regression" "$here/seeds" "$seeds") >"$log" 2>&1; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAILED: the fuzzer found a fault"
  grep -E 'ERROR|Broken promise|runtime error|SUMMARY|Test unit written' "$log" | head -20 || true
fi
grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed 's/^/   /' || true
grep -E '^stat::number_of_executed_units' "$log" | sed 's/^/   /' || true

for artifact in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*; do
  [ -f "$artifact" ] || continue
  cp "$artifact" "$here/regression/"
  echo "kept for replay: tests/fuzz/regression/$(basename "$artifact")"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
