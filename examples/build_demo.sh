#!/usr/bin/env bash
# Builds the index of the demo tree beside this script: writes WORK/demo.zelk from
# demo.zelk.in and runs `ZELKGEN /runsilent=WORK/demo.zelk`, which writes WORK/out/index.html.
# The file links of the index lead from WORK/out/ back to the demo tree, so they work wherever
# the work folder lies, as long as the tree stays where it is.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 ZELKGEN WORK-FOLDER" >&2
    exit 2
fi
zelkgen="$1"
work="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tree="$here/demo-tree"
mkdir -p "$work/out"
work="$(cd "$work" && pwd)"
# The link prefix is relative to the page: the way from the output folder to the tree.
prefix="$(realpath --relative-to="$work/out" "$tree")"
sed -e "s|@SOURCE@|$tree/|" -e "s|@OUTPUT@|$work/out/|" -e "s|@PREFIX@|$prefix|" \
    "$here/demo.zelk.in" > "$work/demo.zelk"
"$zelkgen" "/runsilent=$work/demo.zelk"
