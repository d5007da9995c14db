#!/usr/bin/env bash
# The Windows renderer under Wine against the Linux renderer: seeded
# performances render the same bytes, state chunks and saved presets are the
# same bytes, and bad input gets the same one-line error, exit code and no file.
# The Windows side also keeps its presets where Windows users look for them.
#
#   renderer-under-wine.sh LINUX_RENDERER WINDOWS_RENDERER WINE_PREFIX
set -uo pipefail
linux_renderer="$1" windows_renderer="$2"
source "$(dirname "$0")/wine-env.sh"
use_wine_prefix "$3"

work="$(mktemp -d)"
trap 'cleanup; rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows" "$work/home/.config"
linux_presets="$work/home/.config/TALLOWMERE LABS/Crumbotron/Presets"
windows_presets="$(windows_user_folder)/AppData/Roaming/TALLOWMERE LABS/Crumbotron/Presets"

# Runs one side in its own folder: stdout and stderr with Windows line ends
# and separators made Unix ones, and the side's own folders named alike.
run_side() {
    local side="$1"
    shift
    local dir="$work/$side" shown_dir shown_presets
    if [ "$side" = linux ]; then
        shown_dir="$dir" shown_presets="$linux_presets"
        (cd "$dir" && HOME="$work/home" "$linux_renderer" "$@" >stdout 2>stderr; echo $? >status)
    else
        shown_dir="$(windows_path "$dir" | tr '\\' /)" shown_presets="$(windows_path "$windows_presets" | tr '\\' /)"
        (cd "$dir" && wine "$windows_renderer" "$@" >stdout 2>stderr; echo $? >status)
    fi
    for stream in stdout stderr; do
        tr -d '\r' <"$dir/$stream" | tr '\\' / \
            | awk -v d="${shown_dir%/}" -v p="${shown_presets%/}" '{ gsub(p, "<presets>"); gsub(d, "<dir>"); print }' \
            >"$dir/$stream.shown"
    done
}

run_both() {
    rm -f "$work"/linux/out.* "$work"/windows/out.*
    run_side linux "$@"
    run_side windows "$@"
}

same_run() {
    local name="$1"
    cmp -s "$work/linux/status" "$work/windows/status" \
        || fail "$name: exit code $(cat "$work/linux/status") on Linux, $(cat "$work/windows/status") under Wine"
    for stream in stdout stderr; do
        cmp -s "$work/linux/$stream.shown" "$work/windows/$stream.shown" \
            || fail "$name: $stream differs: $(diff "$work/linux/$stream.shown" "$work/windows/$stream.shown" | head -5)"
    done
}

# A table of seeded performances: name | options.
performances=(
    "pulse|--note 57:100:0:1 --seed 1 --seconds 1.5"
    "pulse, mono, odd blocks, 44.1 kHz|--note 64:127:0.01:0.6 --set pulseWidth=0.2 --channels 1 --block 37 --rate 44100 --seed 2"
    "noise|--set waveSelect=1 --note 60:90:0:1 --set filterCutoff=0.5 --seed 3"
    "glitch|--set glitchAmount=0.9 --set resonance=0.8 --note 45:110:0:1.5 --seed 4"
    "chaos|--set chaosMode=1 --set resonance=0.6 --note 50:100:0:3 --seed 5 --seconds 3.5"
    "recording 1|--note 36:100:0:0.2 --seed 6 --seconds 2"
    "recording 2|--note 37:100:0:0.2 --seed 6 --seconds 2"
    "recording 3|--note 38:100:0:0.2 --seed 6 --seconds 2 --rate 96000"
    "recording 4|--note 39:100:0:0.2 --seed 6 --seconds 2 --rate 22050"
    "pads over a note|--note 60:100:0:0.1 --pad 0:0.2 --pad 1:0.5 --pad 2:0.8 --pad 3:1.1 --seed 7 --seconds 2.5"
    "bend|--note 57:110:0:2 --bend -1:0 --bend -0.5:0.1 --bend 0.7:0.6 --bend 0:1.2 --seed 8"
    "wheel|--set lfoRate=0.4 --note 64:100:0:2 --cc 1:127:0.5 --seed 9"
    "pedal|--cc 64:127:0 --note 60:100:0:0.5 --cc 64:0:1.5 --seed 10"
    "all notes off|--note 60:100:0:3 --cc 123:0:1 --seed 11 --seconds 2"
    "automation|--set resonance=0.8 --note 45:100:0:2 --set filterCutoff=0.1@0 --set filterCutoff=0.5@0.5 --set filterCutoff=0.9@1 --set glitchAmount=0.6@1.5 --block 128 --seed 12"
)
while IFS= read -r preset; do
    [ -n "$preset" ] && performances+=("preset $preset|--preset \"$preset\" --note 48:110:0:0.4 --note 55:110:0.5:0.4 --note 60:110:1:0.8 --seed 13")
