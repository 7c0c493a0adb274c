#!/usr/bin/env bash
# The vim files for menu sources in a headless vim without any configuration
# but them: the file type of .KVR and .kvr files, the comment form, the syntax
# groups of the language's words (lists made from the compiler's tables), and
# :make, which runs kvr and lands on each report.
# Arguments: the kvr program, then the folder holding the vim files as vim
# reads them (ftdetect/, ftplugin/, compiler/, syntax/).
set -euo pipefail
kvr=$1
vim_files=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=headless_vim.sh
source "$here/headless_vim.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/highlighting.kvr" "$here/REPORTS.KVR" "$here/expected_vim_files.txt" "$work/"
echo "not a menu source" >"$work/notes.txt"
# :make runs "kvr" from the PATH, as it would for a user.
mkdir "$work/bin"
ln -s "$(cd "$(dirname "$kvr")" && pwd)/$(basename "$kvr")" "$work/bin/kvr"
cd "$work"
PATH="$work/bin:$PATH" headless_vim --cmd "set runtimepath^=$vim_files" \
  -S "$here/vim_files_checks.vim" >vim.log 2>&1 || true
if [ ! -f results.txt ]; then
  echo "vim wrote no results:"
  cat vim.log
  exit 1
fi
if ! diff -u expected_vim_files.txt results.txt; then
  echo "vim read the menu sources differently (- expected, + found); what vim printed:"
  cat vim.log
  exit 1
fi
