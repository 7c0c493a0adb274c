#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the unit
# and end-to-end tests of a normal build, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the extra suites that have their own scripts
# (among them the Release build and its Debian package). Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=dummy

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300

cmake -S . -B build-sanitize -DKVR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DKVR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
# The DOS programs and the browser module are built alike in both folders:
# their tests run in the normal build only.
ctest --test-dir build-sanitize -j"$jobs" --output-on-failure --timeout 600 -LE 'dos|dosbox|wasm'

for suite in tests/*/run.sh; do
  [ -f "$suite" ] || continue
  echo "== $suite"
  bash "$suite"
done
