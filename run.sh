#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on the demo tree.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages
zelk_build
echo "Built $ZELK_BUILD/zelkgen. The page writer is not part of this build yet, so there is no demo index to make."
