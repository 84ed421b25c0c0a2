#!/usr/bin/env bash
# Checks what zelk_build (scripts_common.sh) shows while it builds, with the real CMake and Ninja
# on a tiny project of two files, one of which makes the compiler warn:
# - on a terminal (a pseudo-terminal through script), outside CI: Ninja's progress ("[1/3] ...");
# - on a terminal with CI=true, and into a pipe: no progress lines;
# - the compiler's warning in every case.
# Skipped (exit 77) where script (util-linux) is missing.
# usage: build_progress_test.sh SOURCE-FOLDER
set -euo pipefail
root="$(cd "$1" && pwd)"
if ! command -v script >/dev/null 2>&1; then
    echo "skipped: no script (util-linux) to run the build on a pseudo-terminal"
    exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
zelk_scratch "zelk progress test"

mkdir -p "$scratch/project"
cat >"$scratch/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(progress CXX)
message(STATUS "warnings as errors: ${ZELK_WERROR}")
add_executable(progress a.cpp b.cpp)
CMAKE
printf '#warning "said by the compiler"\nint f() { return 1; }\n' >"$scratch/project/a.cpp"
printf 'int f();\nint main() { return f() - 1; }\n' >"$scratch/project/b.cpp"

# build NAME CI TERMINAL: builds the tiny project into a fresh folder with CI set as given, on a
# pseudo-terminal when TERMINAL is "yes"; prints everything the build wrote.
# The build's commands go into a script file: script(1) hands its command line to $SHELL, which
# may be dash, empty or unset, so SHELL is set for it and the line stays a plain "bash FILE".
build() {
    local driver="$scratch/build-$1.sh"
    printf 'source %q\nZELK_ROOT=%q ZELK_BUILD=%q zelk_build\n' \
        "$root/scripts_common.sh" "$scratch/project" "$scratch/$1" >"$driver"
    if [ "$3" = yes ]; then
        CI="$2" TERM=xterm SHELL="$(command -v bash)" script -qec "bash $(printf %q "$driver")" /dev/null
    else
        CI="$2" TERM=xterm bash "$driver" 2>&1 | cat
    fi
}

progress='\[[0-9]+/3\] (Building|Linking) CXX'
for case in "terminal||yes|shown" "terminal-ci|true|yes|left out" "pipe||no|left out"; do
    IFS='|' read -r name ci terminal want <<<"$case"
    status=0
    out="$(build "$name" "$ci" "$terminal")" || status=$?
    [ "$status" -eq 0 ] || fail "$name: the build failed ($status): $out"
    [ -x "$scratch/$name/progress" ] || fail "$name: nothing was built"
    grep -q 'said by the compiler' <<<"$out" || fail "$name: the compiler's warning is missing"
    if grep -qE "$progress" <<<"$out"; then
        [ "$want" = shown ] || fail "$name (CI=$ci): Ninja's progress is shown: $out"
    else
        [ "$want" = "left out" ] || fail "$name (CI=$ci): Ninja's progress is missing: $out"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "build output: progress on a terminal, none in CI or a pipe"
