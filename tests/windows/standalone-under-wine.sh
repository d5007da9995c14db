#!/usr/bin/env bash
# The Windows stand-alone app under Wine, on a Wine desktop on a virtual
# display, as a user runs it, playing through Wine's ALSA driver into a file:
# it opens with the whole editor; it is silent and its SIGNAL lamp dark until
# a click on a key, which sounds and lights the lamp; the save button with no
# name typed saves a preset under a name Windows allows; a click on the Wave
# switch changes the sound; the close button quits, and the sound comes back
# at the next start. A screenshot of the app with the lamp lit goes into the
# folder.
#
#   standalone-under-wine.sh WINE_PREFIX CRUMBOTRON_EXE SCREENSHOT_FOLDER BACKGROUND_PNG
set -uo pipefail
app="$2" shots="$3" picture="$4"
source "$(dirname "$0")/wine-env.sh"
use_wine_prefix "$1"
start_display || exit 1

work="$(mktemp -d)"
app_pid=""
trap 'cleanup; [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$shots"

# ALSA's default device writes what it is given into a file, in the
# device's own format, and plays it nowhere: no sound card is needed.
export HOME="$work/home"
mkdir -p "$HOME"
played="$work/played.raw"
printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$played" >"$HOME/.asoundrc"

# Bytes of sound played so far that are not silence.
sounding_bytes() {
    tr -d '\0' <"$played" 2>/dev/null | wc -c
}

roaming="$(windows_user_folder)/AppData/Roaming"
settings="$roaming/Crumbotron/Crumbotron.settings"
presets="$roaming/TALLOWMERE LABS/Crumbotron/Presets"
rm -f "$settings"

editor_width=750 editor_height=500
# The SIGNAL lamp's square in the editor, and how it looks dark and lit: the
# panel picture alone, and with the lit lamp's picture drawn over it.
lamp_x=630 lamp_y=85
convert "$picture" -crop "30x30+$lamp_x+$lamp_y" +repage "$work/lamp-dark.png"
convert "$work/lamp-dark.png" "$(dirname "$picture")/lamp_lit.png" -composite "$work/lamp-lit.png"
# Points in the editor: the lower half of middle C's white key, the Wave
# switch, the preset bar's save button.
middle_c_x=420 middle_c_y=340 wave_switch="581 146" save_button="706 21"

window="" origin_x=0 origin_y=0 width=0 height=0
start_app() {
    # On a Wine desktop, Wine draws and updates every window itself.
    wine explorer /desktop=crumbotron-test,1000x700 "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 600); do
        window="$(xdotool search --onlyvisible --name '^Crumbotron$' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { fail "no window appeared"; return 1; }
    # The stock title bar above the editor, an equal border on the other sides.
    local info
    info="$(xwininfo -id "$window")"
    X="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")" Y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    width="$(sed -n 's/^ *Width: *//p' <<<"$info")" height="$(sed -n 's/^ *Height: *//p' <<<"$info")"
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

# Waits until the window shows the instrument's picture, all but a fifth of
# its pixels within a few steps; the screenshot is left in the file given.
wait_for_editor() {
    local shot="$1" differing=""
    for _ in $(seq 100); do
        shoot "$shot"
        convert "$shot" -crop "${editor_width}x${editor_height}+$((origin_x - window_x))+$((origin_y - window_y))" \
            +repage "$work/editor.png"
        differing="$(compare -metric AE -fuzz 4% "$work/editor.png" "$picture" null: 2>&1)"
        [ "${differing%% *}" -lt $((editor_width * editor_height / 5)) ] 2>/dev/null && return 0
        sleep 0.2
    done
    fail "the editor's picture is not on the screen ($differing pixels differ)"
    return 1
}

# Whether the lamp on the screen looks as the file given shows it.
lamp_looks_like() {
    shoot "$work/lamp-shot.png"
    convert "$work/lamp-shot.png" -crop "30x30+$((origin_x - window_x + lamp_x))+$((origin_y - window_y + lamp_y))" \
        +repage "$work/lamp.png"
    [ "$(compare -metric AE -fuzz 4% "$work/lamp.png" "$1" null: 2>&1)" = 0 ]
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
    print(f"{id}={float(v):g}")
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
wait_for_editor "$work/first.png"

# Silent until a key is played; then the key sounds.
for _ in $(seq 100); do
    [ -s "$played" ] && break
    sleep 0.1
done
[ -s "$played" ] || fail "the app played nothing into the audio device"
[ "$(sounding_bytes)" = 0 ] || fail "the app sounded before any key was played"
lamp_looks_like "$work/lamp-dark.png" || fail "the lamp was lit before any key was played"
xdotool mousemove "$((middle_c_x + origin_x))" "$((middle_c_y + origin_y))" mousedown 1
for _ in $(seq 100); do
    [ "$(sounding_bytes)" -gt 0 ] && break
    sleep 0.1
done
[ "$(sounding_bytes)" -gt 0 ] || fail "a click on a key did not sound"
lit=no
for _ in $(seq 25); do
    lamp_looks_like "$work/lamp-lit.png" && { lit=yes; break; }
    sleep 0.2
done
[ "$lit" = yes ] || fail "the lamp did not light while the key was held"
shoot "$shots/standalone-under-wine.png"
xdotool mouseup 1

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
wait_for_editor "$work/second.png"
quit_app
[ "$(saved_sound)" = "$first_sound" ] || fail "the sound did not come back: $(saved_sound | tr '\n' ' ')"

finish "stand-alone app"
