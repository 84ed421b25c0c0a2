#!/usr/bin/env bash
# Installs what is missing (what run.sh installs and what the tests add), builds, fuzzes every
# reader of outside input for a bounded time in a clang build of its own (fuzz/run_all.sh), then
# runs every test through CTest. Before them a Release build is made (as the README installs it)
# and its install is checked. All stages always run; the script fails when any does.
# A passing run prints its stages, one line per fuzz target and CTest's summary; a failing test
# is printed in full. CTest's summary line closes the output.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages "${ZELK_RUN_PACKAGES[@]}" "${ZELK_TEST_PACKAGES[@]}"

echo "== Building into $ZELK_BUILD"
zelk_build -DZELK_BUILD_TESTS=ON

# The build that the README installs: Release (-O3), with warnings as errors in CI as well, then
# installed stripped into a scratch prefix, started, and uninstalled
# (tests/scripts/install_test.sh).
echo "== Release build into $ZELK_RELEASE_BUILD, installed and uninstalled"
release_status=0
{
    ZELK_BUILD="$ZELK_RELEASE_BUILD" zelk_build -DCMAKE_BUILD_TYPE=Release -DZELK_BUILD_TESTS=OFF &&
        "$ZELK_ROOT/tests/scripts/install_test.sh" "$ZELK_RELEASE_BUILD" "$ZELK_ROOT"
} || release_status=$?
[ "$release_status" -eq 0 ] ||
    echo "the release build or its install failed; see the lines above" >&2

echo "== Fuzzing (fuzz/run_all.sh)"
fuzz_status=0
"$ZELK_ROOT/fuzz/run_all.sh" || fuzz_status=$?
[ "$fuzz_status" -eq 0 ] || echo "fuzzing failed (status $fuzz_status); see the lines above" >&2

echo "== Running the tests (CTest)"
cd "$ZELK_BUILD"
# The lines of tests that start and pass are left out; everything else (a failing test with its
# output, the summary, the list of failures) is shown as CTest prints it, except that in CTest's
# result lines the dots that pad a test's name to the longest name are cut short.
started='^ *Start +[0-9]+: '
passed='^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
set +e
ctest --output-on-failure -j "$(nproc)" 2>&1 | grep --line-buffered -v -E "$started|$passed" |
    sed -u -E '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /s/ \.{4,}/ .../'
test_status=${PIPESTATUS[0]}
set -e
[ "$test_status" -eq 0 ] || exit "$test_status"
[ "$release_status" -eq 0 ] || exit "$release_status"
exit "$fuzz_status"
