#!/usr/bin/env bash
# Installs a build folder as the README says (`cmake --install BUILD --prefix P --strip`) into a
# scratch prefix and checks the result: the programs are stripped, both links are in place and
# listed in install_manifest.txt, the documentation is installed and named by --help, the
# installed program builds an index and starts its window on a virtual display, and the build's
# uninstall script leaves no file or link behind, and no folder that the install made, while every
# folder that was there before the install stays, and so does every file it did not write: another
# program's at one of its names, and every file at the real prefix of a staged (DESTDIR) install.
# usage: install_test.sh BUILD-FOLDER SOURCE-FOLDER
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelk-install-test.XXXXXX")"
manifest="$build/install_manifest.txt"
made_folders="$build/install_folders.txt"
installed_files="$build/install_files.txt"
# The records of an earlier install from this folder (the user's own) are put back at the end.
[ -f "$manifest" ] && cp "$manifest" "$scratch/manifest.before"
[ -f "$made_folders" ] && cp "$made_folders" "$scratch/folders.before"
[ -f "$installed_files" ] && cp "$installed_files" "$scratch/files.before"
# The test's uninstall removes only files and folders of the test's installs: none of the user's
# is noted.
rm -f "$made_folders" "$installed_files"
cleanup() {
    if [ -f "$scratch/manifest.before" ]; then
        cp "$scratch/manifest.before" "$manifest"
    else
        rm -f "$manifest"
    fi
    if [ -f "$scratch/folders.before" ]; then
        cp "$scratch/folders.before" "$made_folders"
    else
        rm -f "$made_folders"
    fi
    if [ -f "$scratch/files.before" ]; then
        cp "$scratch/files.before" "$installed_files"
    else
        rm -f "$installed_files"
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
# What the install puts in place, relative to the prefix, the links apart from the files.
installed_links=()
installed_regular=()
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || fail "listed in the manifest but not installed: $path"
    if [ -L "$path" ]; then
        installed_links+=("${path#"$prefix/"}")
    else
        installed_regular+=("${path#"$prefix/"}")
    fi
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

# Uninstall: nothing of the program is left, and since the install made the prefix with every
# folder in it, no folder either.
cmake -P "$build/uninstall.cmake" >/dev/null
if [ -e "$prefix" ]; then
    fail "left behind after the uninstall: $(find "$prefix" -mindepth 1 -print)"
fi

# Into a prefix where some of the folders were there before, installed twice (the second install
# finds every folder and file in place): the uninstall removes what the installs made, and leaves
# the folders that were there, empty or not, and a folder the install made that holds another
# program's file.
prefix="$scratch/existing"
before=(bin lib share share/icons share/icons/hicolor)
for folder in "${before[@]}"; do mkdir -p "$prefix/$folder"; done
touch "$prefix/share/icons/hicolor/index.theme"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ -L "$build/webkit2_extu-3.2.so" ]; then
    grep -qxF "$prefix/lib/zelkgen/webkit2_extu-3.2.so" "$manifest" ||
        fail "the second install did not list the web-extension link in install_manifest.txt"
fi
mkdir "$prefix/share/doc/other"
touch "$prefix/share/doc/other/README"
# Another program's link and file put since at names the install wrote: they are not the install's.
ln -sfn ../lib/other/zelkgen "$prefix/bin/zelkgen"
echo "another program's README" >"$prefix/share/doc/zelkgen/README.md"
cmake -P "$build/uninstall.cmake" >/dev/null
expected="$(printf '%s\n' "${before[@]}" share/icons/hicolor/index.theme share/doc share/doc/other \
    share/doc/other/README bin/zelkgen share/doc/zelkgen share/doc/zelkgen/README.md | sort)"
left="$(cd "$prefix" && find . -mindepth 1 -printf '%P\n' | sort)"
[ "$left" = "$expected" ] ||
    fail "after an install into existing folders the uninstall left $(tr '\n' ' ' <<<"$left")"
[ "$(readlink "$prefix/bin/zelkgen")" = ../lib/other/zelkgen ] ||
    fail "the uninstall changed another program's link at bin/zelkgen"

# A staged install, as packagers make it: DESTDIR=STAGE with the real prefix, which holds another
# install's file or link at every name this install writes, and the stage an empty
# share/doc/zelkgen. The install writes below STAGE only; its uninstall, with or without DESTDIR,
# removes the staged files and the staged folders it made, leaves the real prefix as it was, and
# keeps the folder that was there before.
real="$scratch/real"
stage="$scratch/stage"
# snapshot FOLDER: every entry below FOLDER with its kind, mode and link target, and each file's
# SHA-256.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%P %y %m %l\n' | sort &&
        find . -type f -exec sha256sum {} + | sort)
}
for uninstall_destdir in unset stage; do
    rm -rf "$real" "$stage"
    for path in "${installed_regular[@]}"; do
        mkdir -p "$(dirname "$real/$path")"
        echo "another install's $path" >"$real/$path"
    done
    for path in "${installed_links[@]}"; do
        mkdir -p "$(dirname "$real/$path")"
        ln -s "another-install/$(basename "$path")" "$real/$path"
    done
    mkdir -p "$stage$real/share/doc/zelkgen"
    real_before="$(snapshot "$real")"
    DESTDIR="$stage" cmake --install "$build" --prefix "$real" >/dev/null
    for path in "${installed_regular[@]}" "${installed_links[@]}"; do
        [ -e "$stage$real/$path" ] || [ -L "$stage$real/$path" ] ||
            fail "the staged install did not write $stage$real/$path"
    done
    uninstall_env=()
    [ "$uninstall_destdir" = stage ] && uninstall_env=(DESTDIR="$stage")
    env "${uninstall_env[@]}" cmake -P "$build/uninstall.cmake" >/dev/null
    [ "$(snapshot "$real")" = "$real_before" ] ||
        fail "a staged install and its uninstall (DESTDIR $uninstall_destdir) changed" \
            "the real prefix"
    left="$(cd "$stage$real" && find . -mindepth 1 -printf '%P\n' | sort)"
    [ "$left" = "$(printf '%s\n' share share/doc share/doc/zelkgen)" ] ||
        fail "the uninstall of a staged install (DESTDIR $uninstall_destdir) left in the stage" \
            "$(tr '\n' ' ' <<<"$left")"
done

[ "$failures" -eq 0 ] || exit 1
echo "installed stripped, both links recorded, docs in place, window started, uninstall left" \
    "nothing it made and everything it did not, staged or not"
