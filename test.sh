#!/usr/bin/env bash
# Installs what is missing (what run.sh installs and what the tests add), builds, fuzzes every
# reader of outside input for a bounded time in a clang build of its own (fuzz/run_all.sh), then
# runs every test through CTest. Before them a Release build is made (as the README installs it)
# and its install is checked. All stages always run; the script fails when any does.
# A passing run prints its stages (with the build's progress on a terminal), one line per fuzz
# target, CTest's summary and each skipped test with its reason; a failing test is printed in
# full.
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
# A failing test is shown with its output, a passing one not at all; after CTest's summary each
# skipped test is named with its reason (zelk_ctest in scripts_common.sh).
test_status=0
zelk_ctest -j "$(nproc)" || test_status=$?
[ "$test_status" -eq 0 ] || exit "$test_status"
[ "$release_status" -eq 0 ] || exit "$release_status"
exit "$fuzz_status"
