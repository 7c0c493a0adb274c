#!/usr/bin/env bash
# The language server in a real editor: headless Neovim, with its built-in
# client set up as the README says and nothing else, opens an example with mistakes in it (one on a
# line with an accented letter, which Neovim holds as two bytes and the
# protocol counts as one unit) and must show every report on the line and
# columns of the text it concerns.
# Arguments: the kvr program, then the example to break.
set -euo pipefail
kvr=$1
example=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null; then
  echo "nvim is missing (scripts/install-deps.sh installs it)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$work/LOTUS.KVR
sed -e "0,/keys(\[f9\])/s//keys([f99])/" \
  -e "s/item('Function keys...',    menu(fkeys))/item('Touches de fonction é', menu(fkey))/" \
  "$example" >"$source"

export LC_ALL=C.UTF-8
# LINE:FIRST-LAST of `token` within the first line that holds `context`, as
# Neovim counts: bytes from 1, the last one included.
place() {
  local context=$1 token=$2 number=0 line before
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    [[ $line == *"$context"* ]] || continue
    before=${line%%"$context"*}${context%%"$token"*}
    local bytes
    bytes=$(printf '%s' "$before" | wc -c)
    echo "$number:$((bytes + 1))-$((bytes + ${#token}))"
    return
  done <"$source"
  echo "no line holds $context" >&2
  exit 1
}

expected=$work/expected.txt
{
  echo "$(place "é', menu(fkey)" fkey) error Label fkey is not defined"
  echo "$(place "keys([f99])" "]") error Invalid keyname f99"
  echo "$(place "fkeys:" fkeys) warning Label fkeys is not referenced"
} | sort >"$expected"

cd "$work"
export XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work XDG_CACHE_HOME=$work
status=0
PATH=$(cd "$(dirname "$kvr")" && pwd):$PATH SOURCE=$source RESULTS=$work/results.txt \
  EXPECTED=$(wc -l <"$expected") timeout 60 nvim --headless -u "$here/kvr_lsp_setup.lua" -i NONE \
  -n -c "luafile $here/lsp_diagnostics.lua" </dev/null >/dev/null 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "Neovim ended with status $status:"
  cat "$work/results.txt" 2>/dev/null || true
  exit 1
fi
if ! diff -u "$expected" <(sort "$work/results.txt"); then
  echo "Neovim shows the reports elsewhere"
  exit 1
fi

# Without kvr on the PATH or in build/, the set-up says so and opens the file
# as it is, without a Lua error.
mkdir "$work/elsewhere" "$work/only-nvim"
cp "$source" "$work/elsewhere/"
ln -s "$(command -v nvim)" "$work/only-nvim/nvim"
cd "$work/elsewhere"
said=$(PATH=$work/only-nvim "$(command -v timeout)" 60 nvim --headless -u "$here/kvr_lsp_setup.lua" -i NONE -n \
  -c "edit LOTUS.KVR" -c "qall!" </dev/null 2>&1 || true)
if [[ $said != *"kvr is not found"* || $said == *"traceback"* || $said == *E5108* ]]; then
  echo "Neovim without kvr said:"
  echo "$said"
  exit 1
fi
