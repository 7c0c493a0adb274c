#!/usr/bin/env bash
# Fuzzes the menu compiler, the menu program reader, the language server's
# documents under random edits and the driver core under random images and
# events. Builds the libFuzzer
# targets with clang in build-fuzz; for each, replays every saved input (its
# regression corpus and its seeds: for the compiler the checked-in seeds, the
# examples and the sources of the unit tests; for the reader the menu programs
# and bare images compiled from those; for the driver those images in their
# menu segments, with events that pop menus up, move, choose and close them),
# then fuzzes for a bounded time. The
# compiler's seeds also hold 200 generated sources that compile. Any
# finding fails the run and its input is copied into the target's regression
# folder (tests/fuzz/regression/, tests/fuzz/read_regression/,
# tests/fuzz/driver_regression/), so that every
# later run replays it.
#
# FUZZ_SECONDS (default 60) bounds the compiler's fuzzing, READ_FUZZ_SECONDS
# (default 30) the reader's, LSP_FUZZ_SECONDS (default 30) the language
# server's, which starts from the compiler's seeds, DRIVER_FUZZ_SECONDS
# (default 30) the driver core's; FUZZ_JOBS (default 1)
# above 1 fuzzes in that many child processes (libFuzzer's fork mode).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
out=$build/tests/fuzz
seconds=${FUZZ_SECONDS:-60}
read_seconds=${READ_FUZZ_SECONDS:-30}
lsp_seconds=${LSP_FUZZ_SECONDS:-30}
driver_seconds=${DRIVER_FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-1}

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== building the fuzz target (clang, $build)"
if ! { cmake -S "$root" -B "$build" -DKVR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_WARNINGS_AS_ERRORS=ON \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$build" -j"$(nproc)" \
         --target kvr kvr_fuzz kvr_read_fuzz kvr_lsp_fuzz kvr_driver_fuzz kvr_fuzz_seed_extractor \
         kvr_fuzz_source_seeds kvr_driver_fuzz_seeds kvr_fuzz_dictionary; } \
         >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

# Seeds that follow the sources they come from: regenerated on every run.
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds"
"$out/kvr_fuzz_seed_extractor" "$seeds" "$root"/source/*_test.cpp "$root"/compiler/*_test.cpp \
  "$root"/language/*_test.cpp "$root"/image/*_test.cpp
"$out/kvr_fuzz_source_seeds" "$seeds" 200
while IFS= read -r -d '' source; do
  cp "$source" "$seeds/$(basename "$(dirname "$source")")-$(basename "$source")"
done < <(find "$root/examples" "$root/tests" -path "$here" -prune -o \
           -type f -iname '*.kvr' -print0 2>/dev/null)

# The reader's seeds: every seed source that compiles, as a menu program and
# as a bare image.
read_seeds=$build/read-fuzz-seeds
rm -rf "$read_seeds"
mkdir -p "$read_seeds"
for source in "$seeds"/* "$here"/seeds/*; do
  name=$read_seeds/$(basename "$source")
  cp "$source" "$name.KVR"
  if "$build/kvr" "$name.KVR" >/dev/null 2>&1 && [ -f "$name.COM" ]; then
    tail -c +1393 "$name.COM" >"$name.image"
  fi
  rm -f "$name.KVR"
done

# The driver's seeds: the images of those programs in their segments, with events.
driver_seeds=$build/driver-fuzz-seeds
rm -rf "$driver_seeds"
mkdir -p "$driver_seeds"
"$out/kvr_driver_fuzz_seeds" "$driver_seeds" "$read_seeds"/* >/dev/null

passed=0
failed=0

# fuzz TARGET SECONDS REGRESSION_FOLDER FUZZER_OPTIONS... -- SEED_FOLDERS...
fuzz() {
  local fuzzer=$out/$1 seconds=$2 regression=$3
  shift 3
  mkdir -p "$regression"
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  local folders=("$regression" "$@")
  local saved
  mapfile -t saved < <(find "${folders[@]}" -type f ! -name '.*' | sort)

  # One process for all saved inputs; only when it fails is each input run on
  # its own, so that every failing input is named and counted.
  echo "== $(basename "$fuzzer"): replaying ${#saved[@]} saved inputs"
  # Without inputs, libFuzzer would fuzz without end.
  if [ "${#saved[@]}" -eq 0 ]; then
    echo "no saved inputs: nothing replayed"
    failed=$((failed + 1))
  elif "$fuzzer" "${options[@]}" "${saved[@]}" >"$log" 2>&1; then
    local executed
    executed=$(grep -c '^Executed ' "$log" || true)
    if [ "$executed" -eq "${#saved[@]}" ]; then
      passed=$((passed + executed))
    else
      echo "the fuzz target ran $executed of ${#saved[@]} inputs"
      failed=$((failed + 1))
    fi
  else
    for input in "${saved[@]}"; do
      if "$fuzzer" "${options[@]}" "$input" >"$log" 2>&1; then
        passed=$((passed + 1))
      else
        failed=$((failed + 1))
        echo "FAILED: $input"
        grep -E 'ERROR|Broken promise|runtime error|SUMMARY' "$log" | head -5 || true
      fi
    done
  fi

  echo "== $(basename "$fuzzer"): fuzzing for ${seconds}s with $jobs job(s)"
  local corpus=$build/$(basename "$fuzzer")-corpus findings=$build/$(basename "$fuzzer")-findings
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  local parallel=()
  if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
  if (cd "$findings" && "$fuzzer" "${options[@]}" "${parallel[@]}" \
        -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "${folders[@]}") >"$log" 2>&1; then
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
    cp "$artifact" "$regression/"
    echo "kept for replay: ${regression#"$root"/}/$(basename "$artifact")"
  done
}

limits=(-timeout=10 -rss_limit_mb=2048)
fuzz kvr_fuzz "$seconds" "$here/regression" "${limits[@]}" -max_len=4096 -dict="$out/kvr.dict" \
  -- "$here/seeds" "$seeds"
fuzz kvr_read_fuzz "$read_seconds" "$here/read_regression" "${limits[@]}" -max_len=8192 \
  -- "$read_seeds"
fuzz kvr_lsp_fuzz "$lsp_seconds" "$here/lsp_regression" "${limits[@]}" -max_len=4096 \
  -dict="$out/kvr.dict" -- "$here/seeds" "$seeds"
fuzz kvr_driver_fuzz "$driver_seconds" "$here/driver_regression" "${limits[@]}" -max_len=8192 \
  -- "$driver_seeds"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
