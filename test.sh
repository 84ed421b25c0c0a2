#!/usr/bin/env bash
# Installs what is missing, builds, runs every test through CTest, then fuzzes every reader of
# outside input for a bounded time in a clang build of its own (fuzz/run_all.sh).
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages
zelk_build
cd "$ZELK_BUILD"
ctest --output-on-failure -j "$(nproc)"
"$ZELK_ROOT/fuzz/run_all.sh"
