#!/usr/bin/env bash
# By hand, in Qtractor (Debian 12: 0.9.31), a CLAP host:
#  1. Qtractor's own plug-in scanner reads the built CLAP and must report
#     Crumbotron with 2 audio outputs, 1 MIDI input, 9 parameters, an editor
#     (GUI) and state (EXT).
#  2. Qtractor starts on a virtual display with JACK's dummy driver, the CLAP
#     in ~/.clap and on CLAP_PATH, and a screenshot of the root window is kept.
#     Then, by hand (or with the display of your own: DISPLAY=:0 this script):
#     Track > Add Track (MIDI), Plugins > Add Plugin > Crumbotron, double-click
#     it to open the editor, play the editor's keys; the master meters move.
#     While Qtractor runs, the script records its master output for 10 seconds
#     with jack_rec and prints the level, so play during that time.
# Qtractor's audio/MIDI engine needs the ALSA sequencer (/dev/snd/seq): on a
# machine or container without it, Qtractor says the engine could not start,
# and only step 1 is a real check.
#   tests/by-hand/qtractor-check.sh [BUILD_DIR]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
clap="$build/clap/Crumbotron.clap"
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -f "$clap" ] || { echo "no $clap: build the target Crumbotron_CLAP first" >&2; exit 1; }
[ -x "$scanner" ] || { echo "no Qtractor: apt-get install qtractor" >&2; exit 1; }

work="$(mktemp -d)"
echo "== Qtractor's scanner"
found="$(echo "CLAP:$clap" | timeout 30 "$scanner" 2>&1)"
echo "$found"
case "$found" in
    "CLAP|Crumbotron|0:2|1:0|9:0|GUI,EXT"*) echo "scan: OK" ;;
    *) echo "scan: FAILED"; status=1 ;;
esac

mkdir -p "$work/.clap"
cp "$clap" "$work/.clap/"
export HOME="$work" CLAP_PATH="$work/.clap" JACK_DEFAULT_SERVER="crumbotron-qtractor-$$"
if [ ! -e /dev/snd/seq ]; then
    echo "== no ALSA sequencer (/dev/snd/seq) here: Qtractor's engine will not start, nothing can play"
fi
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack=$!
started_display=no
if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 1 -screen 0 1400x900x24 > "$work/display" 2> /dev/null &
    xvfb=$!
    sleep 2
    export DISPLAY=":$(head -1 "$work/display")"
    started_display=yes
fi
sleep 2
echo "== Qtractor on $DISPLAY"
qtractor > "$work/qtractor.log" 2>&1 &
qt=$!
sleep 10
import -window root -depth 8 "$work/qtractor.png" && echo "screenshot: $work/qtractor.png"
outputs="$(jack_lsp 2>/dev/null | grep -i '^Qtractor:Master/out' | head -2)"
if [ -n "$outputs" ]; then
    echo "== recording Qtractor's master output for 10 s: play now"
    # shellcheck disable=SC2086
    timeout 12 jack_rec -f "$work/master.wav" -d 10 $outputs > /dev/null 2>&1
    python3 - "$work/master.wav" <<'PY'
import sys, wave, array, math
with wave.open(sys.argv[1]) as w:
    raw = w.readframes(w.getnframes()); width = w.getsampwidth()
samples = array.array({2: 'h', 4: 'i'}.get(width, 'h'), raw)
scale = float(1 << (8 * width - 1))
rms = math.sqrt(sum((s / scale) ** 2 for s in samples) / max(1, len(samples)))
print(f"master output RMS: {rms:.4f} ({'sound' if rms > 0.001 else 'silence'})")
PY
else
    echo "== Qtractor has no master output ports in JACK (its engine did not start)"
fi
grep -iE "error|could not|clap" "$work/qtractor.log" | head -5
kill "$qt" "$jack" 2>/dev/null
[ "$started_display" = yes ] && kill "$xvfb" 2>/dev/null
wait 2>/dev/null
echo "files kept in $work"
exit "${status:-0}"
