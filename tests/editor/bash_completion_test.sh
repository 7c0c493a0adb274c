#!/usr/bin/env bash
# The bash completion of kvr and kvr-install, loaded as bash-completion loads
# it and called as bash calls it, in a folder of menu sources, menu programs,
# floppy images and other files. Each case is a command line, the cursor at its
# end, and the completions expected in byte order, "+" after the last one
# when no blank is to follow it.
# Arguments: the folder of the completion files, then the kvr and kvr-install
# programs.
set -euo pipefail
completions=$1
kvr=$2
kvr_install=$3
helpers=/usr/share/bash-completion/bash_completion
if [ ! -f "$helpers" ]; then
  echo "$helpers is missing: install bash-completion (scripts/install-deps.sh does)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/files" "$work/files/sub"
# The completion runs the programs by the names typed, for their --help.
ln -s "$(realpath "$kvr")" "$work/bin/kvr"
ln -s "$(realpath "$kvr_install")" "$work/bin/kvr-install"
export PATH="$work/bin:$PATH"
cd "$work/files"
touch A.KVR b.kvr C.COM d.com X.IMG y.ima notes.txt

# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completions/kvr"
# shellcheck source=/dev/null
source "$completions/kvr-install"

# Outside a real completion compopt cannot set options: note the one asked for.
no_blank=
compopt() {
  [[ " $* " == *" -o nospace "* ]] && no_blank=+
  return 0
}

# The completions of a line, with the words as readline splits them: at
# blanks, with "=" and ":" words of their own.
completions_of() {
  local line=$1 spaced
  spaced=${line//=/ = }
  spaced=${spaced//:/ : }
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$spaced"
  [[ $line == *[\ =:] ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  no_blank=
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -E 's/.*-F ([^ ]+).*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  echo "$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs)$no_blank"
}

failed=0
while IFS='|' read -r line expected; do
  [[ -z $line || $line == \#* ]] && continue
  found=$(completions_of "$line")
  if [[ $found != "$expected" ]]; then
    echo "'$line': expected '$expected', found '$found'"
    failed=1
  fi
done <<'CASES'
# kvr: options from its --help, with their values
kvr --dia|--diagnostics=+
kvr --diagnostics=|dos gnu
kvr --diagnostics=g|gnu
kvr --preview --color=a|always auto
kvr --pr|--preview --preview-png
# kvr: sources to compile, programs to read back, folders for pictures
kvr |A.KVR b.kvr sub
kvr -l b|b.kvr
kvr --dump |C.COM d.com sub
kvr --decompile C.COM -o n|notes.txt
kvr --preview |A.KVR C.COM b.kvr d.com sub
kvr --preview-png |sub
kvr --preview-png sub |A.KVR C.COM b.kvr d.com sub
kvr --try |A.KVR C.COM b.kvr d.com sub
kvr --try C.COM --events n|notes.txt
kvr --try C.COM --mi|--mickeys=+
# kvr-install: options, drives and ports as NAME=VALUE, new disks and their sizes
kvr-install --ne|--new-disk
kvr-install --drive b|B=+
kvr-install --drive B=|X.IMG sub y.ima
kvr-install --drive=C=s|sub
kvr-install --port COM|COM1= COM2= COMD=+
kvr-install --port COM2=n|none notes.txt
kvr-install --new-disk |X.IMG sub y.ima
kvr-install --new-disk X.IMG |1200 1440 160 180 2880 320 360 720
kvr-install --new-disk X.IMG 360 |
# kvr-install: the application, in the case typed, then its DOS switches
kvr-install W|WORDSTAR WP WRITE WS
kvr-install --drive B=sub lo|lotus
kvr-install --drive B=sub --port COM1=none FRAME|FRAMEWORK
kvr-install LOTUS |
kvr-install LOTUS B: /|/1 /2 /D /M
CASES

# A port's value offers the machine's serial devices, whichever it has.
found=" $(completions_of "kvr-install --port COM1=") "
for device in /dev/ttyS* /dev/ttyUSB*; do
  [[ -e $device ]] || continue
  if [[ $found != *" $device "* ]]; then
    echo "'kvr-install --port COM1=': $device not offered, found '$found'"
    failed=1
  fi
done
exit "$failed"
