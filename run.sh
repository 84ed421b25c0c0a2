#!/usr/bin/env bash
# Installs what building and running need, builds the program, and builds the index of the demo
# tree shipped in examples/ (the tests and their packages are test.sh's).
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
zelk_install_packages "${ZELK_RUN_PACKAGES[@]}"
zelk_build -DZELK_BUILD_TESTS=OFF

demo="$ZELK_BUILD/demo"
"$ZELK_ROOT/examples/build_demo.sh" "$ZELK_BUILD/zelkgen" "$demo"
echo "Demo index: $demo/out/index.html"

# With a screen (and not in CI) the window opens; the demo project can be opened from it.
if [ "${CI:-}" != "true" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    echo "Opening the window; the demo project is $demo/demo.zelk"
    "$ZELK_BUILD/zelkgen"
fi
