#!/usr/bin/env bash
# The Windows stand-alone app under Wine on a virtual display, as a user runs
# it: it opens with the whole editor; playing through Wine's ALSA driver into
# a null ALSA device, a click on a key lights the SIGNAL lamp; the save button
# with no name typed saves a preset under a name Windows allows; the close
# button quits, and the sound chosen comes back at the next start.
#
#   standalone-under-wine.sh WINE_PREFIX CRUMBOTRON_EXE SCREENSHOT_FOLDER
set -uo pipefail
app="$2" shots="$3"
source "$(dirname "$0")/wine-env.sh"
use_wine_prefix "$1"
start_display || exit 1

work="$(mktemp -d)"
app_pid=""
trap 'cleanup; [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$shots"
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Sound goes to ALSA's null device: frames are taken at the device's pace
# and thrown away, so no sound card is needed.
export HOME="$work/home"
mkdir -p "$HOME"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"

roaming="$(windows_user_folder)/AppData/Roaming"
settings="$roaming/Crumbotron.settings"
presets="$roaming/TALLOWMERE LABS/Crumbotron/Presets"
rm -f "$settings"

editor_width=750 editor_height=500
# Points in the editor: the lower half of middle C's white key, the middle
# of the SIGNAL lamp, the Wave switch, the preset bar's save button.
middle_c="420 340" lamp="630 85 30 30" wave_switch="581 146" save_button="706 21"

window="" origin_x=0 origin_y=0 width=0 height=0
start_app() {
    wine "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 600); do
        window="$(xdotool search --name '^Crumbotron$' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { fail "no window appeared"; return 1; }
    # The stock title bar above the editor, an equal border on the other sides.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    width="$WIDTH" height="$HEIGHT"
    local border=$(((width - editor_width) / 2))
    origin_x=$((X + border)) origin_y=$((Y + height - editor_height - border))
    window_x="$X" window_y="$Y"
}

click() {
    xdotool mousemove "$(($1 + origin_x))" "$(($2 + origin_y))" mousedown 1
    sleep 0.2
    xdotool mouseup 1
}

shoot() {
    import -window root -crop "${width}x${height}+${window_x}+${window_y}" +repage "$1"
}

# The mean brightness of an editor area in a screenshot, 0 to 1.
brightness() {
    local shot="$1" x="$2" y="$3" w="$4" h="$5"
    convert "$shot" -crop "${w}x${h}+$((x + origin_x - window_x))+$((y + origin_y - window_y))" +repage \
        -colorspace Gray -format '%[fx:mean]' info:
}

# Polls a screenshot until the area is brighter than the given level.
wait_brighter() {
    local level="$1" area="$2" shot="$3"
    for _ in $(seq 100); do
        shoot "$shot"
        awk -v a="$(brightness "$shot" $area)" -v b="$level" 'BEGIN { exit !(a > b) }' && return 0
        sleep 0.2
    done
    return 1
}

# The nine values of the sound kept in the settings file, as id=value lines.
saved_sound() {
    python3 - "$settings" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
encoded = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
size, chars = int(encoded.group(1)), encoded.group(2)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
value = sum(table.index(c) << (6 * i) for i, c in enumerate(chars))
chunk = (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little").decode("utf-8", "replace")
for id, v in sorted(re.findall(r'<PARAM id="(\w+)" value="([^"]*)"', chunk)):
    print(f"{id}={v}")
PY
}

quit_app() {
    # The close button: the right end of the title bar.
    xdotool mousemove "$((window_x + width - (origin_x - window_x) - 12))" "$((window_y + (origin_y - window_y) / 2 + 1))" click 1
    for _ in $(seq 300); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "the close button did not quit the app"
        kill "$app_pid"
    fi
    wait "$app_pid"
    app_pid=""
}

start_app || exit 1
# The editor is drawn: its picture fills the window below the title bar.
wait_brighter 0.05 "0 0 $editor_width $editor_height" "$work/first.png" || fail "the editor was not drawn"
off="$(brightness "$work/first.png" $lamp)"

click $middle_c
if wait_brighter "$(awk -v a="$off" 'BEGIN { print a + 0.08 }')" "$lamp" "$shots/standalone-under-wine.png"; then
    echo "the SIGNAL lamp lit: brightness $off off, $(brightness "$shots/standalone-under-wine.png" $lamp) lit"
else
    fail "the SIGNAL lamp did not light after a key was clicked (an audio device is needed: $(grep -i -m1 alsa "$work/app.log"))"
fi

# Saved with no name typed: the default name with its time of day, which
# holds no ':' here.
before="$(ls "$presets" 2>/dev/null)"
click $save_button
for _ in $(seq 50); do
    new="$(comm -13 <(echo "$before") <(ls "$presets" 2>/dev/null))"
    [ -n "$new" ] && break
    sleep 0.1
done
if [[ "$new" =~ ^User\ Preset\ [0-9]{1,2}\ [A-Z][a-z]{2}\ [0-9]{4}\ [0-9]{1,2}\.[0-9]{2}\.[0-9]{2}[ap]m\.xml$ ]]; then
    rm -f "$presets/$new"
else
    fail "the save button with no name saved \"$new\""
fi

# The noise voice chosen, the app quit and started again.
click $wave_switch
sleep 0.5
quit_app
grep -qx "waveSelect=1" <(saved_sound) || fail "the sound was not saved on quitting: $(saved_sound | tr '\n' ' ')"
first_sound="$(saved_sound)"

start_app || exit 1
wait_brighter 0.05 "0 0 $editor_width $editor_height" "$work/second.png" || fail "the editor was not drawn at the second start"
quit_app
[ "$(saved_sound)" = "$first_sound" ] || fail "the sound did not come back: $(saved_sound | tr '\n' ' ')"

printf 'stand-alone app: %d failures\n' "$failures"
[ "$failures" = 0 ]