done < <(HOME="$work/home" "$linux_renderer" --list-presets)
[ "${#performances[@]}" -gt 16 ] || fail "the Linux renderer listed no presets"

for row in "${performances[@]}"; do
    name="${row%%|*}"
    eval "options=(${row#*|})"
    run_both out.wav "${options[@]}"
    same_run "$name"
    if [ ! -s "$work/linux/out.wav" ]; then
        fail "$name: the Linux renderer wrote nothing"
    elif ! cmp -s "$work/linux/out.wav" "$work/windows/out.wav"; then
        fail "$name: the WAV files differ ($(md5sum <"$work/linux/out.wav" | cut -c1-12) on Linux, $(md5sum <"$work/windows/out.wav" 2>/dev/null | cut -c1-12) under Wine)"
    fi
done

# State chunks and preset files, written by each side.
run_both --set resonance=0.7 --set waveSelect=1 --set masterTune=-0.25 --state-out out.state
same_run "state chunk"
cmp -s "$work/linux/out.state" "$work/windows/out.state" || fail "state chunk: the bytes differ"

# Bad input: name | options.
bad_inputs=(
    "unknown parameter|out.wav --set brightness=1 --note 60"
    "value not a number|out.wav --set resonance=loud --note 60"
    "bend beyond the wheel|out.wav --bend 1.5:0 --note 60"
    "sample rate out of range|out.wav --rate 4000 --note 60"
    "block size out of range|out.wav --block 0 --note 60"
    "unknown option|out.wav --loud"
    "MIDI file missing|out.wav --midi missing.mid"
    "MIDI file not one|out.wav --midi out.state"
    "no such preset|out.wav --preset \"No such preset\" --note 60"
    "state chunk refused|out.wav --state-in missing.state --note 60"
    "output folder missing|nowhere/out.wav --note 60"
    "nothing to do|--seed 3"
)
for row in "${bad_inputs[@]}"; do
    name="${row%%|*}"
    eval "options=(${row#*|})"
    run_both "${options[@]}"
    same_run "$name"
    [ "$(cat "$work/windows/status")" != 0 ] || fail "$name: the Windows renderer exited with 0"
    [ "$(wc -l <"$work/windows/stderr.shown")" = 1 ] || fail "$name: not one line of error: $(cat "$work/windows/stderr.shown")"
    [ ! -e "$work/windows/out.wav" ] || fail "$name: an output file was left"
done

# The presets live in the roaming application data; the files are the
# factory bytes, CR LF line ends and all.
rm -rf "$windows_presets"
run_both --list-presets
same_run "preset list"
factory_files="$(find "$(dirname "$0")/../../Resources/presets" -name '*.xml' | wc -l)"
[ "$(find "$windows_presets" -name '*.xml' | wc -l)" = "$factory_files" ] || fail "presets: $windows_presets does not hold the $factory_files factory files"
for file in "$linux_presets"/*.xml; do
    cmp -s "$file" "$windows_presets/$(basename "$file")" || fail "presets: $(basename "$file") differs"
done

# A saved preset is the same file on both sides, and it plays the same
# whether its lines end in CR LF, as saved, or in LF alone, as an editor
# elsewhere may leave them.
run_both --set resonance=0.55 --set glitchAmount=0.3 --set waveSelect=1 --save-preset "Saved here"
same_run "saved preset"
cmp -s "$linux_presets/Saved here.xml" "$windows_presets/Saved here.xml" || fail "saved preset: the files differ"
grep -q $'\r$' "$windows_presets/Saved here.xml" || fail "saved preset: not written with CR LF line ends"
tr -d '\r' <"$windows_presets/Saved here.xml" >"$windows_presets/Line feeds only.xml"
tr -d '\r' <"$windows_presets/Saved here.xml" >"$linux_presets/Line feeds only.xml"
for preset in "Saved here" "Line feeds only"; do
    run_both out.wav --preset "$preset" --note 52:100:0:1 --seed 14
    same_run "preset $preset"
    cmp -s "$work/linux/out.wav" "$work/windows/out.wav" || fail "preset $preset: the WAV files differ"
    cp "$work/windows/out.wav" "$work/windows/$preset.wav"
done
cmp -s "$work/windows/Saved here.wav" "$work/windows/Line feeds only.wav" \
    || fail "the preset with LF line ends plays otherwise than with CR LF"
rm -f "$windows_presets/Saved here.xml" "$windows_presets/Line feeds only.xml"

finish crumbotron-render
