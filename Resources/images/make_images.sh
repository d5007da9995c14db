#!/bin/sh
# Regenerates every picture of the editor from the SVG sources in src/, once
# at panel size and once at twice that size (name_2x.png) for screens with two
# physical pixels to a panel pixel.
#
# Needs: rsvg-convert (librsvg2-bin), python3, and the URW base-35 fonts
# (fonts-urw-base35: URW Gothic, Nimbus Sans, Nimbus Sans Narrow, Z003).
# Usage: sh make_images.sh   (from any directory)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src=$here/src

render() {
    rsvg-convert "$src/$1" -o "$here/$2.png"
    rsvg-convert --zoom 2 "$src/$1" -o "$here/$2_2x.png"
}

render background.svg     background
render knob_24.svg        knob_tune
render knob_24.svg        knob_glidetime
for name in pulsewidth cutoff resonance lforate glitch; do
    render knob_27.svg    "knob_$name"
done
render knob_release.svg   knob_release
render switch.svg         switch_wave_select
render switch.svg         switch_chaos_mode
for name in glide legato lfo_sync; do
    render switch.svg     "switch_$name"
done
render icon_save.svg      icon_save
render icon_trash.svg     icon_trash
render lamp_lit.svg       lamp_lit

# The panel photograph and the switch levers are opaque RGB; everything laid
# over the panel keeps its alpha channel.
cd "$here"
for size in "" _2x; do
    python3 png_format.py rgb  "background$size.png" "switch_wave_select$size.png" "switch_chaos_mode$size.png" \
        "switch_glide$size.png" "switch_legato$size.png" "switch_lfo_sync$size.png"
    python3 png_format.py rgba "knob_tune$size.png" "knob_glidetime$size.png" "knob_pulsewidth$size.png" "knob_cutoff$size.png" \
        "knob_resonance$size.png" "knob_lforate$size.png" "knob_glitch$size.png" "knob_release$size.png" \
        "icon_save$size.png" "icon_trash$size.png" "lamp_lit$size.png"
done
