# Sourced by the command-line tests: the rest of the test runs in a new
# temporary folder, removed when it ends. `check DESCRIPTION COMMAND...`
# counts one check, which passes when the command succeeds; `report NAME`
# prints the counts and fails when any check failed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
passes=0

check() {
  local description="$1"
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $description"
    failures=$((failures + 1))
  fi
}

report() {
  echo "$1: $passes passed, $failures failed"
  test "$failures" -eq 0
}
