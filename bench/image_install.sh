#!/usr/bin/env bash
# How long an installation onto a floppy image takes, against what the same change costs with the
# tools of the field: a copy of the image (cp) plus one mcopy of the same files onto it. Prints
# both medians and their ratio; the installer aims at a ratio under 2. Run by hand after a build:
#
#   bash bench/image_install.sh [BUILD_FOLDER] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-50}
installer=$(realpath "$build/installer/posix/kvr-install")
menus=$(realpath "$build/examples/menus")
[ -x "$installer" ] || { echo "no $installer: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/release"
cp "$menus/M_LOTUS.COM" "$work/release/"
head -c 9000 /dev/urandom >"$work/release/TALVORIN.COM"
"$installer" --new-disk "$work/EMPTY.IMG" 1440 >/dev/null
export HOME=/dev/null MTOOLSRC=/dev/null LC_ALL=C MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1

# The batch files an installation writes, so that mcopy copies the same four files.
(cd "$work/release" && "$installer" --drive B="$work/EMPTY.IMG" --port COM1=none --port COM2=none \
  LOTUS </dev/null >/dev/null)
mkdir "$work/files"
for name in M_LOTUS.COM TALVORIN.COM AUTOEXEC.BAT MOUSE.BAT; do
  mtype -i "$work/EMPTY.IMG" "::$name" >"$work/files/$name"
done
rm "$work/EMPTY.IMG"
"$installer" --new-disk "$work/EMPTY.IMG" 1440 >/dev/null

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

tools=()
durable=()
install=()
for ((run = 0; run < runs; run++)); do
  rm -f "$work/COPY.IMG" "$work/B.IMG"
  start=$(now)
  cp "$work/EMPTY.IMG" "$work/COPY.IMG"
  mcopy -i "$work/COPY.IMG" "$work/files/"* ::
  tools+=($(($(now) - start)))
  # The same, made durable as the installer makes its image: the copy synced before it counts.
  sync "$work/COPY.IMG"
  durable+=($(($(now) - start)))

  cp "$work/EMPTY.IMG" "$work/B.IMG"
  start=$(now)
  (cd "$work/release" && "$installer" --drive B="$work/B.IMG" --port COM1=none --port COM2=none \
    LOTUS </dev/null >/dev/null)
  install+=($(($(now) - start)))
done

tools_median=$(printf '%s\n' "${tools[@]}" | median)
durable_median=$(printf '%s\n' "${durable[@]}" | median)
install_median=$(printf '%s\n' "${install[@]}" | median)
echo "cp of the image + one mcopy of the files:        $((tools_median / 1000)) us (median of $runs)"
echo "the same, then the copy synced to the disk:      $((durable_median / 1000)) us (median of $runs)"
echo "kvr-install onto the image (synced, renamed):    $((install_median / 1000)) us (median of $runs)"
awk -v a="$install_median" -v b="$tools_median" -v d="$durable_median" \
  'BEGIN { printf "ratio: %.2f (the aim is under 2); against the synced copy: %.2f\n", a / b, a / d }'
