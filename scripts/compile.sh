#!/usr/bin/env bash
# Installs what is missing, builds the compiler and the installer, and
# compiles the menu source given as the argument (by default an example).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVR_WARNINGS_AS_ERRORS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target kvr kvr-install
source="${1:-$root/examples/LOTUS.KVR}"
"$root/build/kvr" "$source"
