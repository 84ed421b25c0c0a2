# Shared by run.sh, test.sh and the fuzz scripts: installs the Debian packages that are missing
# and configures and builds the project into build/.
set -euo pipefail

ZELK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ZELK_BUILD="${ZELK_BUILD:-$ZELK_ROOT/build}"
# test.sh's Release build, kept apart from the build-release/ that the README installs from.
ZELK_RELEASE_BUILD="${ZELK_RELEASE_BUILD:-$ZELK_ROOT/build-release-check}"

# The libFuzzer package that belongs to the clang that is (or will be) installed: its name
# carries clang's major version (libfuzzer-14-dev on Debian 12).
zelk_libfuzzer_package() {
    local major=""
    if command -v clang >/dev/null 2>&1; then
        major="$(clang -dumpversion 2>/dev/null | cut -d. -f1)"
    elif command -v apt-cache >/dev/null 2>&1; then
        # Captured whole first: under pipefail a reader that stops early (head, grep -q) would
        # kill the writer with SIGPIPE and fail the pipeline at random.
        local depends
        depends="$(apt-cache depends clang 2>/dev/null || true)"
        major="$(sed -n 's/^ *Depends: clang-\([0-9]*\)$/\1/p;T;q' <<<"$depends")"
    fi
    [ -n "$major" ] || return 1
    echo "libfuzzer-$major-dev"
}

# What building and running need: the compiler and build tools, libcurl (update check),
# libacl (the output folder's lock file takes the folder's access ACL), wxWidgets with its web
# view (the window), and the faces that the window's pages name (Carlito and Liberation Sans,
# which fontconfig gives in place of Calibri and Arial).
ZELK_RUN_PACKAGES=(g++ cmake ninja-build pkg-config libcurl4-openssl-dev libacl1-dev
    libwxgtk3.2-dev libwxgtk-webview3.2-dev fonts-crosextra-carlito fonts-liberation2)

# What the tests add: GoogleTest and python3 (unit tests, test servers, demo check), openssl
# (the update check's test certificates), a virtual display with xauth for xvfb-run, openbox
# (the window-manager tests) with Xlib's headers (the window tests move and close the window as
# another client), ImageMagick (screenshots), clang with the libFuzzer of its own
# version (fuzzing), and time, tree and fd-find (the benchmark and its yardsticks).
ZELK_TEST_PACKAGES=(libgtest-dev python3 openssl xvfb xauth openbox libx11-dev imagemagick clang
    "$(zelk_libfuzzer_package 2>/dev/null || echo libfuzzer-14-dev)" time tree fd-find)

# zelk_install_packages PACKAGE...: installs those of the packages that are missing, as root or
# through sudo. Never stops the script: a package that cannot be installed (no apt-get, no
# root and no sudo, or a name this distribution lacks) is named with what to do, and the build
# or test that needs it says so in its turn.
zelk_install_packages() {
    local missing=() pkg
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "note: no apt-get here; install the counterparts of these Debian packages by hand:" \
            "$*" >&2
        return 0
    fi
    # Every answer is captured whole before it is judged: a pipe into grep -q loses the race
    # under pipefail (the writer dies of SIGPIPE when grep stops at the first match).
    local status
    for pkg in "$@"; do
        status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
        [[ "$status" == *"install ok installed"* ]] || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # sudo resets the environment (env_reset), so the variable is set by env behind sudo.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "note: missing packages: ${missing[*]}" >&2
            echo "      install them as root: apt-get install ${missing[*]}" >&2
            return 0
        fi
        apt=(sudo env DEBIAN_FRONTEND=noninteractive apt-get)
    fi
    echo "Installing: ${missing[*]}"
    "${apt[@]}" update -qq || echo "note: apt-get update failed; trying the known lists" >&2
    local available=() unknown=() policy
    for pkg in "${missing[@]}"; do
        policy="$(apt-cache policy "$pkg" 2>/dev/null || true)"
        if [[ "$policy" =~ Candidate:\ [^\(] ]]; then
            available+=("$pkg")
        else
            unknown+=("$pkg")
        fi
    done
    if [ ${#available[@]} -gt 0 ]; then
        "${apt[@]}" install -y -qq "${available[@]}" ||
            echo "note: apt-get could not install: ${available[*]}" >&2
    fi
    for pkg in "${unknown[@]}"; do
        echo "note: this distribution has no package '$pkg': install its counterpart by hand" \
            "(apt-cache search ${pkg%%-[0-9]*})" >&2
    done
    return 0
}

# ON when warnings are errors: in CI (CI=true).
zelk_werror() { if [ "${CI:-}" = "true" ]; then echo ON; else echo OFF; fi; }

# zelk_build [CMake options...]: configures $ZELK_BUILD (warnings as errors when CI is true)
# and builds it; fails when either step does, also where errexit is off (in a || list).
# What the compiler says is always shown. On a terminal (and not in CI) Ninja shows its progress
# as one status line that it rewrites in place; in CI or into a file or pipe its progress lines
# are left out, so that the log stays short.
zelk_build() {
    local progress=()
    if [ "${CI:-}" = "true" ] || [ ! -t 1 ]; then progress=(--quiet); fi
    cmake -S "$ZELK_ROOT" -B "$ZELK_BUILD" -G Ninja -DZELK_WERROR="$(zelk_werror)" "$@" \
        >/dev/null &&
        cmake --build "$ZELK_BUILD" -j "$(nproc)" -- "${progress[@]}"
}

# zelk_ctest [CTest options...]: runs CTest in the current folder (a build folder). The lines of
# tests that start and pass are left out, and so is CTest's list of the tests that did not run;
# everything else (a failing test with its output, the summary, the list of failures) is shown as
# CTest prints it, except that the dots that pad a test's name are cut short. Then each skipped
# test is named with its reason (tests/scripts/skipped_tests.py reads them from the JUnit file
# that CTest writes, where the output of passed tests is kept whole for the skips inside them).
# Returns CTest's status.
zelk_ctest() {
    local -  # errexit is off in here and back on at the return
    set +e
    local junit="$PWD/Testing/ctest-results.xml" status
    local started='^ *Start +[0-9]+: '
    local passed='^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
    local not_run=$'^The following tests did not run:$|^\t *[0-9]+ - .* \\((Skipped|Disabled)\\)$'
    rm -f "$junit"
    ctest --output-on-failure --output-junit "$junit" --test-output-size-passed 16777216 "$@" \
        2>&1 | grep --line-buffered -v -E "$started|$passed|$not_run" |
        sed -u -E '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /s/ \.{4,}/ .../'
    status=${PIPESTATUS[0]}
    if [ -f "$junit" ]; then
        python3 "$ZELK_ROOT/tests/scripts/skipped_tests.py" "$junit"
    else
        echo "note: CTest wrote no results to $junit, so skipped tests are not named" >&2
    fi
    return "$status"
}
