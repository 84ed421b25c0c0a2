# What the script tests share, sourced at their start: fail, which says what failed and counts it
# in $failures, and zelk_scratch.

# zelk_scratch PREFIX: makes $scratch, a fresh folder in $TMPDIR (or /tmp) whose name begins with
# PREFIX, and removes it at the exit.
zelk_scratch() {
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
    trap 'rm -rf "$scratch"' EXIT
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
