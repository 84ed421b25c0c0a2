#!/usr/bin/env bash
# Installs a build folder as the README says (`cmake --install BUILD --prefix P --strip`) into a
# scratch prefix and checks the result: the programs are stripped, both links are in place and
# listed in install_manifest.txt, the documentation is installed and named by --help, the
# installed program builds an index and starts its window on a virtual display, and the build's
# uninstall script leaves no file or link behind.
# usage: install_test.sh BUILD-FOLDER SOURCE-FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelk-install-test.XXXXXX")"
manifest="$build/install_manifest.txt"
# The manifest of an earlier install from this folder (the user's own) is put back at the end.
[ -f "$manifest" ] && cp "$manifest" "$scratch/manifest.before"
cleanup() {
    if [ -f "$scratch/manifest.before" ]; then
        cp "$scratch/manifest.before" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
prefix="$scratch/prefix"
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"

cmake --install "$build" --prefix "$prefix" --strip >/dev/null
program="$prefix/lib/zelkgen/bin/zelkgen"
[ -x "$program" ] || { echo "FAIL: $program was not installed" >&2; exit 1; }

# Stripped: no symbol table and no debugging information in the program or the window module.
for binary in "$program" "$prefix/lib/zelkgen/bin/zelkwindow.so"; do
    sections="$(readelf -S --wide "$binary")"
    if grep -qE '\.symtab|\.debug_' <<<"$sections"; then
        fail "$binary is not stripped"
    fi
done

# The links: bin/zelkgen leads to the program; the web-extension link lies one folder above it
# when the build found the extension. Both are in the manifest, so an uninstall finds them.
[ "$(readlink -f "$prefix/bin/zelkgen")" = "$(readlink -f "$program")" ] ||
    fail "bin/zelkgen does not lead to the installed program"
grep -qxF "$prefix/bin/zelkgen" "$manifest" || fail "bin/zelkgen is not in install_manifest.txt"
if [ -L "$build/webkit2_extu-3.2.so" ]; then
    [ -e "$prefix/lib/zelkgen/webkit2_extu-3.2.so" ] || fail "the web-extension link is missing"
    grep -qxF "$prefix/lib/zelkgen/webkit2_extu-3.2.so" "$manifest" ||
        fail "the web-extension link is not in install_manifest.txt"
fi
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || fail "listed in the manifest but not installed: $path"
done <"$manifest"

# The documentation lies in share/doc/zelkgen/ as the source has it (README.md links to
# docs/project-file.md), and the installed program's help names that folder.
doc="$prefix/share/doc/zelkgen"
for file in README.md docs/project-file.md; do
    cmp -s "$source_dir/$file" "$doc/$file" || fail "$doc/$file is not the source's $file"
    grep -qxF "$doc/$file" "$manifest" || fail "$doc/$file is not in install_manifest.txt"
done
help="$("$prefix/bin/zelkgen" --help)" || fail "the installed program's --help failed"
grep -qxF "  $doc/" <<<"$help" || fail "the installed program's --help does not name $doc/"

# The installed program, started through its link, builds an index and opens its window.
home="$scratch/home"
mkdir -p "$home"
export HOME="$home" XDG_RUNTIME_DIR="$home" XDG_DOCUMENTS_DIR="$home/Documents"
export XDG_CONFIG_HOME="$home/.config" ZELK_UPDATE_BASE="https://127.0.0.1:9"
chmod 700 "$home"
"$source_dir/examples/build_demo.sh" "$prefix/bin/zelkgen" "$scratch/demo" ||
    fail "the installed program did not build the demo index"
[ -s "$scratch/demo/out/index.html" ] || fail "the installed program wrote no index"
bash "$source_dir/tests/window/screenshot_test.sh" "$source_dir/tools/screenshot.sh" \
    "$prefix/bin/zelkgen" "$scratch/window.png" || fail "the installed program shows no window"

# Uninstall: nothing of the program is left, and its own folder is gone.
cmake -P "$build/uninstall.cmake" >/dev/null
left="$(find "$prefix" \( -type f -o -type l \) -print)"
[ -z "$left" ] || fail "left behind after the uninstall: $left"
[ ! -e "$prefix/lib/zelkgen" ] || fail "the program folder lib/zelkgen is left behind"
[ ! -e "$doc" ] || fail "the documentation folder share/doc/zelkgen is left behind"

[ "$failures" -eq 0 ] || exit 1
echo "installed stripped, both links recorded, docs in place, window started, uninstall left nothing"
