#!/usr/bin/env bash
# Takes a screenshot of the program after its start and checks that the window is drawn: the
# button strip's area and the page's area each hold many colours, not one flat fill.
# Usage: screenshot_test.sh SCREENSHOT_SCRIPT PROGRAM OUTPUT.png
set -euo pipefail
script="$1" program="$2" out="$3"
bash "$script" "$out" "$program" 6 >/dev/null
colours() { convert "$out" -crop "$1" +repage -format %k info:; }
# Without a window manager the window sits at its default place, (100, 25).
strip=$(colours 1000x80+100+25)
page=$(colours 1000x400+100+120)
echo "colours: strip $strip, page $page"
[ "$strip" -gt 50 ] || { echo "the button strip is not drawn" >&2; exit 1; }
[ "$page" -gt 20 ] || { echo "the page is not drawn" >&2; exit 1; }
