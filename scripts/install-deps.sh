#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, skipping those already present.
set -euo pipefail
packages=(cmake g++ make nasm nodejs libgtest-dev libunicorn-dev libbenchmark-dev clang lld binaryen g++-multilib dosbox mtools dosfstools clang-format tmux
  console-setup-linux libpng-dev zlib1g-dev vim groff-base dpkg-dev file nlohmann-json3-dev neovim
  lintian strace bash-completion)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
