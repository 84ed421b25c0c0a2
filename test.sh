#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages
zelk_build
cd "$ZELK_BUILD"
ctest --output-on-failure -j "$(nproc)"
