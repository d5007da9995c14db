# Sourced by scenario.sh: Qtractor 0.9.31 driven as a player drives it, by
# the mouse (xdotool) in its main window's default layout on a fresh
# configuration, on the X display below. Offsets are from the main window's
# top left corner.
export DISPLAY=:7
REWIND_BUTTON="29 77"
STOP_BUTTON="207 77"
PLAY_BUTTON="240 77"
PLUGIN_ON_FIRST_TRACK="175 180"   # the plug-in's line in the first track's strip
TUNE_KNOB="299 145"               # in the editor: Source/Parameters/ParameterTable.h

say() { echo "[$(date +%T)] $*"; }
fact() { echo "$2 $3" >>"$1/facts.txt"; }
screenshot() { import -window root "$1"; }

# The main window's title names the session file.
main_window() {
    for w in $(xdotool search --onlyvisible --class qtractor 2>/dev/null); do
        case "$(xdotool getwindowname "$w")" in *.qtr*) echo "$w"; return ;; esac
    done
}
window_title() { xdotool getwindowname "$1"; }
window_position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'; }
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }

# x y: a point of the main window, clicked.
click() {
    set -- "$1" "$2" $(window_position "$(main_window)")
    xdotool mousemove $(($3 + $1)) $(($4 + $2)) click 1
}

qtractor_up() { jack_lsp 2>/dev/null | grep -q '^Qtractor:Master/out_2' && [ -n "$(main_window)" ]; }

start_qtractor() { # session log
    qtractor "$1" >"$2" 2>&1 &
    QTRACTOR=$!
    for second in $(seq 120); do qtractor_up && break; sleep 1; done
    if ! qtractor_up; then
        say "Qtractor ($QTRACTOR) not up on $(basename "$1") after 120 s (its log: $(basename "$2")): what it plays will be missing"
        return
    fi
    sleep 8   # the session's plug-ins are made after the engine starts
    say "Qtractor ($QTRACTOR) up on $(basename "$1") after ${second} s"
}

# dir name: Qtractor told to quit as a window manager would; a dialog
# ("save changes?") keeps it from quitting, and is shown in NAME.png.
quit_qtractor() {
    kill -TERM "$QTRACTOR"
    for _ in $(seq 30); do kill -0 "$QTRACTOR" 2>/dev/null || break; sleep 1; done
    if kill -0 "$QTRACTOR" 2>/dev/null; then
        fact "$1" "$2" blocked
        screenshot "$1/$2.png"
        kill -KILL "$QTRACTOR"
    else
        fact "$1" "$2" quit
    fi
    wait "$QTRACTOR" 2>/dev/null
    say "Qtractor: $2"
}

# session copy: File > Save (Qtractor's SIGUSR1), and the file as it was saved.
save_session() {
    kill -USR1 "$QTRACTOR"
    sleep 6
    cp "$1" "$2"
}

# Qtractor's outputs (OUTPUTS: Master, or track names) recorded while its
# own transport plays from the start.
record() { # wav seconds outputs
    ports=""
    for output in $3; do ports="$ports -p Qtractor:$output/out_1 -p Qtractor:$output/out_2"; done
    # shellcheck disable=SC2086
    jack_capture -d "$2" -b 16 -c $((2 * $(echo $3 | wc -w))) $ports "$1" >"$1.log" 2>&1 &
    RECORDING=$!
    sleep 1
    click $REWIND_BUTTON
    sleep 0.3
    start_transport
}

# Qtractor drives JACK's transport (its default mode, Full). jack_showtime
# prints it until stopped, and keeps on when its output closes; now and then
# it outlives the first signal too.
transport_state() {
    ( timeout -k 0.5 1 jack_showtime >/tmp/transport-state 2>/dev/null; true ) 2>/dev/null
    sed -n '1s/.*state: *//p' /tmp/transport-state
}

