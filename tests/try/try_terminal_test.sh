#!/usr/bin/env bash
# kvr --try in a real terminal: tmux runs it in a pane, the mouse is xterm's
# SGR reports sent with `send-keys -l`, and the pane is captured and compared
# with what --preview draws. After q, Ctrl-C, SIGTERM, SIGHUP and a source
# with errors, the terminal is as it was: the shell's screen, no mouse
# reporting, the cursor shown, the same stty settings.
# Usage: try_terminal_test.sh KVR EXAMPLES_FOLDER
set -u
kvr="$1"
examples="$2"
source "$(dirname "$0")/../cli/checks.sh"

if ! command -v tmux > /dev/null; then
  echo "tmux is not installed: skipped"
  exit 77
fi
socket="kvr-try-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2> /dev/null; rm -rf "$work"' EXIT

# A shell with a plain prompt in a pane of 100 x 30 cells.
tmux_ new-session -d -x 100 -y 30 "env LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile"
tmux_ set-option -g status off
pane() { tmux_ capture-pane -p; }
modes() { tmux_ display-message -p '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}'; }
# Waits up to 10 s for the pane to show TEXT; a failed check when it does not.
wait_for() {
  local tries=0
  until pane | grep -qF -- "$1"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
      echo "FAILED: the pane never showed: $1"
      pane
      failures=$((failures + 1))
      return 1
    fi
    sleep 0.05
  done
}
run() { tmux_ send-keys -l "$1" && tmux_ send-keys Enter; }
mouse() { tmux_ send-keys -l "$1"; sleep 0.1; }

run "cd $(printf %q "$work")"
run "stty -g > stty.before; clear"
wait_for '$'
modes > modes.before
check "the shell's terminal has no mouse reporting and shows the cursor" \
  test "$(cat modes.before)" = "0 0 0 1"

# The main menu of LOTUS as --preview draws it, without its heading (and
# without the blanks that end its lines, which a capture drops).
LC_ALL=C.UTF-8 "$kvr" --preview --color=never "$examples/LOTUS.KVR" |
  grep -A25 '^main (menu' | tail -n 25 | sed 's/ *$//' > main.txt

# kvr --try FILE under sh, which reports the status even when a signal
# ended kvr (an interactive bash would drop the rest of the line).
start() {
  run "clear; sh -c '\"\$0\" --try \"\$1\"; echo EXIT=\$?' $(printf %q "$kvr") $(printf %q "$1")"
  wait_for 'q leaves'
}
kvr_pid() { pgrep -P "$(pgrep -P "$(tmux_ display-message -p '#{pane_pid}')" -x sh)" -x kvr; }
# The terminal is back as before: the shell's screen, its modes, its stty.
check_restored() {
  wait_for "EXIT=$2"
  check "$1: the terminal leaves the alternate screen and the mouse" test "$(modes)" = "$(cat modes.before)"
  run "stty -g > stty.after; cmp -s stty.before stty.after && echo STTY=same"
  wait_for 'STTY=same'
  check "$1: the stty settings are as before" pane | grep -qF 'STTY=same'
  run 'clear'
}

# -- LOTUS driven by the mouse -----------------------------------------------
start "$examples/LOTUS.KVR"
check "on the alternate screen, every motion reported in SGR form, no cursor" test "$(modes)" = "1 1 1 0"
check "the status line shows the cursor in force" pane | grep -qF 'Cursor: cells'
mouse $'\e[<35;40;12M'                 # the pointer comes in
mouse $'\e[<0;40;12M\e[<2;40;12M'      # both buttons down
mouse $'\e[<0;40;12m\e[<2;40;12m'      # and up: the main menu
wait_for 'Back to the sheet'
pane | head -n 25 > shown.txt
check "the main menu pops up as --preview draws it" diff -u main.txt shown.txt
mouse $'\e[<35;40;18M'  # 6 rows: 96 mickeys, 2 swallowed, 11 items down
mouse $'\e[<0;40;18M'
mouse $'\e[<0;40;18m'   # Recalculate
wait_for 'Menus typed: [f9]'
check "the menu closed" test "$(pane | head -n 25 | tr -d ' \n')" = ""
mouse $'\e[<35;42;18M'  # 2 columns: 16 mickeys, 2 swallowed, 14 >= 12: one step
wait_for 'Menus typed: [f9] [right]'
tmux_ send-keys -l 'x'
wait_for 'Keyboard: "x"'
tmux_ send-keys F5
wait_for 'Keyboard: "x" [f5]'
tmux_ send-keys -l 'q'
check_restored "q" 0

