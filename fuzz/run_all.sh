#!/usr/bin/env bash
# Builds every fuzz target, then replays its seed corpus and fuzzes it for a bounded time with a
# fixed seed per target:
# fuzz/run_all.sh [SECONDS]   (default ZELK_FUZZ_SECONDS or 20; 0 only replays the seeds)
# Up to ZELK_FUZZ_JOBS targets (default 4) run at once. New inputs and logs go to a temporary
# folder that is removed afterwards; inputs that break a target are copied to
# build-fuzz/findings/ and the run fails. Used by test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts_common.sh"
source "$ZELK_ROOT/fuzz/fuzz_common.sh"

seconds="${1:-${ZELK_FUZZ_SECONDS:-20}}"
jobs="${ZELK_FUZZ_JOBS:-4}"

zelk_fuzz_build
zelk_fuzz_check_leak_detection
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelk-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Each target fuzzes with a seed of its own that is the same on every run (derived from its
# name), so that the same inputs are tried each time and a failure belongs to the change that
# causes it. fuzz/run.sh keeps libFuzzer's random seed for long runs.
fixed_seed() {
    local sum
    sum="$(printf '%s' "$1" | cksum | cut -d' ' -f1)"
    echo $((sum % 2147483646 + 1))
}

# Starts one target in the background; its status goes to WORK/status.
start_target() {
    local target="$1" work="$scratch/$1"
    mkdir -p "$work"
    (
        status=0
        zelk_fuzz_run "$target" "$seconds" "$work" "-seed=$(fixed_seed "$target")" \
            >"$work/log" 2>&1 || status=$?
        echo "$status" >"$work/status"
    ) &
}

targets=($(zelk_fuzz_targets))
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    start_target "$target"
    running=$((running + 1))
done
wait || true

failed=0
for target in "${targets[@]}"; do
    work="$scratch/$target"
    status="$(cat "$work/status" 2>/dev/null || echo missing)"
    if [ "$status" = "0" ]; then
        echo "fuzz_$target: ok, $(zelk_fuzz_summary "$work/log")"
        continue
    fi
    failed=1
    echo "fuzz_$target: FAILED (status $status), $(zelk_fuzz_summary "$work/log")"
    tail -n 60 "$work/log"
    findings="$ZELK_FUZZ_BUILD/findings/$target"
    mkdir -p "$findings"
    find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' -o -name 'slow-unit-*' \) -exec cp {} "$findings/" \;
    cp "$work/log" "$findings/log"
    echo "inputs and log copied to $findings"
done
exit "$failed"
