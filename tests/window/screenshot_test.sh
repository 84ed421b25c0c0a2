#!/usr/bin/env bash
# Takes screenshots of the program after its start until the window is drawn: the button
# strip's area and the page's area each hold many colours, not one flat fill. The screenshots
# are taken and judged again and again, for up to two minutes, so that a busy machine only
# makes the test slower.
# Usage: screenshot_test.sh SCREENSHOT_SCRIPT PROGRAM OUTPUT.png
# The display has no window manager: the test looks for the window at its default place,
# (100, 25), and a window manager may place it elsewhere.
set -euo pipefail
if [ "${1:-}" = "--judge" ]; then
    out="$2"
    colours() { convert "$out" -crop "$1" +repage -format %k info:; }
    strip=$(colours 1000x80+100+25)
    page=$(colours 1000x400+100+120)
    # The last judgement is kept beside the screenshot, for the message of a failed test.
    echo "colours: strip $strip, page $page" >"$out.colours"
    [ "$strip" -gt 50 ] && [ "$page" -gt 20 ]
    exit
fi
script="$1" program="$2" out="$3"
bash "$script" "$out" "$program" 120 "bash ${BASH_SOURCE[0]@Q} --judge" >/dev/null || {
    echo "the button strip or the page is not drawn ($(cat "$out.colours" 2>/dev/null))" >&2
    exit 1
}
