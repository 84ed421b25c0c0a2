#!/usr/bin/env bash
# Benchmark of the silent build (zelkgen /runsilent=PROJECT) against the cost of walking the
# same tree with find (the floor), with fdfind (a parallel walker that stats every entry) and
# with tree -H (a peer that also writes an HTML listing).
#
#   bench/bench.sh [SIZE...] [--repeat N] [--threads N] [--cold] [--zelkgen PATH]
#                  [--against REV] [--work DIR] [--keep] [--no-flat] [--no-chain]
#
# SIZE: file counts of the balanced trees to run (default 10000 100000). Each command runs once
# unmeasured to warm the cache, then --repeat times (default 5); with --cold (root only) the
# page cache is dropped before every run instead. --threads N sets zelkgen's scan threads
# (ZELK_SCAN_THREADS; default: the program's own choice). The tables show medians of the wall
# time and of the peak resident set size. Besides, a flat folder and three chains of folders
# run (200 deep, and 2,000 deep past PATH_MAX with short and with 40-byte names, the whole
# build and the scan alone checked at 3x find > /dev/null). --against REV builds the commit REV
# of this repository into the work folder (same build type as --zelkgen's build) and runs its
# modes 0, 2 and 3 alternating with today's on every tree. Every tree's pages must be the same
# with 1 and with 8 scan threads. Exits non-zero on a failure.
set -euo pipefail

BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CHAIN_DEPTH=200
DEEP_CHAIN_DEPTH=2000  # deeper than PATH_MAX: every folder must be opened by its parent
# Scan threads of the second run whose pages must equal those of a run on one thread.
COMPARED_THREADS=8
FLAT_FILES=200000

usage() {
    sed -n '6,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

die() {
    echo "bench.sh: $*" >&2
    exit 1
}

sizes=()
repeat=5
zelkgen="$BENCH_DIR/../build/zelkgen"
work=""
keep=0
with_flat=1
with_chain=1
threads=""
cold=0
against=""
while [ $# -gt 0 ]; do
    case "$1" in
        --repeat) [ $# -ge 2 ] || usage; repeat="$2"; shift 2 ;;
        --threads) [ $# -ge 2 ] || usage; threads="$2"; shift 2 ;;
        --cold) cold=1; shift ;;
        --zelkgen) [ $# -ge 2 ] || usage; zelkgen="$2"; shift 2 ;;
        --against) [ $# -ge 2 ] || usage; against="$2"; shift 2 ;;
        --work) [ $# -ge 2 ] || usage; work="$2"; shift 2 ;;
        --keep) keep=1; shift ;;
        --no-flat) with_flat=0; shift ;;
        --no-chain) with_chain=0; shift ;;
        -h|--help) usage ;;
        -*) echo "bench.sh: unknown option: $1" >&2; usage ;;
        *) sizes+=("$1"); shift ;;
    esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)
