#!/usr/bin/env bash
# The build as a user or a packager makes it: Release, warnings as errors,
# without the test suites (so nothing of GoogleTest, unicorn, Google Benchmark
# or DOSBox may be needed), in build-release. Then `cmake --install` to a
# scratch prefix must give the documented layout, and the Debian package that
# `cpack -G DEB` makes must run from a scratch root it is unpacked into.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

echo "== Release build without the test suites ($build)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVR_BUILD_TESTS=OFF \
  -DKVR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
for dependency in GTest benchmark unicorn dosbox; do
  if grep -qi "^[^/#]*$dependency" "$build/CMakeCache.txt"; then
    fail "the build without tests looked for $dependency"
  fi
done

echo "== cmake --install"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/kvr bin/kvr-install share/man/man1/kvr.1 share/man/man1/kvr-install.1 \
  share/doc/kvr/README.md share/doc/kvr/examples/LOTUS.KVR share/doc/kvr/examples/PLAIN.KVR; do
  [ -f "$prefix/$file" ] || fail "cmake --install did not write $file"
done
for program in bin/kvr bin/kvr-install; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done
named_install=$(find "$prefix" -name install)
[ -z "$named_install" ] || fail "a file named install would hide install(1): $named_install"

echo "== cpack -G DEB"
if ! (cd "$build" && cpack -G DEB -B "$scratch/package") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack failed"
  exit 1
fi
deb=$(find "$scratch/package" -maxdepth 1 -name '*.deb')
if [ "$(wc -l <<<"$deb")" -ne 1 ] || [ -z "$deb" ]; then
  fail "cpack made no single .deb: $deb"
  exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "   $(basename "$deb"): Depends: $depends"
for library in libc6 libstdc++6 libpng; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
done

unpacked=$scratch/root
dpkg -x "$deb" "$unpacked"
kvr=$unpacked/usr/bin/kvr
version=$("$kvr" --version) || fail "kvr --version from the package failed"
grep -q "^KVR menu compiler " <<<"$version" || fail "kvr --version printed: $version"
help=$("$unpacked/usr/bin/kvr-install" --help) || fail "kvr-install --help from the package failed"
grep -q "^Usage: kvr-install " <<<"$help" || fail "kvr-install --help printed: $help"
[ -f "$unpacked/usr/share/man/man1/kvr.1" ] || fail "the package holds no kvr(1)"

# The packaged compiler makes the same menu program as the one in the build folder.
mkdir -p "$scratch/packaged" "$scratch/built"
cp "$unpacked/usr/share/doc/kvr/examples/LOTUS.KVR" "$scratch/packaged/"
cp "$root/examples/LOTUS.KVR" "$scratch/built/"
(cd "$scratch/packaged" && "$kvr" LOTUS >/dev/null) || fail "the packaged kvr did not compile LOTUS.KVR"
(cd "$scratch/built" && "$build/kvr" LOTUS >/dev/null) || fail "build-release/kvr did not compile LOTUS.KVR"
if [ -s "$scratch/packaged/LOTUS.COM" ]; then
  cmp -s "$scratch/packaged/LOTUS.COM" "$scratch/built/LOTUS.COM" ||
    fail "the packaged kvr wrote another LOTUS.COM than the built one"
else
  fail "the packaged kvr wrote no LOTUS.COM"
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "package: passed"
