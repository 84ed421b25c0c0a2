#!/usr/bin/env bash
# Installs what is missing, builds, and builds the index of the demo tree shipped in examples/.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages
zelk_build

demo="$ZELK_BUILD/demo"
mkdir -p "$demo/out"
sed -e "s|@SOURCE@|$ZELK_ROOT/examples/demo-tree/|" -e "s|@OUTPUT@|$demo/out/|" \
    "$ZELK_ROOT/examples/demo.zelk.in" > "$demo/demo.zelk"
"$ZELK_BUILD/zelkgen" "/runsilent=$demo/demo.zelk"
echo "Demo index: $demo/out/index.html"

# With a screen (and not in CI) the window opens; the demo project can be opened from it.
if [ "${CI:-}" != "true" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    echo "Opening the window; the demo project is $demo/demo.zelk"
    "$ZELK_BUILD/zelkgen"
fi
