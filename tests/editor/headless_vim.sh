# Sourced by the editor tests: vim as they run it, headless in Ex mode,
# without any configuration, viminfo or swap file, and without a keyboard.
if ! command -v vim >/dev/null; then
  echo "vim is missing (scripts/install-deps.sh installs it)"
  exit 1
fi
headless_vim() {
  vim -Nu NONE -i NONE -n -es "$@" </dev/null
}
