#!/usr/bin/env bash
# Times the kvr program against its goals and prints each as a ratio, with
# whether it is met:
#   - a comment-heavy source: at most 4 times `wc -l` on the same file;
#   - a definition-heavy source: at least 200 MB/s, and at its peak at most 2
#     bytes of memory per source byte beyond what a small compile holds;
#   - a small compile: at most 2 times /bin/true;
#   - 10 times the labels, the keystroke sequences or the menu items: at most
#     11 times the time;
#   - the language server with a document of 10,000,000 empty lines open (each
#     byte a line, the worst case of its line index): at its peak at most 8
#     bytes of memory per document byte beyond what it holds with an empty one;
#   - 50,000 warnings in the editor form: at most 1.5 times the DOS form.
# Sources and menu programs live on tmpfs (/dev/shm), so that the disk is not
# what is measured; the menu program is still renamed into place durably.
# Each figure is the fastest of several runs. Usage: bench/run.sh [BUILD_FOLDER];
# KVR=PROGRAM times another kvr (an earlier build, say) with the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j"$(nproc)" --target kvr kvr_bench_source kvr_process_timer >/dev/null
kvr=${KVR:-$build/kvr}
write_source=$build/bench/kvr_bench_source
timer=$build/bench/kvr_process_timer

if [ -d /dev/shm ]; then
  work=$(mktemp -d /dev/shm/kvr-bench.XXXXXX)
else
  work=$(mktemp -d)
  echo "no /dev/shm: the files are on $(df --output=fstype "$work" | tail -1)"
fi
trap 'rm -rf "$work"' EXIT

