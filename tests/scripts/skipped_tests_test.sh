#!/usr/bin/env bash
# Checks zelk_ctest (scripts_common.sh), the CTest run of test.sh, with the real CTest on a small
# project of stand-in tests:
# - a test that GoogleTest skips (as gtest_discover_tests registers it), a script test that
#   skips with exit 77, and a skip inside a whole test binary that passes after 20 KB of output
#   are each named with the reason their output gives;
# - the passing tests and CTest's own list of the tests that did not run are left out, the
#   summary is shown and the status is CTest's;
# - a failing test is shown with its output, and its status is returned.
# usage: skipped_tests_test.sh SOURCE-FOLDER
set -euo pipefail
root="$(cd "$1" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
zelk_scratch "zelk skipped test"

mkdir -p "$scratch/project"
# What GoogleTest prints for a skipped test, given its name and reason.
cat >"$scratch/project/gtest_skip.sh" <<'SH'
echo "[ RUN      ] $1"
echo "/src/tests/SomeTest.cpp:100: Skipped"
echo "$2"
echo ""
echo "[  SKIPPED ] $1 (0 ms)"
SH
cat >"$scratch/project/whole_binary.sh" <<'SH'
for i in $(seq 1 400); do
    echo "[ RUN      ] Window.Case$i"
    echo "[       OK ] Window.Case$i (1 ms)"
done
sh "$(dirname "$0")/gtest_skip.sh" Window.NeedsAManager "needs a window manager"
echo "[  PASSED  ] 400 tests."
SH
cat >"$scratch/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME Scan.UnreadableFolder
    COMMAND sh ${CMAKE_SOURCE_DIR}/gtest_skip.sh Scan.UnreadableFolder
            "permissions are not enforced for root")
set_tests_properties(Scan.UnreadableFolder PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME PackageLists
    COMMAND sh -c "echo checking the lists; echo 'skipped: no package lists here'; exit 77")
set_tests_properties(PackageLists PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME WholeBinary COMMAND sh ${CMAKE_SOURCE_DIR}/whole_binary.sh)
add_test(NAME Passing COMMAND sh -c "echo all well")
add_test(NAME Failing COMMAND sh -c "echo the reason it failed; exit 1")
CMAKE
cmake -S "$scratch/project" -B "$scratch/build" >/dev/null

# run CTEST-OPTIONS...: zelk_ctest in the build folder; prints its output and then its status.
run() {
    (cd "$scratch/build" && source "$root/scripts_common.sh" && zelk_ctest "$@" 2>&1 &&
        echo "status 0") || echo "status $?"
}

out="$(run -E Failing)"
for want in "Skipped tests (3), with their reasons:" \
    "  Scan.UnreadableFolder: permissions are not enforced for root" \
    "  PackageLists: no package lists here" \
    "  WholeBinary: Window.NeedsAManager: needs a window manager" \
    "100% tests passed, 0 tests failed out of 4" "status 0"; do
    grep -qxF -- "$want" <<<"$out" || fail "the line '$want' is missing: $out"
done
for unwanted in "Passing" "did not run" "Start "; do
    grep -qF -- "$unwanted" <<<"$out" && fail "'$unwanted' is shown: $out"
done

out="$(run -R Failing)"
grep -qxF "the reason it failed" <<<"$out" || fail "the failing test's output is missing: $out"
grep -qE '^status [1-9]' <<<"$out" || fail "the failing run's status is not returned: $out"
grep -qF "Skipped tests" <<<"$out" && fail "a run without skips names skipped tests: $out"

[ "$failures" -eq 0 ] || exit 1
echo "skipped tests are named with their reasons"
