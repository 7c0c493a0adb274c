#!/usr/bin/env bash
# Runs the built kvr binary in a temporary folder: argument forms, typed
# names, exit statuses, and an earlier menu program surviving a failed compile.
set -u
kvr="$1"
source "$(dirname "$0")/checks.sh"

clean="c: cursor (up([up])) mouse (cursor(c)) comment ('cli')"
printf '%s\n' "$clean" > lotus.KVR
printf '%s\n' "$clean" > a.KVR
printf '%s\n' "$clean" > lotus.txt
printf '%s\n' "$clean" > MENU-FOR-LOTUS.KVR
mkdir -p my.dir && printf '%s\n' "$clean" > my.dir/sub.KVR

"$kvr" -L lotus > out.txt; status=$?
check "-L lotus exits 0" test "$status" -eq 0
check "-L lotus lists the source" grep -q "^   1.	c: cursor" out.txt
check "-L lotus writes lotus.COM" test -s lotus.COM
rm -f lotus.COM

"$kvr" -x lotus > out.txt; status=$?
check "-x lotus exits 0" test "$status" -eq 0
check "-x is reported" grep -qx "Unknown option -x" out.txt
check "-x lotus writes lotus.COM" test -s lotus.COM
rm -f lotus.COM

printf 'lotus menu\n' | "$kvr" /l > out.txt; status=$?
check "typed name exits 0" test "$status" -eq 0
check "the name is prompted for" grep -q "Source filename \[.KVR\]: " out.txt
check "the typed line is cut at the blank" test -s lotus.COM
rm -f lotus.COM

"$kvr" a b > /dev/null; status=$?
check "a b compiles a" test "$status" -eq 0 -a -s a.COM -a ! -e b.COM

"$kvr" lotus.txt > /dev/null; status=$?
check "lotus.txt gives lotus.COM" test "$status" -eq 0 -a -s lotus.COM

"$kvr" MENU-FOR-LOTUS > /dev/null; status=$?
check "a long name is kept whole" test "$status" -eq 0 -a -s MENU-FOR-LOTUS.COM

"$kvr" my.dir/sub > /dev/null; status=$?
check "dots in folder names" test "$status" -eq 0 -a -s my.dir/sub.COM

cp lotus.COM earlier.COM
printf 'reversevideo (perhaps)\n' > lotus.KVR
"$kvr" lotus > out.txt; status=$?
check "a failed compile exits 1" test "$status" -eq 1
check "the summary says so" grep -qx "Menu data not generated." out.txt
check "the earlier lotus.COM survives" cmp -s lotus.COM earlier.COM
check "no temporary file is left" test -z "$(ls lotus.COM.* 2>/dev/null)"

"$kvr" absent > out.txt; status=$?
check "a missing source exits 1" test "$status" -eq 1
check "a missing source is named" grep -qx "Input file absent.KVR cannot be opened." out.txt

"$kvr" < /dev/null > out.txt; status=$?
check "end of input gives the empty name" grep -q "Input file .KVR cannot be opened." out.txt

cp lotus.txt own.COM
"$kvr" own.COM > out.txt; status=$?
check "a source named like its program is refused" test "$status" -eq 1
check "the refusal says why" grep -qx "Output file own.COM is the source file; nothing written." out.txt
check "the source survives" cmp -s own.COM lotus.txt

# A signal while kvr works ends it by that signal, with no temporary file
# left and the earlier program as it was. The source is a pipe that never
# finishes, so kvr is caught while it waits for the rest.
set -m  # background jobs keep SIGINT
for signal in INT TERM HUP; do
  rm -f slow.KVR && mkfifo slow.KVR
  cp earlier.COM slow.COM
  before=$(ls -A)
  "$kvr" slow > /dev/null &
  pid=$!
  exec 3<> slow.KVR  # both ends: never blocks, even if kvr never opens it
  printf "comment ('waiting'\n" >&3
  for _ in $(seq 200); do
    [ "$(ls -A)" != "$before" ] && break
    sleep 0.05
  done
  kill -s "$signal" "$pid"
  wait "$pid"; status=$?
  exec 3>&-
  check "SIG$signal ends kvr by that signal" test "$status" -eq $((128 + $(kill -l "$signal")))
  check "SIG$signal leaves no temporary file" test "$(ls -A)" = "$before"
  check "SIG$signal leaves the earlier program" cmp -s slow.COM earlier.COM
done
set +m
rm -f slow.KVR slow.COM

# A reader that goes away fails the run: no death by SIGPIPE, nothing written.
for i in $(seq 2000); do
  printf "comment ('%s') ; a listing long enough to fill any pipe's buffer\n" "$i"
done > big.KVR
before=$(ls -A)
"$kvr" -l big 2> err.txt | head -n 1 > /dev/null; status=${PIPESTATUS[0]}
check "a closed standard output exits 1" test "$status" -eq 1
check "it is reported on standard error" grep -qx "kvr: standard output cannot be written" err.txt
rm -f err.txt
check "a closed standard output writes nothing" test "$(ls -A)" = "$before"

# A source written in UTF-8: its quoted texts compile to code page 437 with
# --charset=utf-8; a character that code page 437 lacks is an error at its place.
printf "comment ('Caf\xc3\xa9 \xe2\x94\x80')\n" > UTF8.KVR
"$kvr" --charset=utf-8 --diagnostics=gnu UTF8 2> err.txt; status=$?
check "a UTF-8 source compiles" test "$status" -eq 0 -a ! -s err.txt
check "its text is code page 437 in the program" grep -q $'Caf\x82 \xc4' UTF8.COM
printf "comment ('Caf\xc3\xa9 \xe2\x82\xac')\n" > EURO.KVR
"$kvr" --charset=utf-8 --diagnostics=gnu EURO 2> err.txt; status=$?
check "a character code page 437 lacks fails the compilation" test "$status" -eq 1 -a ! -e EURO.COM
check "and is reported at its byte column" \
  grep -qx "EURO.KVR:1:17: error: Character U+20AC has no code page 437 form" err.txt

# What kvr prints for reading may lose its reader (as `kvr --dump X | head`):
# the run ends quietly with status 0. Each output is larger than a pipe holds,
# so the reader that takes nothing is surely gone before kvr has written it.
for m in $(seq 110); do
  printf "m%d: menu (title('Menu %d')\n" "$m" "$m"
  for i in $(seq 12); do printf " item('Item number %d of menu %d', keys('x'))\n" "$i" "$m"; done
  printf ")\n"
done > MANY.KVR
echo "b: button (menu(m1)) mouse (left(b))" >> MANY.KVR
"$kvr" MANY > /dev/null
for command in "--dump MANY.COM" "--decompile MANY.COM" "--decompile MANY.COM -o -" \
  "--preview MANY.COM" "--preview MANY.KVR"; do
  # shellcheck disable=SC2086  # the words of the command
  "$kvr" $command 2> err.txt | true; status=${PIPESTATUS[0]}
  check "kvr $command into a pipe without reader exits 0" test "$status" -eq 0
  check "kvr $command into a pipe without reader says nothing" test ! -s err.txt
done
"$kvr" --dump MANY.COM >&- 2> err.txt; status=$?
check "a closed standard output is no pipe without reader" test "$status" -eq 1
check "and it is reported" grep -qx "kvr: standard output cannot be written" err.txt
before=$(ls -A)
"$kvr" --diagnostics=gnu -l MANY 2> err.txt | true; status=${PIPESTATUS[0]}
check "a compilation whose listing loses its reader fails" test "$status" -eq 1
check "and changes nothing" test "$(ls -A)" = "$before"

report kvr_cli
