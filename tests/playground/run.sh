#!/usr/bin/env bash
# The playground page in headless Chromium, opened from the build folder
# through file://: an error's report at its line, every menu stepped
# through, LOTUS's main menu tried with the mouse ("Recalculate" types
# [f9]) and its events replayed by kvr --try, and a screenshot in
# build/playground-test (KVR_PLAYGROUND_SCREENSHOT names another file, such as
# doc/playground.png when the README's picture is to be made anew). Chromium comes from Debian, puppeteer-core from npm
# into build/playground-test; skipped with a message only where Chromium
# cannot be installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KVR_BUILD:-$root/build}

if [ ! -x /usr/bin/chromium ]; then
  echo "== installing chromium"
  if ! { (apt-get install -y chromium || { apt-get update && apt-get install -y chromium; }) >/dev/null 2>&1; } ||
     [ ! -x /usr/bin/chromium ]; then
    echo "SKIPPED: the playground's browser test needs Chromium (Debian package chromium), which cannot be installed here"
    exit 0
  fi
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j3 --target kvr kvr_playground >/dev/null
if [ ! -f "$build/playground/index.html" ]; then
  echo "FAIL: the build wrote no playground (the browser module needs clang and wasm-ld)"
  exit 1
fi

modules=$build/playground-test
if [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  echo "== installing puppeteer-core into $modules"
  mkdir -p "$modules"
  (cd "$modules" && npm install --no-audit --no-fund --silent puppeteer-core >/dev/null)
fi

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
NODE_PATH=$modules/node_modules timeout 120 node "$here/page_test.cjs" \
  "$build/playground/index.html" "$build/kvr" \
  "${KVR_PLAYGROUND_SCREENSHOT:-$modules/playground.png}" "$profile"
