#!/usr/bin/env bash
# Draws the uninstaller's icons and side picture from simple shapes.
# The results are committed under src/wizard/art; run this again after a change.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/src/wizard/art"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The application mark: a rounded blue tile with a white zig-zag.
app() {  # size file
  local s=$1 f=$2
  convert -size "${s}x${s}" xc:none -fill '#1f4e9c' \
    -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $((s/5)),$((s/5))" \
    -fill white -draw "polygon $((s*22/100)),$((s*24/100)) $((s*78/100)),$((s*24/100)) $((s*78/100)),$((s*36/100)) $((s*42/100)),$((s*66/100)) $((s*78/100)),$((s*66/100)) $((s*78/100)),$((s*78/100)) $((s*22/100)),$((s*78/100)) $((s*22/100)),$((s*66/100)) $((s*58/100)),$((s*36/100)) $((s*22/100)),$((s*36/100))" \
    "PNG32:$f"
}
# The question mark: a blue disc with a white hook and dot.
question() {
  local s=$1 f=$2
  convert -size "${s}x${s}" xc:none -fill '#2a62c9' -draw "circle $((s/2)),$((s/2)) $((s/2)),1" \
    -fill none -stroke white -strokewidth $((s/8>1?s/8:1)) \
    -draw "arc $((s*34/100)),$((s*18/100)) $((s*66/100)),$((s*50/100)) 180,90" \
    -draw "line $((s/2)),$((s*50/100)) $((s/2)),$((s*62/100))" \
    -stroke none -fill white -draw "circle $((s/2)),$((s*75/100)) $((s/2)),$((s*75/100+s/14+1))" \
    "PNG32:$f"
}
# The warning sign: a yellow triangle with a dark bar and dot.
warning() {
  local s=$1 f=$2
  convert -size "${s}x${s}" xc:none -fill '#f2c200' -stroke '#5a4600' -strokewidth 1 \
    -draw "polygon $((s/2)),1 $((s-2)),$((s-2)) 1,$((s-2))" \
    -stroke none -fill '#2b2b2b' \
    -draw "rectangle $((s*45/100)),$((s*35/100)) $((s*55/100)),$((s*68/100))" \
    -draw "rectangle $((s*45/100)),$((s*75/100)) $((s*55/100)),$((s*84/100))" \
    "PNG32:$f"
}

for s in 16 32 48; do
  app $s "$tmp/app$s.png"; question $s "$tmp/q$s.png"; warning $s "$tmp/w$s.png"
done
convert "$tmp/app16.png" "$tmp/app32.png" "$tmp/app48.png" "$out/application.ico"
convert "$tmp/app16.png" "$out/application-small.ico"
convert "$tmp/q16.png" "$tmp/q32.png" "$tmp/q48.png" "$out/question.ico"
convert "$tmp/w16.png" "$tmp/w32.png" "$tmp/w48.png" "$out/warning.ico"

# The side picture: a vertical blue gradient with a few pale bands and the mark.
app 72 "$tmp/mark.png"
convert -size 132x268 gradient:'#2f6fd6'-'#0b2150' \
  -fill '#ffffff22' -draw "polygon 0,190 132,150 132,175 0,215" \
  -fill '#ffffff14' -draw "polygon 0,225 132,185 132,200 0,240" \
  "$tmp/mark.png" -geometry +30+40 -composite \
  -alpha off -type TrueColor "BMP3:$out/side.bmp"
echo "art written to $out"
