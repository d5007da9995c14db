#!/bin/sh
# Regenerates the four voice recordings fired by the sample pads (MIDI notes 36-39).
# Each word is spoken by espeak-ng, stretched to fill its slot, pushed through a
# worn little signal chain (band-limited, overdriven, a small room, some hiss) and
# written as mono 8-bit unsigned PCM at 22050 Hz with an exact frame count.
#
# Needs: espeak-ng, sox, awk.   Usage: sh make_voices.sh   (from any directory)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RATE=22050

# voice <output file> <exact frames> <espeak phonemes> <base pitch 0-99>
voice() {
    out=$1 frames=$2 phonemes=$3 pitch=$4
    target=$(awk -v f="$frames" -v r="$RATE" 'BEGIN { printf "%.6f", f / r }')

    espeak-ng -v en-us+m3 -s 95 -p "$pitch" -w "$work/raw.wav" "$phonemes"

    # Cut the synthesiser's leading and trailing silence.
    sox -R "$work/raw.wav" "$work/word.wav" \
        silence 1 0.01 1% reverse silence 1 0.01 1% reverse

    # Stretch the word so that it takes about 80% of the slot; the room tail
    # fills the rest.
    spoken=$(soxi -D "$work/word.wav")
    tempo=$(awk -v s="$spoken" -v t="$target" 'BEGIN { printf "%.4f", s / (t * 0.80 - 0.02) }')

    # Slightly slowed and dropped in pitch like a tired tape, then squeezed
    # through a narrow band, clipped and decimated to 8 kHz and back.
    sox -R -V1 "$work/word.wav" -r "$RATE" "$work/worn.wav" \
        tempo -s "$tempo" pitch -60 \
        pad 0.02 0.6 \
        highpass 220 lowpass 3400 \
        equalizer 1200 1.2q 6 \
        overdrive 14 30 gain -8 \
        rate -l 8000 rate -l "$RATE" \
        lowpass 3600 \
        reverb 45 50 70 60 10 \
        norm -4 \
        trim 0s "${frames}s"

    # A bed of band-limited hiss the length of the slot.
    sox -R -n -r "$RATE" -c 1 "$work/hiss.wav" \
        synth "${frames}s" whitenoise vol 0.025 highpass 500 lowpass 6000

    sox -R -m "$work/worn.wav" "$work/hiss.wav" \
        -r "$RATE" -c 1 -b 8 -e unsigned-integer "$here/$out" \
        fade t 0.005 "${frames}s" 0.08 \
        norm -3 \
        trim 0s "${frames}s"
}

voice ehyeh.wav    18176 "[[E'jE]]"       38
voice yawhe.wav    24786 "[['jA:weI]]"    34
voice ahdonai.wav  44614 "[[,A:do@'naI]]" 30
voice shadai.wav   36852 "[[S@'daI]]"     32
