# Shared by fuzz/run.sh and fuzz/run_all.sh: builds the fuzz targets with clang into their own
# build folder and runs one target for a bounded time. Source after scripts_common.sh.

ZELK_FUZZ_DIR="$ZELK_ROOT/fuzz"
ZELK_FUZZ_BUILD="${ZELK_FUZZ_BUILD:-$ZELK_ROOT/build-fuzz}"

# The targets: one seed corpus folder per target, named as the target without "fuzz_".
zelk_fuzz_targets() {
    local dir
    for dir in "$ZELK_FUZZ_DIR"/corpus/*/; do
        basename "$dir"
    done
}

# Configures (once) and builds the given fuzz targets, or all of them.
zelk_fuzz_build() {
    if [ ! -f "$ZELK_FUZZ_BUILD/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$ZELK_ROOT" -B "$ZELK_FUZZ_BUILD" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_FUZZ=ON -DZELK_BUILD_TESTS=OFF >/dev/null
    fi
    local targets=()
    local t
    for t in "$@"; do targets+=("fuzz_$t"); done
    [ ${#targets[@]} -eq 0 ] && for t in $(zelk_fuzz_targets); do targets+=("fuzz_$t"); done
    cmake --build "$ZELK_FUZZ_BUILD" -j "$(nproc)" --target "${targets[@]}" -- --quiet
}

# Turns leak detection off, with a note, where LeakSanitizer cannot run at all (some containers
# forbid what it needs to stop the process's threads); every other sanitizer stays on.
zelk_fuzz_check_leak_detection() {
    local targets probe scratch
    targets=($(zelk_fuzz_targets))
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelk-fuzz-probe.XXXXXX")"
    probe="$("$ZELK_FUZZ_BUILD/fuzz/fuzz_${targets[0]}" -runs=1 "-artifact_prefix=$scratch/" 2>&1 ||
        true)"
    rm -rf "$scratch"
    if grep -q "LeakSanitizer has encountered a fatal error\|LeakSanitizer does not work" \
        <<<"$probe"; then
        echo "note: LeakSanitizer cannot run here; fuzzing without leak detection" >&2
        export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    fi
}

# zelk_fuzz_run TARGET SECONDS WORKDIR [libFuzzer options...]
# Replays the seed corpus and fuzzes for SECONDS (0: replay only). New inputs go to
# WORKDIR/corpus, crash inputs to WORKDIR as crash-*, leak-*, timeout-* or oom-*; the seed
# corpus in the repo is only read. Returns libFuzzer's status: 0 when nothing was found.
zelk_fuzz_run() {
    local target="$1" seconds="$2" work="$3"
    shift 3
    local binary="$ZELK_FUZZ_BUILD/fuzz/fuzz_$target"
    local seeds="$ZELK_FUZZ_DIR/corpus/$target"
    local dict="$ZELK_FUZZ_DIR/dict/$target.dict"
    if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
        echo "no fuzz target '$target' (binary $binary, seeds $seeds)" >&2
        return 2
    fi
    mkdir -p "$work/corpus"
    local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        "-artifact_prefix=$work/")
    [ -f "$dict" ] && options+=("-dict=$dict")
    if [ "$seconds" -gt 0 ]; then
        options+=("-max_total_time=$seconds")
    else
        options+=(-runs=0)
    fi
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
        "$binary" "${options[@]}" "$@" "$work/corpus" "$seeds"
}

# One line of figures from a libFuzzer log: executions, speed, coverage, corpus, new inputs.
zelk_fuzz_summary() {
    local log="$1"
    local runs speed cov ft corp added
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
    added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -n1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2)
    corp=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n1 | cut -d' ' -f2)
    echo "runs=${runs:-?} exec/s=${speed:-?} cov=${cov:-?} ft=${ft:-?} corpus=${corp:-?} new=${added:-?}"
}
