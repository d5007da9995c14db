#!/bin/sh
# Regenerates every picture of the editor from the SVG sources in src/.
#
# Needs: rsvg-convert (librsvg2-bin), python3, and the URW base-35 fonts
# (fonts-urw-base35: URW Gothic, Nimbus Sans, Nimbus Sans Narrow, Z003).
# Usage: sh make_images.sh   (from any directory)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src=$here/src

render() { rsvg-convert "$src/$1" -o "$here/$2"; }

render background.svg     background.png
render knob_24.svg        knob_tune.png
for name in pulsewidth cutoff resonance lforate glitch; do
    render knob_27.svg    "knob_$name.png"
done
render knob_release.svg   knob_release.png
render switch.svg         switch_wave_select.png
render switch.svg         switch_chaos_mode.png
render icon_save.svg      icon_save.png
render icon_trash.svg     icon_trash.png

# The panel photograph and the switch levers are opaque RGB; everything laid
# over the panel keeps its alpha channel.
cd "$here"
python3 png_format.py rgb  background.png switch_wave_select.png switch_chaos_mode.png
python3 png_format.py rgba knob_tune.png knob_pulsewidth.png knob_cutoff.png \
    knob_resonance.png knob_lforate.png knob_glitch.png knob_release.png \
    icon_save.png icon_trash.png
