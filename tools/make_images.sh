#!/usr/bin/env bash
# Draws the program's images from the simple vector shapes below with ImageMagick: the strip
# buttons (normal and hover, captions are drawn in by the program), the header tile, the window
# and desktop icons, and the images of the UI pages. The results are committed under res/ and
# packaging/icons/; run this again after changing a shape.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
res="$root/res"
icons="$root/packaging/icons"
mkdir -p "$res" "$icons"

# Deterministic PNGs: no time stamps or other varying chunks.
png() { convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "${@: -1}"; }

INK='#3a5f8f'     # outlines
FILL='#dbe7f5'    # light faces
ACCENT='#e08a1e'  # arrows, plus signs, highlights
PAPER='#ffffff'

# --- button symbols: drawn into the upper part of a 100x80 button, centred on x=50 ----------
sym_index_folder() {  # a folder with a magnifying glass
    echo "stroke $INK stroke-width 2 fill $FILL
          path 'M 30,14 L 44,14 L 48,19 L 70,19 L 70,46 L 30,46 Z'
          fill none stroke $ACCENT stroke-width 3 circle 60,38 66,38
          line 64,43 71,50"
}
sym_build() {  # a page with lines and a gear-like star
    echo "stroke $INK stroke-width 2 fill $PAPER
          path 'M 36,10 L 58,10 L 66,18 L 66,48 L 36,48 Z'
          stroke-width 1.5 line 41,22 60,22 line 41,28 60,28 line 41,34 54,34
          stroke $ACCENT stroke-width 3 fill none circle 63,42 68,42
          line 63,32 63,35 line 63,49 63,52 line 53,42 56,42 line 70,42 73,42"
}
sym_new() {  # a blank page with a plus
    echo "stroke $INK stroke-width 2 fill $PAPER
          path 'M 37,10 L 57,10 L 65,18 L 65,48 L 37,48 Z'
          fill none line 57,10 57,18 line 57,18 65,18
          stroke $ACCENT stroke-width 4 line 62,32 62,48 line 54,40 70,40"
}
sym_open() {  # an open folder with an arrow out of it
    echo "stroke $INK stroke-width 2 fill $FILL
          path 'M 30,18 L 42,18 L 46,22 L 66,22 L 66,46 L 30,46 Z'
          fill $PAPER path 'M 30,46 L 36,30 L 72,30 L 66,46 Z'
          stroke $ACCENT stroke-width 3 fill none line 54,26 54,8 line 48,14 54,8 line 60,14 54,8"
}
sym_save() {  # a storage disc: square case, label and shutter
    echo "stroke $INK stroke-width 2 fill $FILL
          path 'M 34,12 L 62,12 L 68,18 L 68,48 L 34,48 Z'
          fill $PAPER rectangle 40,12 60,24
          fill $INK rectangle 53,14 57,22
          fill $PAPER rectangle 39,32 63,48"
}
sym_save_as() {  # the disc with a pencil across it
    echo "stroke $INK stroke-width 2 fill $FILL
          path 'M 30,12 L 56,12 L 62,18 L 62,48 L 30,48 Z'
          fill $PAPER rectangle 36,12 54,23
          fill $PAPER rectangle 35,32 57,48
          stroke $ACCENT stroke-width 2 fill '#f6c27a'
          path 'M 58,46 L 74,22 L 79,26 L 63,50 L 57,52 Z'"
}
sym_manual() {  # an open book
    echo "stroke $INK stroke-width 2 fill $PAPER
          path 'M 50,16 C 42,11 34,11 28,14 L 28,46 C 34,43 42,43 50,48 Z'
          path 'M 50,16 C 58,11 66,11 72,14 L 72,46 C 66,43 58,43 50,48 Z'
          stroke $ACCENT stroke-width 1.5 line 33,22 45,22 line 33,28 45,28 line 55,22 67,22
          line 55,28 67,28 line 55,34 64,34"
}
sym_website() {  # a globe with meridians and parallels
    echo "stroke $INK stroke-width 2 fill $FILL circle 50,30 50,12
          fill none ellipse 50,30 8,18 0,360 line 32,30 68,30
          stroke-width 1.5 line 35,20 65,20 line 35,40 65,40
          stroke $ACCENT stroke-width 2 line 50,12 50,48"
}

NORMAL_BG="gradient:#fdfdfd-#e3e7ed"
HOVER_BG="gradient:#eef5fd-#c8dcf3"

for name in index_folder build new open save save_as manual website; do
    shape="$(sym_$name)"
    png -size 100x80 "$NORMAL_BG" -draw "$shape" "$res/btn_$name.png"
    png -size 100x80 "$HOVER_BG" -fill none -stroke '#8fb3e0' -draw "rectangle 0,0 99,79" \
        -draw "$shape" "$res/btn_$name""_hover.png"
done

