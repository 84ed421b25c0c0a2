#!/usr/bin/env bash
# The names under which CTest lists and reports the tests are for a person to read: a
# parameterised test shows its parameter in words (through PrintTo), not as a dump of bytes,
# and no name runs past a line. usage: test_names_test.sh BUILD-FOLDER
set -euo pipefail
names="$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')"
[ -n "$names" ] || { echo "no tests listed in $1" >&2; exit 1; }
status=0
if grep -n -- '-byte object <' <<<"$names"; then
    echo "FAIL: the names above show a parameter as raw bytes; give its type a PrintTo" >&2
    status=1
fi
if awk 'length > 200 { print; found = 1 } END { exit !found }' <<<"$names"; then
    echo "FAIL: the names above are longer than 200 characters" >&2
    status=1
fi
exit "$status"
