# Shared by run.sh and test.sh: installs the Debian packages the build needs and configures
# and builds the project into build/.
set -euo pipefail

ZELK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ZELK_BUILD="${ZELK_BUILD:-$ZELK_ROOT/build}"

# Packages needed to build and test; each is checked and installed only when missing. The
# window needs wxWidgets with its web view; its tests run on a virtual display (xvfb, with
# xauth for xvfb-run), some under a window manager (openbox), and take screenshots with
# ImageMagick. The update check's tests make their certificates with openssl. The fuzz targets
# need clang with the libFuzzer of the same version (14 on Debian 12). The benchmark compares
# with fd-find.
ZELK_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libcurl4-openssl-dev tree time python3
    openssl libwxgtk3.2-dev libwxgtk-webview3.2-dev xvfb xauth openbox imagemagick clang
    libfuzzer-14-dev fd-find)

zelk_install_packages() {
    local missing=()
    for pkg in "${ZELK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "Missing packages: ${missing[*]} (run as root or install them)" >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

zelk_build() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$ZELK_ROOT" -B "$ZELK_BUILD" -G Ninja -DZELK_WERROR="$werror"
    cmake --build "$ZELK_BUILD" -j "$(nproc)"
}
