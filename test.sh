#!/usr/bin/env bash
# Installs what is missing, builds, fuzzes every reader of outside input for a bounded time in a
# clang build of its own (fuzz/run_all.sh), then runs every test through CTest. Both always run;
# the script fails when either does. CTest's summary closes the output.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages
zelk_build
fuzz_status=0
"$ZELK_ROOT/fuzz/run_all.sh" || fuzz_status=$?
[ "$fuzz_status" -eq 0 ] || echo "fuzzing failed (status $fuzz_status); see the lines above" >&2
cd "$ZELK_BUILD"
ctest --output-on-failure -j "$(nproc)"
exit "$fuzz_status"