# Play, clicked again while the transport is still stopped 3 s after the
# click: under emulation a click is now and then lost. Play is a toggle, so
# it is clicked again only then.
start_transport() {
    for attempt in 1 2 3; do
        [ "$attempt" -eq 1 ] || say "Play clicked again: the transport had not started"
        click $PLAY_BUTTON
        PLAYED_AT=$(date +%s%N)
        for _ in 1 2 3 4 5 6; do
            asked=$(date +%s%N)
            # A stalled Qtractor rolls late: from the query that saw it.
            [ "$(transport_state)" = Stopped ] || { PLAYED_AT=$asked; return 0; }
            sleep 0.5
        done
    done
    say "the transport did not start after three clicks on Play"
}
stop_transport() {
    click $STOP_BUTTON
    sleep 1
    # A second stop changes nothing when stopped; under emulation a first
    # one has been seen to leave the transport rolling.
    click $STOP_BUTTON
}
finish_take() { # wav
    wait "$RECORDING"
    click $REWIND_BUTTON
    say "$(basename "$1"): $(grep -o 'Xruns: [0-9]*' "$1.log" | tail -1)"
}
take() { record "$1" "$2" "${3:-Master}"; wait "$RECORDING"; stop_transport; finish_take "$1"; }
# SECONDS after the transport was seen to start (the click on Play at the
# earliest).
sleep_after_play() {
    left=$(($1 * 1000000000 - ($(date +%s%N) - PLAYED_AT)))
    [ "$left" -le 0 ] || sleep "$((left / 1000000000)).$(printf '%09d' $((left % 1000000000)))"
}
take_stopped_after() { record "$1" "$2" "$4"; sleep_after_play "$3"; stop_transport; finish_take "$1"; }

# The plug-in's windows are named after it.
editor_window() {
    for w in $(xdotool search --onlyvisible --name '^Crumbotron' 2>/dev/null); do
        set -- $(window_size "$w")
        [ "$1" -ge 750 ] && [ "$2" -ge 500 ] && { echo "$w"; return; }
    done
}

# A double-click on the plug-in opens its own editor.
open_editor() { # dir
    set -- "$1" $PLUGIN_ON_FIRST_TRACK $(window_position "$(main_window)")
    xdotool mousemove $(($4 + $2)) $(($5 + $3)) click --repeat 2 --delay 80 1
    for _ in $(seq 30); do [ -n "$(editor_window)" ] && break; sleep 1; done
    sleep 4
    EDITOR=$(editor_window)
    if [ -z "$EDITOR" ]; then
        fact "$1" editor none
        screenshot "$1/no-editor.png"
        return
    fi
    fact "$1" editor "$(window_size "$EDITOR" | tr ' ' x)"
    # Qtractor's own window holds the editor: it is one of Qtractor's.
    xdotool search --class qtractor | grep -qx "$EDITOR" && fact "$1" editor_window qtractor
    import -window "$EDITOR" "$1/editor.ppm"
    screenshot "$1/editor-opened.png"
}

# Shift with the double-click opens Qtractor's own form of the parameters.
screenshot_form() { # png
    set -- "$1" $PLUGIN_ON_FIRST_TRACK $(window_position "$(main_window)")
    xdotool mousemove $(($4 + $2)) $(($5 + $3)) keydown shift click --repeat 2 --delay 80 1 keyup shift
    sleep 6
    screenshot "$1"
}

drag_tune_to_the_top() { # dir
    [ -n "$EDITOR" ] || return
    set -- "$1" $TUNE_KNOB $(window_position "$EDITOR")
    x=$(($4 + $2)) y=$(($5 + $3))
    xdotool mousemove $x $y mousedown 1
    sleep 0.3
    for dy in 20 50 80 120 160 200 240 280 320; do xdotool mousemove $x $((y - dy)); sleep 0.1; done
    sleep 0.3
    xdotool mouseup 1
    sleep 2
    import -window "$EDITOR" "$1/editor-dragged.png"
}
