#!/usr/bin/env bash
# The freestanding check on objects compiled as the DOS build compiles the
# core: an object that needs only what the runtime or another core object
# defines passes; one that needs printf, or an exception, or a 64-bit
# division, fails with the object, the symbol and the reason; with
# NO_ALLOCATION (the driver core's check), one that calls operator new fails
# too, even where the runtime defines it.
# Usage: freestanding_check_test.sh CMAKE CHECK_SCRIPT CLANG NM SIZE
set -euo pipefail
cmake=$1
script=$2
clang=$3
nm=$4
size=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

compile() {  # NAME [FLAGS...] < SOURCE
  local name=$1
  shift
  "$clang" -x c++ -std=c++20 -m16 -march=i386 -ffreestanding -fno-rtti -fno-pic -Oz \
    -fno-asynchronous-unwind-tables -fno-unwind-tables "$@" -c - -o "$scratch/$name.o"
}

compile runtime -fno-exceptions <<'CODE'
#include <cstddef>
extern "C" void* memcpy(void* to, const void* from, std::size_t n) {
  auto* t = static_cast<char*>(to);
  auto* f = static_cast<const char*>(from);
  while (n--) *t++ = *f++;
  return to;
}
static char heap[64];
void* operator new(std::size_t) { return heap; }
CODE
compile helper -fno-exceptions <<'CODE'
int helper(int x) { return x * 3; }
CODE
compile user -fno-exceptions <<'CODE'
#include <cstring>
int helper(int);
int use(char* to, const char* from) { std::memcpy(to, from, 9); return helper(to[0]); }
CODE
compile printing -fno-exceptions <<'CODE'
extern "C" int printf(const char*, ...);
void say() { printf("%d", 1); }
CODE
compile throwing <<'CODE'
void thrower(int x) { if (x) throw x; }
CODE
compile allocating -fno-exceptions <<'CODE'
int* make() { return new int(3); }
CODE
compile dividing -fno-exceptions <<'CODE'
unsigned long long divide(unsigned long long a, unsigned long long b) { return a / b; }
CODE
printf '%s\n' "$scratch/runtime.o" >"$scratch/runtime.txt"

check() {  # OBJECT...
  printf '%s\n' "$@" >"$scratch/core.txt"
  "$cmake" -DCORE_OBJECTS="$scratch/core.txt" -DRUNTIME_OBJECTS="$scratch/runtime.txt" \
    -DNM="$nm" -DSIZE="$size" -DSTAMP="$scratch/stamp" ${no_allocation:+-DNO_ALLOCATION=ON} \
    -P "$script" >"$scratch/log" 2>&1
}
no_allocation=

check "$scratch/helper.o" "$scratch/user.o" ||
  fail "objects that need only each other and the runtime were refused: $(cat "$scratch/log")"
grep -q "bytes of code" "$scratch/log" || fail "no code size printed: $(cat "$scratch/log")"

while IFS='|' read -r object expected; do
  if check "$scratch/helper.o" "$scratch/$object.o"; then
    fail "$object.o passed"
  elif ! grep -q "$object.o needs .*$expected" "$scratch/log"; then
    fail "$object.o: the message does not say '$expected': $(cat "$scratch/log")"
  fi
done <<'ROWS'
printing|printf-style formatting
throwing|exceptions
dividing|a 64-bit division
ROWS

check "$scratch/allocating.o" || fail "an object that allocates from the runtime was refused: $(cat "$scratch/log")"
no_allocation=yes
if check "$scratch/allocating.o"; then
  fail "allocating.o passed without allocation"
elif ! grep -q "allocating.o needs .*: allocation" "$scratch/log"; then
  fail "allocating.o: the message does not say 'allocation': $(cat "$scratch/log")"
fi
check "$scratch/helper.o" "$scratch/user.o" || fail "without allocation, plain objects were refused"

[ "$failures" -eq 0 ] && echo "the freestanding check passes the runtime's needs and fails printf, throw, 64-bit division and, without allocation, operator new"
exit "$failures"