for n in "${sizes[@]}" "$repeat" ${threads:+"$threads"}; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || die "not a positive whole number: $n"
done
if [ "$cold" -eq 1 ]; then
    # Only root may drop the page cache, and only where /proc/sys is writable.
    [ "$(id -u)" -eq 0 ] || die "--cold needs root: only root may drop the page cache"
    { sync && echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null ||
        die "--cold: the page cache cannot be dropped here (/proc/sys/vm/drop_caches)"
fi

[ -x "$zelkgen" ] || die "zelkgen not found or not executable: $zelkgen (build it first)"
zelkgen="$(cd "$(dirname "$zelkgen")" && pwd)/$(basename "$zelkgen")"
command -v python3 >/dev/null || die "python3 is needed to write the test trees"

# Installs a Debian package when its command is missing and we may; never fails by itself.
ensure_command() {
    local cmd="$1" pkg="$2"
    [ -x "$cmd" ] || command -v "$cmd" >/dev/null 2>&1 && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "bench.sh: installing $pkg" >&2
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$pkg"; } \
            >/dev/null 2>&1 || true
    fi
    [ -x "$cmd" ] || command -v "$cmd" >/dev/null 2>&1
}

ensure_command /usr/bin/time time || die "/usr/bin/time is missing (Debian package time)"
with_tree=1
if ! ensure_command tree tree; then
    echo "bench.sh: tree is missing (Debian package tree): the peer column is skipped" >&2
    with_tree=0
fi
with_fd=1
if ! ensure_command fdfind fd-find; then
    echo "bench.sh: fdfind is missing (Debian package fd-find): its column is skipped" >&2
    with_fd=0
fi

created_work=0
if [ -z "$work" ]; then
    work="$(mktemp -d "${TMPDIR:-/tmp}/zelk-bench.XXXXXX")"
    created_work=1
else
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
fi
cleanup() {
    if [ "$created_work" -eq 1 ] && [ "$keep" -eq 0 ]; then
        rm -rf "$work"
    elif [ "$keep" -eq 1 ] || [ "$created_work" -eq 0 ]; then
        echo "bench.sh: work folder kept: $work" >&2
    fi
}
trap cleanup EXIT

# zelkgen gets its own home, documents and runtime folders so that no run touches the user's
# configuration or meets the user's instance lock.
mkdir -p "$work"/{trees,out,projects,logs,home/Documents,home/.config,run}
chmod 700 "$work/run"
zelk_env=(env -u ZELK_SCAN_THREADS "HOME=$work/home" "XDG_CONFIG_HOME=$work/home/.config"
          "XDG_DOCUMENTS_DIR=$work/home/Documents" "XDG_RUNTIME_DIR=$work/run")
if [ -n "$threads" ]; then zelk_env+=("ZELK_SCAN_THREADS=$threads"); fi
results="$work/results.tsv"
: > "$results"

# Writes the tree NAME of KIND and COUNT unless a complete one is already there (a kept work
# folder is reused); sets tree_files to its file count.
make_tree() {
    local name="$1" kind="$2" count="$3"
    local dir="$work/trees/$name" stamp="$work/trees/$name.done"
    if [ -f "$stamp" ] && [ -d "$dir" ]; then
        tree_files="$(cat "$stamp")"
        echo "== $name: reusing $tree_files files" >&2
        return
    fi
    rm -rf "$dir" "$stamp"
    echo "== $name: writing the tree" >&2
    local start=${EPOCHREALTIME/./}
    tree_files="$(python3 "$BENCH_DIR/make_tree.py" "$kind" "$count" "$dir")"
    echo "$tree_files" > "$stamp"
    echo "   $tree_files files in $(( (${EPOCHREALTIME/./} - start) / 1000 )) ms" >&2
}

# Writes the project file PATH for TREE_DIR into OUT_DIR in MODE; a fifth argument "mime"
# turns the custom column with MIME types on, "nothing" sets an include pattern that no file of
# the trees matches (the page then lists nothing, and the build is mostly the scan).
write_project() {
    local path="$1" tree_dir="$2" out_dir="$3" mode="$4" extra="${5:-}"
    {
        printf '[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=%s/\n' "$out_dir"
        printf '[SOURCE]\nFOLDER=%s/\n' "$tree_dir"
        if [ "$extra" = nothing ]; then
            printf 'INCLUDES=<INC><NUM>1</NUM><ID0>.matches-no-file</ID0></INC>\n'
        fi
        printf '[TABLE]\nMODE=%s\n' "$mode"
        if [ "$extra" = mime ]; then
            printf 'WCUSTOM=20%%\n[CCUSTOM]\nTYPE=Y\n'
        fi
    } > "$path"
}

# Runs the command after "--" once; appends its line to the results when MEASURED is 1. Its
# standard output goes to OUT ("" for a file in the logs). A failing run prints its standard
# error and ends the benchmark. Wall time is taken around /usr/bin/time in microseconds (its own
# %e has only hundredths); the peak resident set size comes from /usr/bin/time. With --cold the
# page cache is dropped first.
run_once() {
    local tree_name="$1" files="$2" label="$3" measured="$4" out="$5"
    shift 6
    local log="$work/logs/$tree_name.$(echo "$label" | tr -c 'A-Za-z0-9\n' '_')"
    local start end rc
    [ -n "$out" ] || out="$log.out"
    if [ "$cold" -eq 1 ]; then
        sync
        echo 3 > /proc/sys/vm/drop_caches
    fi
    start=${EPOCHREALTIME/./}
    rc=0
    /usr/bin/time -f '%e %M' -o "$log.time" "$@" > "$out" 2> "$log.err" || rc=$?
    end=${EPOCHREALTIME/./}
    if [ "$rc" -ne 0 ]; then
        echo "bench.sh: '$label' on $tree_name exited with $rc:" >&2
        cat "$log.err" "$log.time" >&2
        exit 1
    fi
    rm -f "$log.out"
    [ "$measured" -eq 1 ] || return 0
    local rss_kb
    rss_kb="$(tail -n 1 "$log.time" | awk '{print $2}')"
    printf '%s\t%s\t%s\t%s\t%s\n' "$tree_name" "$files" "$label" \
        "$(( end - start ))" "$rss_kb" >> "$results"
}

# Runs the command after "--" once to warm the cache, then $repeat times measured; appends one
# line per measured run to the results. With --cold the page cache is dropped before every run
# (and the unmeasured first run is left out). The standard output goes to a file, or to
# $measure_out when that is set.
measure() {
    local tree_name="$1" files="$2" label="$3"
    shift 4
    local run
    echo "   $label" >&2
    for run in $(seq "$cold" "$repeat"); do
        run_once "$tree_name" "$files" "$label" "$(( run > 0 ))" "${measure_out:-}" -- "$@"
    done
}

# As measure, for two commands run by turns (first, second, first, ...), so that a change of the
# machine's load meets both alike: the first is the array first_cmd labelled LABEL1, the second
# second_cmd labelled LABEL2.
measure_by_turns() {
    local tree_name="$1" files="$2" label1="$3" label2="$4"
    local run
    echo "   $label1 | $label2 (by turns)" >&2
    for run in $(seq "$cold" "$repeat"); do
        run_once "$tree_name" "$files" "$label1" "$(( run > 0 ))" "" -- "${first_cmd[@]}"
        run_once "$tree_name" "$files" "$label2" "$(( run > 0 ))" "" -- "${second_cmd[@]}"
    done
}

# Builds zelkgen of the commit REV of this repository into the work folder (reused when it is
# there) with the build type of today's build, and sets against_zelkgen to it.
build_against() {
    local rev="$1" repo commit build_type="" cache
    repo="$(git -C "$BENCH_DIR" rev-parse --show-toplevel 2>/dev/null)" ||
        die "--against: $BENCH_DIR is not inside a git repository"
    commit="$(git -C "$repo" rev-parse --verify -q "$rev^{commit}")" ||
        die "--against: no such commit: $rev"
    for cache in "$(dirname "$zelkgen")/CMakeCache.txt" "$(dirname "$zelkgen")/../CMakeCache.txt"; do
        if [ -f "$cache" ]; then
            build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")"
            break
        fi
    done
    [ -n "$build_type" ] || build_type=Release
    local dir="$work/against/$commit-$build_type"
    against_zelkgen="$dir/build/zelkgen"
    if [ -x "$against_zelkgen" ]; then
        echo "== against ${commit:0:12}: reusing its $build_type build" >&2
        return
    fi
    echo "== against ${commit:0:12}: building it ($build_type) in $dir" >&2
    rm -rf "$dir"
    mkdir -p "$dir/src"
    git -C "$repo" archive "$commit" | tar -x -C "$dir/src"
    { cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
            -DZELK_BUILD_TESTS=OFF &&
        cmake --build "$dir/build" -j "$(nproc)" --target zelkgen; } > "$dir/build.log" 2>&1 ||
        { tail -n 30 "$dir/build.log" >&2; die "--against: $rev does not build (see $dir/build.log)"; }
    [ -x "$against_zelkgen" ] || die "--against: the build of $rev made no $against_zelkgen"
}

# Runs the commands first_cmd and second_cmd once each and says (by its status) whether the
# pages they write, into OUT1 and OUT2, are the same byte for byte; names the files that differ.
# A page names the minute in which it was made, so both must run within one minute of the
# clock: when the minute turns between the start of the first and the end of the second, they
# run again (at most three times).
pages_of_two_builds_same() {
    local tree_name="$1" out1="$2" out2="$3" try minute
    for try in 1 2 3; do
        minute="$(date +%Y%m%d%H%M)"
        rm -rf "$out1" "$out2"
        mkdir -p "$out1" "$out2"
        "${first_cmd[@]}" > /dev/null 2> "$work/logs/pages.err" &&
            "${second_cmd[@]}" > /dev/null 2>> "$work/logs/pages.err" ||
            { cat "$work/logs/pages.err" >&2; die "a build on $tree_name failed"; }
        [ "$(date +%Y%m%d%H%M)" != "$minute" ] || break
    done
    # The lock file of the output folder is the build's own, not a page.
    diff -r -q -x .zelk-lock "$out1" "$out2" >&2
}

# Fails the benchmark unless the pages of modes 0, 2 and 3 are the same, byte for byte, when
# built on one scan thread and on $COMPARED_THREADS.
check_threads_give_same_pages() {
    local name="$1" dir="$work/trees/$1" out="$work/out/$1/threads" proj="$work/projects/$1"
    local mode n
    echo "   pages on 1 and on $COMPARED_THREADS scan threads" >&2
    for mode in 0 2 3; do
        for n in 1 "$COMPARED_THREADS"; do
            write_project "$proj/threads$n-mode$mode.zelk" "$dir" "$out/$n-mode$mode" "$mode"
        done
        first_cmd=("${zelk_env[@]}" ZELK_SCAN_THREADS=1 "$zelkgen"
                   "/runsilent=$proj/threads1-mode$mode.zelk")
        second_cmd=("${zelk_env[@]}" ZELK_SCAN_THREADS="$COMPARED_THREADS" "$zelkgen"
                    "/runsilent=$proj/threads$COMPARED_THREADS-mode$mode.zelk")
        pages_of_two_builds_same "$name" "$out/1-mode$mode" "$out/$COMPARED_THREADS-mode$mode" ||
            die "mode $mode on $name: the pages of 1 and $COMPARED_THREADS scan threads differ"
        rm -rf "$out/1-mode$mode" "$out/$COMPARED_THREADS-mode$mode"
    done
    printf '%s\tsame pages\n' "$name" >> "$work/threads-checked"
}

# Runs every command on one tree.
bench_tree() {
    local name="$1" files="$2"
    local dir="$work/trees/$name" out="$work/out/$name" proj="$work/projects/$name"
    mkdir -p "$out" "$proj"
    local mode
    for mode in 0 2 3; do
        mkdir -p "$out/mode$mode"
        write_project "$proj/mode$mode.zelk" "$dir" "$out/mode$mode" "$mode"
        if [ -n "$against" ]; then
            # Today's build and the earlier commit's by turns, each into its own output folder
            # (rebuilding its own pages, as a build of a changed tree does).
            mkdir -p "$out/against$mode"
            write_project "$proj/against$mode.zelk" "$dir" "$out/against$mode" "$mode"
            first_cmd=("${zelk_env[@]}" "$zelkgen" "/runsilent=$proj/mode$mode.zelk")
            second_cmd=("${zelk_env[@]}" "$against_zelkgen" "/runsilent=$proj/against$mode.zelk")
            measure_by_turns "$name" "$files" "zelkgen mode $mode" \
                "zelkgen mode $mode @ $against"
            if pages_of_two_builds_same "$name" "$out/mode$mode" "$out/against$mode"; then
                printf '%s\t%s\tsame pages\n' "$name" "$mode" >> "$work/against-pages"
            else
                printf '%s\t%s\tpages differ\n' "$name" "$mode" >> "$work/against-pages"
            fi
            rm -rf "$out/against$mode"
            continue
        fi
        measure "$name" "$files" "zelkgen mode $mode" -- \
            "${zelk_env[@]}" "$zelkgen" "/runsilent=$proj/mode$mode.zelk"
    done
    mkdir -p "$out/mime"
    write_project "$proj/mime.zelk" "$dir" "$out/mime" 0 mime
    measure "$name" "$files" "zelkgen mode 0 + MIME column" -- \
        "${zelk_env[@]}" "$zelkgen" "/runsilent=$proj/mime.zelk"
    # The one-thread figure of the scan, unless the whole run has one thread anyway.
    if [ "$threads" != 1 ]; then
        measure "$name" "$files" "zelkgen mode 0, 1 scan thread" -- \
            "${zelk_env[@]}" ZELK_SCAN_THREADS=1 "$zelkgen" "/runsilent=$proj/mode0.zelk"
    fi
    if [[ "$name" == *chain-* ]]; then
        # The scan alone: a build whose page lists no file, and the walk of find that prints
        # only the paths, into /dev/null.
        mkdir -p "$out/nothing"
        write_project "$proj/nothing.zelk" "$dir" "$out/nothing" 0 nothing
        measure "$name" "$files" "zelkgen mode 0, lists nothing" -- \
            "${zelk_env[@]}" "$zelkgen" "/runsilent=$proj/nothing.zelk"
        measure_out=/dev/null measure "$name" "$files" "find > /dev/null" -- find "$dir"
    fi
    measure "$name" "$files" "find -printf (floor)" -- \
        find "$dir" -printf '%s %T@ %p\n'
    if [ "$with_fd" -eq 1 ]; then
        measure "$name" "$files" "fdfind -u -S -1g" -- \
            fdfind -u -S -1g . "$dir"
    fi
    if [ "$with_tree" -eq 1 ]; then
        measure "$name" "$files" "tree -H (peer)" -- \
            tree -H . -s -D --du -o "$out/tree.html" "$dir"
    fi
    check_threads_give_same_pages "$name"
}

if [ -n "$against" ]; then build_against "$against"; fi
: > "$work/against-pages"
: > "$work/threads-checked"

for n in "${sizes[@]}"; do
    make_tree "balanced-$n" balanced "$n"
    bench_tree "balanced-$n" "$tree_files"
done
if [ "$with_flat" -eq 1 ]; then
    make_tree "flat-$FLAT_FILES" flat "$FLAT_FILES"
    bench_tree "flat-$FLAT_FILES" "$tree_files"
fi
if [ "$with_chain" -eq 1 ]; then
    for depth in "$CHAIN_DEPTH" "$DEEP_CHAIN_DEPTH"; do
        make_tree "chain-$depth" chain "$depth"
        bench_tree "chain-$depth" "$tree_files"
    done
    make_tree "longchain-$DEEP_CHAIN_DEPTH" longchain "$DEEP_CHAIN_DEPTH"
    bench_tree "longchain-$DEEP_CHAIN_DEPTH" "$tree_files"
fi

echo
report_args=("$results" "$repeat" --threads "${threads:-default}")
if [ "$cold" -eq 1 ]; then report_args+=(--cold); fi
if [ -n "$against" ]; then report_args+=(--against "$against" "$work/against-pages"); fi
report_args+=(--same-pages "$work/threads-checked")
python3 "$BENCH_DIR/report.py" "${report_args[@]}"
