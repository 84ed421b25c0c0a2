#!/usr/bin/env bash
# Checks the package installation of scripts_common.sh against stand-ins for dpkg-query,
# apt-cache, apt-get, sudo and id, so that nothing is installed for real:
# - run.sh's list holds no test-only package and names the window's fonts;
# - as a user, apt-get is run through sudo and still sees DEBIAN_FRONTEND=noninteractive (the
#   stand-in sudo clears the environment as sudo's env_reset does);
# - a package the distribution lacks is named with what to do, the others are installed, and
#   the function does not fail.
# usage: install_packages_test.sh SOURCE-FOLDER
set -euo pipefail
root="$(cd "$1" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
zelk_scratch zelk-packages-test
bin="$scratch/bin"
mkdir -p "$bin"

cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
cat >"$bin/apt-cache" <<'STUB'
#!/bin/sh
# Every package has a candidate but "no-such-package-7".
[ "$1" = policy ] || exit 0
if [ "$2" = no-such-package-7 ]; then echo "N: Unable to locate package $2" >&2; exit 0; fi
printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2"
STUB
cat >"$bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$* DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-unset}" >>"$scratch/apt.log"
STUB
# sudo resets the environment (env_reset); VAR=value words before the command still pass.
cat >"$bin/sudo" <<STUB
#!/bin/sh
exec env -i PATH="$bin:/usr/bin:/bin" "\$@"
STUB
chmod +x "$bin"/*

# The lists, as run.sh and test.sh see them.
lists="$(bash -c 'source "$1/scripts_common.sh"
    echo "${ZELK_RUN_PACKAGES[*]}"
    echo "${ZELK_TEST_PACKAGES[*]}"' _ "$root")"
run_list="$(sed -n 1p <<<"$lists")"
test_list="$(sed -n 2p <<<"$lists")"
for pkg in clang openbox imagemagick xvfb xauth fd-find tree time libgtest-dev; do
    grep -qw -- "$pkg" <<<"$run_list" && fail "run.sh installs the test-only package $pkg"
    grep -qw -- "$pkg" <<<"$test_list" || fail "test.sh does not install $pkg"
done
grep -q 'libfuzzer' <<<"$run_list" && fail "run.sh installs libFuzzer"
grep -q 'libfuzzer-[0-9]*-dev' <<<"$test_list" || fail "test.sh does not install libFuzzer"
for pkg in fonts-crosextra-carlito fonts-liberation2 libwxgtk-webview3.2-dev g++ cmake; do
    grep -qw -- "$pkg" <<<"$run_list" || fail "run.sh does not install $pkg"
done

# A user's install through sudo, with one package the distribution lacks.
status=0
out="$(PATH="$bin:$PATH" bash -c 'source "$1/scripts_common.sh"
    zelk_install_packages pkg-a no-such-package-7 pkg-b' _ "$root" 2>&1)" || status=$?
[ "$status" -eq 0 ] || fail "a missing package stopped the install (status $status): $out"
grep -q "no-such-package-7" <<<"$out" || fail "the missing package is not named: $out"
grep -q "by hand" <<<"$out" || fail "no advice for the missing package: $out"
install_line="$(grep ' install ' "$scratch/apt.log" || true)"
[ -n "$install_line" ] || fail "apt-get install was not run"
grep -q "pkg-a pkg-b" <<<"$install_line" ||
    fail "the available packages were not installed: $install_line"
grep -q "no-such-package-7" <<<"$install_line" && fail "the missing package went to apt-get"
while IFS= read -r line; do
    grep -q "DEBIAN_FRONTEND=noninteractive$" <<<"$line" ||
        fail "apt-get through sudo lost DEBIAN_FRONTEND: $line"
done <"$scratch/apt.log"

[ "$failures" -eq 0 ] || exit 1
echo "package lists split, sudo keeps DEBIAN_FRONTEND, a missing package is named"
