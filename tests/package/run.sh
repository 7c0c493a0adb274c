#!/usr/bin/env bash
# The build as a packager makes it: Release, hardened with dpkg-buildflags'
# flags, warnings as errors, without the test suites (so nothing of GoogleTest,
# unicorn, Google Benchmark or DOSBox may be needed), in build-release. Then
# `cmake --install` to a scratch prefix must give the documented layout with
# documentation that stands on its own, and the Debian package that
# `cpack -G DEB` makes must pass lintian without an error, warning or
# information tag (overrides carry their reasons), depend on exactly what its
# programs load and run, and run from a scratch root it is unpacked into.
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

echo "== Release build, hardened, without the test suites ($build)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVR_BUILD_TESTS=OFF \
  -DKVR_WARNINGS_AS_ERRORS=ON -DKVR_HARDENING=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
for dependency in GTest benchmark unicorn dosbox; do
  if grep -qi "^[^/#]*$dependency" "$build/CMakeCache.txt"; then
    fail "the build without tests looked for $dependency"
  fi
done
# lintian judges fortification by the calls it finds; every object must have been compiled
# for it, also where no call could be checked.
unhardened=$(grep '"command"' "$build/compile_commands.json" |
  grep -v -e '-D_FORTIFY_SOURCE=' -e '-fstack-protector-strong' || true)
[ -z "$unhardened" ] || fail "objects compiled without the hardening flags: $unhardened"

echo "== cmake --install"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/kvr bin/kvr-install share/man/man1/kvr.1.gz share/man/man1/kvr-install.1.gz \
  share/man/man5/kvr.5.gz \
  share/doc/kvr/README.md share/doc/kvr/copyright share/doc/kvr/changelog.gz \
  share/doc/kvr/examples/LOTUS.KVR share/doc/kvr/examples/PLAIN.KVR \
  share/bash-completion/completions/kvr share/bash-completion/completions/kvr-install \
  share/vim/vimfiles/ftdetect/kvr.vim share/vim/vimfiles/ftplugin/kvr.vim \
  share/vim/vimfiles/compiler/kvr.vim share/vim/vimfiles/syntax/kvr.vim; do
  [ -f "$prefix/$file" ] || fail "cmake --install did not write $file"
done
for program in bin/kvr bin/kvr-install; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done
named_install=$(find "$prefix" -name install)
[ -z "$named_install" ] || fail "a file named install would hide install(1): $named_install"

# The installed documentation is read without the repository: what it links to is installed
# beside it, and it sends nobody to the repository's scripts or build folders.
docs=$prefix/share/doc/kvr
while IFS= read -r document; do
  while IFS= read -r target; do
    case $target in
      http://* | https://* | mailto:* | '#'*) continue ;;
    esac
    [ -e "$(dirname "$document")/${target%%#*}" ] ||
      fail "${document#"$prefix"/} links to $target, which is not installed"
  done < <(grep -oE '\]\([^)]+\)' "$document" | sed -E 's/^\]\(([^ )]+).*/\1/')
  if grep -nE '(^|[^a-z/])(scripts|build[a-z-]*|tests)/' "$document"; then
    fail "${document#"$prefix"/} talks of the repository's folders (lines above)"
  fi
done < <(find "$docs" -name '*.md')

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

echo "== lintian"
lintian_status=0
lintian_output=$(lintian --display-info --pedantic \
  --fail-on error,warning,info "$deb" 2>&1) || lintian_status=$?
grep -v '^running with root privileges' <<<"$lintian_output" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors, warnings or information tags (above)"

unpacked=$scratch/root
dpkg -x "$deb" "$unpacked"
kvr=$unpacked/usr/bin/kvr
kvr_install=$unpacked/usr/bin/kvr-install

