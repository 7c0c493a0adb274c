#!/usr/bin/env bash
# Compares the browser module with kvr on the examples, every .kvr source of
# the tests and 300 generated sources (same_as_kvr.mjs).
# Usage: same_as_kvr.sh NODE MODULE KVR WRITE_GENERATED_SOURCES SOURCE_DIR
set -euo pipefail
node=$1 module=$2 kvr=$3 write_generated=$4 root=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/generated" "$scratch/out"
"$write_generated" "$scratch/generated" 300 32
mapfile -t sources < <(find "$root/examples" "$root/tests" -iname '*.kvr' | sort)
"$node" "$root/tests/wasm/same_as_kvr.mjs" "$module" "$kvr" "$scratch/out" \
  "${sources[@]}" "$scratch/generated"/*.KVR
