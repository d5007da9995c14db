#!/usr/bin/env bash
# By hand, in jalv: the console host lists the controls and presets and takes
# a preset and a value; jalv.gtk3 opens the editor on a virtual display and a
# screenshot is kept.
#   tests/by-hand/jalv-check.sh [BUILD_DIR]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
work="$(mktemp -d)"
export LV2_PATH="$build/lv2:/usr/lib/lv2" JACK_DEFAULT_SERVER="crumbotron-jalv-$$" HOME="$work"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack=$!
sleep 2
uri=https://tallowmere-labs.example/plugins/crumbotron
echo "== jalv: controls, presets, a preset, a value"
( sleep 2; echo controls; sleep 0.5; echo presets; sleep 0.5; echo "preset $uri:preset6"; sleep 0.5
  echo "filterCutoff = 0.25"; sleep 0.5; echo controls; sleep 0.5 ) | timeout 15 jalv -c resonance=0.3 "$uri" 2>&1 | grep -v '^$'
echo "== jalv.gtk3 with the editor"
Xvfb -displayfd 1 -screen 0 1200x800x24 > "$work/display" 2> /dev/null &
xvfb=$!
sleep 2
display="$(head -1 "$work/display")"
DISPLAY=":$display" timeout 20 jalv.gtk3 -c filterCutoff=0.1 -c chaosMode=1 "$uri" > "$work/jalv-gtk.log" 2>&1 &
gtk=$!
sleep 8
DISPLAY=":$display" import -window root "$work/jalv-gtk.png" && echo "screenshot: $work/jalv-gtk.png"
kill "$gtk" "$xvfb" "$jack" 2>/dev/null
