#!/usr/bin/env bash
# By hand, in Debian's Ardour 7, headless: builds a session with Crumbotron on
# a MIDI track (ardour-session.lua), automates Filter Cutoff, records a held
# note, saves, reopens and records again; sox measures the two takes.
#   tests/by-hand/ardour-check.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
work="$(mktemp -d)"
mkdir -p "$work/home/.config/ardour7"
# Ardour lists its dummy back-end only when its configuration asks for it.
cat > "$work/home/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>
XML
export HOME="$work/home" LV2_PATH="$build/lv2:/usr/lib/lv2" SESSION_DIR="$work/session"
for phase in create reopen; do
    echo "== $phase"
    PHASE=$phase ardour7-lua "$here/ardour-session.lua" 2>&1 | grep -E '^(plugin|port|Filter|saved)'
done
for take in "$SESSION_DIR"/interchange/*/audiofiles/Take*%L.wav; do
    echo "== $(basename "$take")"
    for window in "0.4 1.4" "2.6 0.8"; do
        set -- $window
        printf '  from %s s for %s s: %s, above 3 kHz %s\n' "$1" "$2" \
            "$(sox "$take" -n trim "$1" "$2" stat 2>&1 | grep -E '^RMS +amp' | tr -s ' ')" \
            "$(sox "$take" -n trim "$1" "$2" highpass 3000 stat 2>&1 | grep -E '^RMS +amp' | tr -s ' ')"
    done
done
echo "Session and takes: $work"
