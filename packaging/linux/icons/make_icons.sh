#!/bin/sh
# Regenerates the desktop icon, hicolor/SIZE/apps/com.tallowmerelabs.crumbotron.png
# at each size desktops ask for, from the Cutoff knob of the panel picture
# (Resources/images/background_2x.png): a knob on the dark panel still reads
# as an instrument at 16 pixels, where the whole panel or the name would not.
#
# Needs: ImageMagick (Debian's imagemagick). Usage: sh make_icons.sh (from any directory)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
panel=$here/../../../Resources/images/background_2x.png

# The knob and its scale, centred, in panel pixels at twice the panel size.
knob=112x112+740+234

for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$here/hicolor/${size}x$size/apps"
    convert "$panel" -crop "$knob" +repage -filter Lanczos -resize "${size}x$size" \
        -strip -define png:exclude-chunks=date,time \
        "$here/hicolor/${size}x$size/apps/com.tallowmerelabs.crumbotron.png"
done