echo "== what the packaged programs load and run"
# Every documented use of the two programs, traced: the libraries that the programs themselves
# need or open (ld.so's account) and the programs they start (strace's).
run=$scratch/run
mkdir -p "$run/release" "$run/disk-b" "$run/ld"
cp "$unpacked/usr/share/doc/kvr/examples/LOTUS.KVR" "$run/"
traced() {
  echo "\$ $*" >>"$run/uses.log"
  LD_DEBUG=files LD_DEBUG_OUTPUT=$run/ld/ld strace -f -z -qq -e trace=execve \
    -o "$run/exec.$((++traced_runs))" "$@" >/dev/null 2>>"$run/uses.log"
}
traced_runs=0
uses_ran=$(
  cd "$run" &&
    traced "$kvr" LOTUS &&
    traced "$kvr" --dump LOTUS.COM &&
    traced "$kvr" --decompile LOTUS.COM &&
    traced "$kvr" --preview LOTUS.KVR &&
    traced "$kvr" --preview-png pictures LOTUS.COM &&
    cp LOTUS.COM release/M_LOTUS.COM && echo "stand-in driver" >release/TALVORIN.COM &&
    traced "$kvr_install" --new-disk B.IMG 360 &&
    cd release &&
    traced "$kvr_install" --drive B=../disk-b LOTUS </dev/null &&
    traced "$kvr_install" --drive B=../B.IMG LOTUS </dev/null &&
    echo yes
) || true
if [ "$uses_ran" != yes ]; then
  cat "$run/uses.log"
  fail "a traced use of the packaged programs failed (the last one above)"
fi

# The path of a library that ld.so loaded by name, or by path.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
library_path() {
  case $1 in
    /*) echo "$1" ;;
    *) ldconfig -p | awk -v name="$1" -v folder="/$multiarch/" \
      '$1 == name && index($NF, folder) { print $NF; exit }' ;;
  esac
}
# The package that holds a file, found under either of the names a merged /usr gives it.
package_of() {
  local candidate
  for candidate in "$1" "$(realpath -m "$1")" "${1#/usr}" "/usr$1"; do
    dpkg -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -1 | cut -d: -f1 | grep . &&
      return
  done
  return 0
}
ours="$unpacked/usr/bin/"
declare -A needed=() started=()
while read -r library; do
  package=$(package_of "$(library_path "$library")")
  [ -n "$package" ] || fail "no installed package holds the library $library"
  needed[$package]=$library
done < <(cat "$run"/ld/ld.* | grep -E "(needed|dynamically loaded) by ${ours}" |
  sed -E 's/.*file=([^ ]+) .*/\1/' | sort -u)
while read -r program; do
  package=$(package_of "$program")
  [ -n "$package" ] || fail "no installed package holds the program $program"
  started[$package]=$program
done < <(cat "$run"/exec.* | grep -oE 'execve\("[^"]+"' | sed -E 's/execve\("//; s/"$//' |
  grep -v "^$ours" | sort -u)

declare -A declared=()
while read -r alternative; do
  declared[$alternative]=1
done < <(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:any//; s/ //g' | grep .)
for package in "${!needed[@]}"; do
  [ -n "${declared[$package]:-}" ] ||
    fail "the programs load ${needed[$package]} from $package, which Depends does not name"
done
for package in "${!started[@]}"; do
  [ -n "${declared[$package]:-}" ] ||
    fail "kvr-install runs ${started[$package]} from $package, which Depends does not name"
done
for package in "${!declared[@]}"; do
  [ -n "${needed[$package]:-}${started[$package]:-}" ] ||
    fail "Depends names $package, of which the programs load and run nothing"
done
echo "   loaded from: ${!needed[*]}; started from: ${!started[*]}"

echo "== the packaged programs"
version=$("$kvr" --version) || fail "kvr --version from the package failed"
grep -q "^KVR menu compiler " <<<"$version" || fail "kvr --version printed: $version"
help=$("$kvr_install" --help) || fail "kvr-install --help from the package failed"
grep -q "^Usage: kvr-install " <<<"$help" || fail "kvr-install --help printed: $help"
for page in kvr kvr-install; do
  gzip -t "$unpacked/usr/share/man/man1/$page.1.gz" || fail "the package holds no $page(1)"
done
gzip -t "$unpacked/usr/share/man/man5/kvr.5.gz" || fail "the package holds no kvr(5)"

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