# -- Every example: its main menu as --preview draws it, and two left clicks
# type what the same events type in a script ----------------------------------
clicks=$'buttons leftright\nbuttons none\npress left\nrelease left\npress left\nrelease left\n'
for source in "$examples"/*.KVR; do
  name=$(basename "$source" .KVR)
  LC_ALL=C.UTF-8 "$kvr" --preview --color=never "$source" |
    grep -A25 '^main (menu' | tail -n 25 | sed 's/ *$//' > "$name.main"
  expected=$(printf '%s' "$clicks" | "$kvr" --try "$source" --events - | paste -sd ' ')
  start "$source"
  mouse $'\e[<35;40;12M\e[<0;40;12M\e[<2;40;12M'
  mouse $'\e[<0;40;12m\e[<2;40;12m'
  wait_for "$(sed -n '/[^ ]/p' "$name.main" | tail -n 1 | sed 's/^ *//')"
  pane | head -n 25 > "$name.shown"
  check "$name: the main menu pops up as --preview draws it" cmp -s "$name.main" "$name.shown"
  mouse $'\e[<0;40;12M'
  mouse $'\e[<0;40;12m\e[<0;40;12M'
  mouse $'\e[<0;40;12m'
  typed=$(echo "Menus typed: $expected" | sed 's/ *$//')  # as a capture shows it
  wait_for "$typed"
  check "$name: two clicks type ${expected:-nothing}" test "$(pane | sed -n 26p | sed 's/ *$//')" = "$typed"
  tmux_ send-keys -l 'q'
  wait_for 'EXIT=0'
  check "$name: the terminal is back" test "$(modes)" = "$(cat modes.before)"
  run 'clear'
done

# -- Both buttons through the middle one; Ctrl-C leaves ----------------------
start "$examples/PLAIN.KVR"
mouse $'\e[<35;10;5M\e[<1;10;5M'
mouse $'\e[<1;10;5m'
wait_for 'Close this menu'
tmux_ send-keys C-c
check_restored "Ctrl-C" 0

# -- Signals end it by their own status, the terminal restored first ---------
for signal in TERM HUP INT; do
  start "$examples/PLAIN.KVR"
  mouse $'\e[<35;10;5M\e[<1;10;5M'
  mouse $'\e[<1;10;5m'
  wait_for 'Close this menu'
  kill "-$signal" "$(kvr_pid)"
  case $signal in TERM) status=143 ;; HUP) status=129 ;; INT) status=130 ;; esac
  check_restored "SIG$signal" "$status"
done

# -- Refusals never touch the terminal ---------------------------------------
printf 'mouse(left(nowhere))\n' > BROKEN.KVR
run "$(printf %q "$kvr") --try BROKEN.KVR; echo EXIT=\$?"
wait_for 'EXIT=1'
check "a source with errors shows its reports" pane | grep -qF 'nowhere'
check_restored "a source with errors" 1
run "TERM=dumb $(printf %q "$kvr") --try $(printf %q "$examples/PLAIN.KVR"); echo EXIT=\$?"
wait_for 'EXIT=1'
check "TERM=dumb is told why" pane | grep -qF 'does not report the mouse'
check_restored "TERM=dumb" 1
tmux_ resize-window -x 79 -y 30
run "$(printf %q "$kvr") --try $(printf %q "$examples/PLAIN.KVR"); echo EXIT=\$?"
wait_for 'EXIT=1'
check "a small terminal is told the size it needs" pane | grep -qF 'needs 80 x 27'
check_restored "a small terminal" 1

"$kvr" --try "$examples/PLAIN.KVR" < /dev/null > out.txt 2>&1
status=$?
check "no terminal: status 1" test "$status" -eq 1
check "no terminal: told to give a script" grep -qF -- '--events SCRIPT' out.txt

report try_terminal
