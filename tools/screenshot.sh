#!/usr/bin/env bash
# Takes a screenshot of the program's window on a virtual display, for a look at the window on
# a machine without a screen. Usage: tools/screenshot.sh OUTPUT.png [PROGRAM] [SECONDS] [CHECK]
# Without CHECK the screenshot is taken after SECONDS. With CHECK (a command line in shell
# quoting, to which the screenshot's path is added) screenshots are taken until CHECK accepts one, for at most SECONDS; the
# script fails when none is accepted. The program runs with its own configuration under a
# temporary home, so the user's is untouched.
set -euo pipefail
out="${1:?usage: screenshot.sh OUTPUT.png [PROGRAM] [SECONDS]}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${2:-$root/build/zelkgen}"
wait_seconds="${3:-5}"
check="${4:-}"
for tool in Xvfb import; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 2; }
done

home="$(mktemp -d)"
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$home"' EXIT

# Xvfb picks a free display number itself and writes it to its standard output, so that
# runs side by side never share a display.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$home/display" 2>/dev/null &
xvfb=$!
display=""
for _ in $(seq 600); do
    # The number is whole once its line has ended.
    if [ "$(wc -l <"$home/display")" -ge 1 ]; then
        display="$(head -n 1 "$home/display")"
        break
    fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -n "$display" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }

env DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" XDG_DOCUMENTS_DIR="$home/Documents" \
    "$program" >/dev/null 2>&1 &
app=$!
if [ -z "$check" ]; then
    sleep "$wait_seconds"
    kill -0 "$app" 2>/dev/null || { echo "screenshot.sh: the program ended early" >&2; exit 1; }
    DISPLAY=":$display" import -window root "$out"
    echo "$out"
    exit 0
fi
deadline=$((SECONDS + wait_seconds))
while :; do
    kill -0 "$app" 2>/dev/null || { echo "screenshot.sh: the program ended early" >&2; exit 1; }
    DISPLAY=":$display" import -window root "$out"
    if eval "$check" '"$out"'; then
        echo "$out"
        exit 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.5
done
echo "screenshot.sh: no screenshot was accepted within $wait_seconds seconds" >&2
exit 1
