#!/usr/bin/env bash
# Runs the built kvr on what is not a plain file: outputs that are devices,
# FIFOs, links and standard streams, inputs that are FIFOs or devices, and
# text with control bytes shown on a terminal (a pseudo-terminal made by
# run_on_terminal) or sent through a pipe.
set -u
kvr="$1"
on_terminal="$2"
source "$(dirname "$0")/checks.sh"
has() { LC_ALL=C grep -qF -- "$2" "$1"; }
lacks() { ! has "$@"; }
# True when the file holds no byte a terminal acts on: C0 but tab and LF, DEL.
no_controls() { ! LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$1"; }
no_temporary_files() { ! find . -name '~KV*' | grep -q .; }

# A comment and a menu item with a window title, a clear screen, a DEL, the
# C1 control CSI in UTF-8 (C2 9B) and a lone 9B byte, which is CSI to an
# 8-bit terminal.
printf "b: button (menu(m)) mouse (left (b))\nm: menu (item('A\e[2JB'))\n%s\n" \
  $'comment (\'t\e]0;PWNED\a \e[2J \x7f \xc2\x9b \x9b\tend\')' > E.KVR
"$kvr" E > /dev/null
check "the program with control bytes compiles" test -s E.COM
"$kvr" --decompile E.COM > piped.KVR
cp E.COM original.COM

# -- Text reaches a terminal escaped and a pipe exact --------------------------
"$on_terminal" "$kvr" --decompile E.COM > shown.txt; status=$?
check "decompiling to a terminal exits 0" test "$status" -eq 0
check "the terminal gets no control byte" no_controls shown.txt
check "the title sequence is shown escaped" has shown.txt '^[]0;PWNED^G'
check "clear screen, DEL and CSI are shown escaped" has shown.txt '^[[2J ^? M-^['
check "a tab reaches the terminal" has shown.txt $'\tend'
check "a pipe gets the exact bytes" has piped.KVR $'\e]0;PWNED\a \e[2J \x7f \xc2\x9b \x9b\tend'
cp piped.KVR BACK.KVR && "$kvr" BACK > /dev/null
check "the piped source compiles back to the same program" cmp -s BACK.COM E.COM

# Which C1 controls a terminal acts on depends on its charset.
LC_ALL=C "$on_terminal" "$kvr" --decompile E.COM > shown_8bit.txt
check "an 8-bit terminal gets CSI escaped wherever it is" has shown_8bit.txt $'\xc2M-^[ M-^[\tend'
check "a UTF-8 terminal gets the lone 9B byte" has shown.txt $'M-^[ \x9b\tend'

"$on_terminal" "$kvr" --decompile E.COM -o /proc/self/fd/1 > shown_o.txt
check "decompiling to -o /proc/self/fd/1 on a terminal escapes the same" cmp -s shown_o.txt shown.txt

"$on_terminal" "$kvr" -l E > listing.txt
"$kvr" -l E > listing_piped.txt
check "a listing on a terminal is escaped" has listing.txt "item('A^[[2JB')"
check "a listing on a terminal has no control byte" no_controls listing.txt
check "a piped listing is exact" has listing_piped.txt $'\'A\e[2JB\''

printf "comment ('\e]0;PWNED\a') nonsense\n" > BAD.KVR
"$on_terminal" "$kvr" BAD > report.txt; status=$?
check "an error on a terminal still exits 1" test "$status" -eq 1
check "the echoed line of an error is escaped" has report.txt "comment ('^[]0;PWNED^G') nonsense"
check "the error report has no control byte" no_controls report.txt
"$on_terminal" "$kvr" --diagnostics=gnu --color=never BAD > report.txt
check "editor-form reports are escaped too" no_controls report.txt
cp BAD.KVR $'\e[2JBAD.KVR'
"$on_terminal" "$kvr" --diagnostics=gnu $'\e[2JBAD.KVR' > report.txt
check "editor-form reports are coloured on a terminal" \
  has report.txt $'\e[1m^[[2JBAD.KVR:1:24:\e[m \e[1;31merror:\e[m Invalid statement'
for plain in "NO_COLOR=1" "TERM=dumb"; do
  env "$plain" "$on_terminal" "$kvr" --diagnostics=gnu BAD > report.txt
  check "$plain keeps a terminal's reports plain" no_controls report.txt
done

"$on_terminal" "$kvr" --dump $'\e[2J.COM' > errors.txt
check "a file name on standard error is escaped" has errors.txt '^[[2J.COM cannot be opened'
check "standard error gets no control byte" no_controls errors.txt

"$on_terminal" "$kvr" --preview E.COM > preview.txt
check "a preview on a terminal keeps its own colours" has preview.txt $'\e[0;7m│'
check "a preview shows the item's ESC as its glyph" has preview.txt "A←[2JB"
check "a preview sends no ESC of the item" lacks preview.txt $'\e[2J'

# -- Outputs that are not regular files -------------------------------------
ln -s /dev/null to_null.KVR
"$kvr" --decompile E.COM -o to_null.KVR; status=$?
check "a link to /dev/null is written through" test "$status" -eq 0 -a -L to_null.KVR
check "/dev/null stays a device" test -c /dev/null
if mknod null_node c 1 3 2> /dev/null; then  # as root, as CI runs
  "$kvr" --decompile E.COM -o null_node; status=$?
  check "a device node is written through" test "$status" -eq 0 -a -c null_node
fi

mkfifo out.fifo
timeout 20 cat out.fifo > from_fifo.KVR &
reader=$!
timeout 20 "$kvr" --decompile E.COM -o out.fifo; status=$?
wait "$reader"
check "a FIFO is written through" test "$status" -eq 0 -a -p out.fifo
check "the FIFO's reader gets the source" cmp -s from_fifo.KVR piped.KVR

# The standard streams by their names in /dev, through links of this folder
# (so that a fault replaces a link here, never the machine's /dev).
ln -s /dev/stdout stdout.KVR
ln -s /dev/stderr stderr.KVR
"$kvr" --decompile E.COM -o stdout.KVR > to_stdout.KVR; status=$?
check "/dev/stdout into a file writes the file" test "$status" -eq 0
check "/dev/stdout gets the exact source" cmp -s to_stdout.KVR piped.KVR
check "the link to /dev/stdout stays" test -L stdout.KVR
echo first > appended.KVR
"$kvr" --decompile E.COM -o stdout.KVR >> appended.KVR
check "/dev/stdout appends as the stream does" cmp -s appended.KVR <(echo first; cat piped.KVR)
"$kvr" --decompile E.COM -o stderr.KVR 2> to_stderr.KVR
check "/dev/stderr writes standard error" cmp -s to_stderr.KVR piped.KVR
"$kvr" --decompile E.COM -o stdout.KVR | cat > through_pipe.KVR
check "/dev/stdout into a pipe" cmp -s through_pipe.KVR piped.KVR
ln -s /proc/self/fd/1 to_fd1.KVR
"$kvr" --decompile E.COM -o to_fd1.KVR > via_link.KVR
check "a link to /proc/self/fd/1 writes standard output" cmp -s via_link.KVR piped.KVR
check "the link to /proc/self/fd/1 stays" test -L to_fd1.KVR

: > other.KVR
"$kvr" --decompile E.COM -o /dev/fd/3 3> other.KVR 2> errors.txt; status=$?
check "another open file reached through /proc is refused" test "$status" -eq 1 -a ! -s other.KVR
check "the refusal says to name the file" has errors.txt "/dev/fd/3 cannot be written: it leads through /proc"
"$kvr" --decompile E.COM -o stdout.KVR >&- 2> errors.txt; status=$?
check "a closed standard output is refused" test "$status" -eq 1 -a -L stdout.KVR
check "the refusal says so" has errors.txt "kvr: stdout.KVR cannot be written: it leads to no open file"

mkdir folder.KVR
"$kvr" --decompile E.COM -o folder.KVR 2> errors.txt; status=$?
check "a folder is refused" test "$status" -eq 1 -a -d folder.KVR
check "the folder's refusal says why" has errors.txt "kvr: folder.KVR cannot be written: it is a folder"
"$kvr" --decompile E.COM -o nowhere/X.KVR 2> errors.txt; status=$?
check "a missing folder is refused with the system's reason" \
  has errors.txt "kvr: nowhere/X.KVR cannot be created: No such file or directory"

cp E.KVR FULL.KVR && ln -s /dev/full FULL.COM
"$kvr" FULL > report.txt; status=$?
check "a device that fails a write fails the compilation" test "$status" -eq 1 -a -L FULL.COM
check "the write failure is reported" \
  has report.txt "Output file FULL.COM cannot be written: No space left on device"
cp E.KVR DIR.KVR && mkdir DIR.COM
"$kvr" DIR > report.txt 2> errors.txt; status=$?
check "a folder named as the menu program is refused" test "$status" -eq 1 -a -d DIR.COM
check "the refusal keeps the compiler's words" grep -qx "Output file DIR.COM cannot be opened." report.txt
check "and gives the reason on standard error" has errors.txt "kvr: DIR.COM cannot be written: it is a folder"
check "no temporary file is left" no_temporary_files

# -- Inputs must be regular files -------------------------------------------
mkfifo in.COM in.KVR
for command in "--dump in.COM" "--decompile in.COM" "--preview in.COM" "--preview in.KVR" \
  "--preview-png pictures in.COM"; do
  # shellcheck disable=SC2086  # the words of the command
  timeout 20 "$kvr" $command > /dev/null 2> errors.txt; status=$?
  check "kvr $command on a FIFO with no writer exits 1 at once" test "$status" -eq 1
  check "kvr $command names the FIFO" has errors.txt "in.${command##*.} is a FIFO, not a regular file"
done
"$kvr" --dump /dev/zero 2> errors.txt; status=$?
check "a device as input is refused" test "$status" -eq 1
check "the device is named" has errors.txt "kvr: /dev/zero is a character device, not a regular file"
"$kvr" --decompile . 2> errors.txt
check "a folder as input is refused" has errors.txt "kvr: . is a folder, not a regular file"
"$kvr" --dump absent.COM 2> errors.txt
check "a missing input gets the system's reason" \
  has errors.txt "kvr: absent.COM cannot be opened: No such file or directory"
"$kvr" absent > report.txt 2> errors.txt
check "a missing source keeps the compiler's words" grep -qx "Input file absent.KVR cannot be opened." report.txt
check "and gives the reason on standard error" \
  has errors.txt "kvr: absent.KVR cannot be opened: No such file or directory"
# A device as the source would be read for ever: it is refused before
# anything is written, as a folder is. A FIFO is still read as it comes.
ln -s /dev/zero zero.KVR
for source in zero.KVR /dev/zero; do
  for form in dos gnu; do
    timeout 20 "$kvr" --diagnostics=$form "$source" > out.txt 2> errors.txt; status=$?
    check "a device source ($source, $form) exits 1 at once" test "$status" -eq 1
    check "no temporary file is made for a device source ($source, $form)" no_temporary_files
  done
done
timeout 20 "$kvr" zero.KVR > report.txt 2> errors.txt
check "a device source gets the compiler's words" \
  grep -qx "Input file zero.KVR cannot be opened." report.txt
check "a device source gets its reason" grep -qx "kvr: zero.KVR is a character device" errors.txt
timeout 20 "$kvr" --diagnostics=gnu zero.KVR 2> errors.txt
check "a device source in the editor form" \
  grep -qx "kvr: error: cannot open zero.KVR: it is a character device" errors.txt
rm -f zero.KVR
mkfifo fifo_source.KVR
timeout 20 cat E.KVR > fifo_source.KVR &
timeout 20 "$kvr" fifo_source > /dev/null; status=$?
wait
check "a FIFO source is compiled" test "$status" -eq 0 -a -s fifo_source.COM
rm -f fifo_source.KVR fifo_source.COM

check "the menu program read in every run is unchanged" cmp -s E.COM original.COM
report kvr_files_and_terminals