# measure RUNS COMMAND...: the fastest run's microseconds, the median's, the largest peak in KB.
measure() { "$timer" "$@"; }
# The same for two commands, timed in turns, so that a busy moment of the
# machine falls on both: the first's figures, then the second's.
measure_pair() {  # RUNS "COMMAND A" "COMMAND B"
  local best_a="" best_b=""
  for _ in 1 2 3; do
    # shellcheck disable=SC2086
    local a b
    a=$(measure "$1" $2)
    b=$(measure "$1" $3)
    if [ -z "$best_a" ] || [ "$(field "$a" 1)" -lt "$(field "$best_a" 1)" ]; then best_a=$a; fi
    if [ -z "$best_b" ] || [ "$(field "$b" 1)" -lt "$(field "$best_b" 1)" ]; then best_b=$b; fi
  done
  echo "$best_a"
  echo "$best_b"
}
field() { echo "$1" | cut -d' ' -f"$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v value="$1" -v goal="$2" -v sense="$3" \
  'BEGIN { met = sense == "max" ? value <= goal : value >= goal; print met ? "met" : "NOT met" }'; }
row() { printf '%-44s %12s   goal %-8s %s\n' "$1" "$2" "$3" "$4"; }

echo "kvr: $kvr"
echo "$(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo

"$write_source" comment_bytes 25000000 "$work/COMMENTS.KVR"
"$write_source" definitions_bytes 20000000 "$work/DEFS.KVR"
"$write_source" small 0 "$work/SMALL.KVR"

{ read -r wc_run; read -r comments_run; } < <(measure_pair 3 "/usr/bin/wc -l $work/COMMENTS.KVR" \
  "$kvr $work/COMMENTS.KVR")
comments_ratio=$(ratio "$(field "$comments_run" 1)" "$(field "$wc_run" 1)")
row "comment-heavy source (25 MB), times wc -l" "$comments_ratio" "<= 4" \
  "$(verdict "$comments_ratio" 4 max)  ($(field "$comments_run" 1) us against $(field "$wc_run" 1) us)"

small_run=$(measure 51 "$kvr" "$work/SMALL.KVR")
defs_run=$(measure 5 "$kvr" "$work/DEFS.KVR")
defs_bytes=$(stat -c %s "$work/DEFS.KVR")
defs_speed=$(awk -v b="$defs_bytes" -v t="$(field "$defs_run" 1)" 'BEGIN { printf "%.0f", b / t }')
row "definition-heavy source (20 MB), MB/s" "$defs_speed" ">= 200" \
  "$(verdict "$defs_speed" 200 min)  ($(field "$defs_run" 1) us)"
defs_memory=$(awk -v peak="$(field "$defs_run" 3)" -v base="$(field "$small_run" 3)" \
  -v b="$defs_bytes" 'BEGIN { printf "%.2f", (peak - base) * 1024 / b }')
row "  peak memory, bytes per source byte" "$defs_memory" "<= 2" \
  "$(verdict "$defs_memory" 2 max)  ($(field "$defs_run" 3) KB at the peak, a small compile $(field "$small_run" 3) KB)"

{ read -r true_run; read -r small_run; } < <(measure_pair 51 /bin/true "$kvr $work/SMALL.KVR")
small_ratio=$(ratio "$(field "$small_run" 1)" "$(field "$true_run" 1)")
row "small compile ($(stat -c %s "$work/SMALL.KVR") bytes), times /bin/true" "$small_ratio" "<= 2" \
  "$(verdict "$small_ratio" 2 max)  ($(field "$small_run" 1) us against $(field "$true_run" 1) us; medians $(field "$small_run" 2) and $(field "$true_run" 2))"

for shape in labels sequences menu_items; do
  "$write_source" "$shape" 20000 "$work/ONE.KVR"
  "$write_source" "$shape" 200000 "$work/TEN.KVR"
  one=$(measure 5 "$kvr" "$work/ONE.KVR")
  ten=$(measure 5 "$kvr" "$work/TEN.KVR")
  scale=$(ratio "$(field "$ten" 1)" "$(field "$one" 1)")
  row "10 times the $shape, times the time" "$scale" "<= 11" \
    "$(verdict "$scale" 11 max)  ($(field "$one" 1) us for 20000, $(field "$ten" 1) us for 200000)"
done

# An editor's session with the language server: it opens a document of LINES
# empty lines, then shuts the server down. Each line is "\n" in the JSON.
frame() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
lsp_session() {  # LINES OUT
  local open='{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":'
  open+='{"uri":"file:///B.KVR","languageId":"kvr","version":1,"text":"'
  local close='"}}}'
  {
    frame '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
    printf 'Content-Length: %d\r\n\r\n%s' $((${#open} + 2 * $1 + ${#close})) "$open"
    (yes '\n' || true) | head -n "$1" | tr -d '\n'
    printf '%s' "$close"
    frame '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
    frame '{"jsonrpc":"2.0","method":"exit"}'
  } > "$2"
}
lines=10000000
lsp_session 0 "$work/EMPTY.LSP"
lsp_session "$lines" "$work/LINES.LSP"
# One run each: the runs would share one standard input.
empty_run=$(measure 1 "$kvr" --lsp < "$work/EMPTY.LSP")
lines_run=$(measure 1 "$kvr" --lsp < "$work/LINES.LSP")
lsp_memory=$(awk -v peak="$(field "$lines_run" 3)" -v base="$(field "$empty_run" 3)" \
  -v b="$lines" 'BEGIN { printf "%.2f", (peak - base) * 1024 / b }')
row "language server, 10,000,000 lines: bytes/byte" "$lsp_memory" "<= 8" \
  "$(verdict "$lsp_memory" 8 max)  ($(field "$lines_run" 3) KB at the peak, an empty document $(field "$empty_run" 3) KB)"

# Every report of the editor form reaches standard error in one write, as the
# DOS form's reach its buffered standard output.
awk 'BEGIN { for (i = 0; i < 50000; i++) print "menu(item(\047a\047, keys(\047a\047)))" }' \
  >"$work/WARNINGS.KVR"
{ read -r dos_run; read -r gnu_run; } < <(measure_pair 3 "$kvr $work/WARNINGS.KVR" \
  "$kvr --diagnostics=gnu $work/WARNINGS.KVR")
reports_ratio=$(ratio "$(field "$gnu_run" 1)" "$(field "$dos_run" 1)")
row "50,000 warnings, editor form times DOS form" "$reports_ratio" "<= 1.5" \
  "$(verdict "$reports_ratio" 1.5 max)  ($(field "$gnu_run" 1) us against $(field "$dos_run" 1) us)"