# Header tile, repeated behind the strip: the buttons' own background.
png -size 100x80 "$NORMAL_BG" "$res/header.png"

# --- window and desktop icon: an index page with a folder tab ------------------------------
icon() {  # $1 = size in pixels, $2 = output
    local s=$1
    png -size 64x64 xc:none -draw "stroke $INK stroke-width 3 fill $FILL
          path 'M 6,12 L 24,12 L 29,18 L 58,18 L 58,56 L 6,56 Z'
          fill $PAPER stroke-width 2 rectangle 14,24 52,50
          stroke $ACCENT stroke-width 3 line 19,31 47,31 line 19,38 47,38 line 19,45 38,45" \
        -resize "${s}x${s}" "$2"
}
icon 64 "$res/zelkgen.png"
for s in 48 64 128; do icon "$s" "$icons/zelkgen-$s.png"; done

# --- page images ----------------------------------------------------------------------------
# help.png: a small round question mark.
png -size 16x16 xc:none -draw "stroke $INK stroke-width 1 fill $FILL circle 7.5,7.5 7.5,0.5
      fill none stroke-width 1.6 path 'M 5,6 C 5,3 10,3 10,6 C 10,8 7.5,8 7.5,10'
      fill $INK stroke none circle 7.5,12.5 7.5,11.6" "$res/help.png"

# The four output modes, each a sketch of its pages drawn at 96x72 and shown at 40x30.
page() {  # x y w h: a page outline with a title bar
    echo "stroke $INK stroke-width 1.5 fill $PAPER rectangle $1,$2 $(($1 + $3)),$(($2 + $4))
          stroke none fill $FILL rectangle $(($1 + 1)),$(($2 + 1)) $(($1 + $3 - 1)),$(($2 + 6))"
}
rows() {  # x y w n: n table rows
    local out="stroke $ACCENT stroke-width 1.2" y=$2
    for ((i = 0; i < $4; i++)); do out+=" line $1,$y $(($1 + $3)),$y"; y=$((y + 5)); done
    echo "$out"
}
# Mode 0: one page with a section per folder.
png -size 96x72 xc:none -draw "$(page 22 4 52 64)
      stroke $INK stroke-width 1 fill $FILL rectangle 27,15 69,19 rectangle 27,39 69,43
      $(rows 29 24 38 3) $(rows 29 48 38 3)" -resize 40x30 "$res/new0.png"
# Mode 1: one flat table of all files.
png -size 96x72 xc:none -draw "$(page 22 4 52 64)
      stroke $INK stroke-width 1 fill none rectangle 27,14 69,64
      line 45,14 45,64 $(rows 29 19 38 9)" -resize 40x30 "$res/new1.png"
# Mode 2: the main page with a page per folder beside it.
png -size 96x72 xc:none -draw "$(page 4 6 40 60) $(rows 9 18 30 5)
      $(page 52 4 36 28) $(rows 56 16 28 2) $(page 52 38 36 28) $(rows 56 50 28 2)
      stroke $INK stroke-width 1 line 44,20 52,18 line 44,30 52,50" -resize 40x30 "$res/new2.png"
# Mode 3: pages in numbered folders.
folder() {  # x y: a small folder with a number-like mark
    echo "stroke $INK stroke-width 1.5 fill $FILL
          path 'M $1,$(($2 + 3)) L $(($1 + 8)),$(($2 + 3)) L $(($1 + 11)),$(($2 + 6)) L $(($1 + 28)),$(($2 + 6)) L $(($1 + 28)),$(($2 + 26)) L $1,$(($2 + 26)) Z'
          fill $PAPER rectangle $(($1 + 6)),$(($2 + 10)) $(($1 + 22)),$(($2 + 23))
          stroke $ACCENT line $(($1 + 14)),$(($2 + 13)) $(($1 + 14)),$(($2 + 20))"
}
png -size 96x72 xc:none -draw "$(page 4 6 36 60) $(rows 8 18 28 5)
      $(folder 56 2) $(folder 56 36)
      stroke $INK stroke-width 1 line 40,20 56,16 line 40,30 56,50" -resize 40x30 "$res/new3.png"

# open.png: a folder with a page coming out, for the recent projects.
png -size 64x64 xc:none -draw "stroke $INK stroke-width 2.5 fill $FILL
      path 'M 6,14 L 24,14 L 29,20 L 56,20 L 56,54 L 6,54 Z'
      fill $PAPER path 'M 18,8 L 44,8 L 44,40 L 18,40 Z'
      stroke $ACCENT stroke-width 2 line 23,16 39,16 line 23,23 39,23 line 23,30 34,30
      stroke $INK stroke-width 2.5 fill $FILL path 'M 6,54 L 12,32 L 62,32 L 56,54 Z'" \
    -resize 40x40 "$res/open.png"
echo "images written to $res and $icons"
