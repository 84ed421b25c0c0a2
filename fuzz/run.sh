#!/usr/bin/env bash
# Fuzzes one target for a given time: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of the folders under fuzz/corpus (ini, project, ...). Builds the clang fuzz
# build in build-fuzz/ when needed. New inputs are kept in build-fuzz/work/TARGET/corpus, so
# that the next run goes on from them; crash inputs land in build-fuzz/work/TARGET/. An input
# worth keeping goes into fuzz/corpus/TARGET/ by hand (as regress-NAME after a fix).
source "$(dirname "${BASH_SOURCE[0]}")/../scripts_common.sh"
source "$ZELK_ROOT/fuzz/fuzz_common.sh"

if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
    echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer options...]" >&2
    echo "targets: $(zelk_fuzz_targets | tr '\n' ' ')" >&2
    exit 2
fi
target="${1#fuzz_}"
seconds="$2"
shift 2
if [ ! -d "$ZELK_FUZZ_DIR/corpus/$target" ]; then
    echo "unknown target '$target'; targets: $(zelk_fuzz_targets | tr '\n' ' ')" >&2
    exit 2
fi

zelk_install_packages "${ZELK_RUN_PACKAGES[@]}" "${ZELK_TEST_PACKAGES[@]}"
zelk_fuzz_build "$target"
zelk_fuzz_check_leak_detection
work="$ZELK_FUZZ_BUILD/work/$target"
log="$work/last-run.log"
mkdir -p "$work"
status=0
zelk_fuzz_run "$target" "$seconds" "$work" "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
echo "fuzz_$target: $(zelk_fuzz_summary "$log") (log: $log)"
exit "$status"
