#!/usr/bin/env bash
# Checks the package installation of scripts_common.sh against this machine's real package
# index: the real apt-cache and package lists judge which packages exist, while "is it
# installed" (dpkg-query) answers "no" for every package and apt-get only records what it is
# asked. Every package of run.sh's and test.sh's lists must be asked for, since Debian 12 has
# all of them. Skipped (exit 77) where the machine has no apt-cache or no Debian package lists.
# usage: install_real_index_test.sh SOURCE-FOLDER
set -euo pipefail
root="$(cd "$1" && pwd)"
if ! command -v apt-cache >/dev/null 2>&1; then
    echo "skipped: no apt-cache on this machine"
    exit 77
fi
shopt -s nullglob
lists=(/var/lib/apt/lists/*_Packages*)
shopt -u nullglob
if [ ${#lists[@]} -eq 0 ]; then
    echo "skipped: no Debian package lists in /var/lib/apt/lists (run apt-get update)"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
zelk_scratch zelk-real-index-test
bin="$scratch/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
echo "dpkg-query: no packages found matching $*" >&2
exit 1
STUB
cat >"$bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$scratch/apt.log"
STUB
# A user's run goes through sudo; the stand-in only passes the command on.
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$bin"/*

# Several rounds: a check that loses a race fails in some of them.
for round in 1 2 3; do
    : >"$scratch/apt.log"
    out="$(PATH="$bin:$PATH" bash -c 'source "$1/scripts_common.sh"
        zelk_install_packages "${ZELK_RUN_PACKAGES[@]}" "${ZELK_TEST_PACKAGES[@]}"
        echo "${ZELK_RUN_PACKAGES[*]} ${ZELK_TEST_PACKAGES[*]}" >"$2/wanted"' _ "$root" \
        "$scratch" 2>&1)" || { echo "FAIL: the install step failed: $out" >&2; exit 1; }
    asked=" $(sed -n 's/^\(.* \)\{0,1\}install -y -qq //p' "$scratch/apt.log" | tr '\n' ' ') "
    not_asked=()
    for pkg in $(cat "$scratch/wanted"); do
        [[ "$asked" == *" $pkg "* ]] || not_asked+=("$pkg")
    done
    if [ ${#not_asked[@]} -gt 0 ]; then
        fail "(round $round) not asked for: ${not_asked[*]}
the install step said: $out"
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "every listed package was asked for, three rounds, against the real package index"
