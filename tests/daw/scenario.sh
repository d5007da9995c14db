#!/bin/sh
# scenario.sh OUT -- inside the DAW stage's virtual machine: a JACK server
# (dummy driver), an X server, and Qtractor playing Crumbotron, for each
# format named in OUT/formats. What it records goes to OUT/<format>/: the
# takes (Qtractor's outputs, by jack_capture), screenshots, Qtractor's
# logs and the sessions as it saved them, and facts.txt, what it saw of
# Qtractor's windows (one "name value" a line). measure.py judges them all.
#
# For each format:
#   phrase.qtr   take "played": the session as written; then the editor opened
#                (double-click on the track's plug-in) and its Tune knob dragged
#                to the top; take "dragged"; File > Save (SIGUSR1) and quit;
#   reopened     Qtractor started on the saved session: its title read before
#                anything is touched; Qtractor's form of the parameters
#                (form.png); quit, which must not ask to save changes; started
#                once more: take "reopened"
#   duo.qtr      two tracks, each with its own instance and output: take
#                "duo" (four channels, the tracks' in turn); then take
#                "stopped", the transport stopped while both notes sound
#   automated.qtr  a track whose plug-in's Master Tune follows Qtractor's
#                automation curve: the takes named in OUT/automated-takes
#   ways.qtr     at a tempo of its own, two tracks, each with its own instance
#                and output: one with legato and glide on, one with its LFO
#                in time with the song: take "ways" (four channels)
OUT=$1
. "$(dirname "$0")/qtractor-control.sh"

echo "ALSA: $(cat /proc/asound/cards | head -1); $(ls /dev/snd | tr '\n' ' ')"
jackd --no-realtime -d dummy -r 48000 -p 1024 >"$OUT/jackd.log" 2>&1 &
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
sleep 4
jack_lsp >/dev/null 2>&1 || { say "the JACK server did not start"; cat "$OUT/jackd.log"; exit 1; }

for format in $(cat "$OUT/formats"); do
    dir=$OUT/$format
    say "=== $format"
    [ "$format" = lv2 ] && export LV2_PATH="$(cat "$OUT/lv2-path")"

    start_qtractor "$dir/phrase.qtr" "$dir/qtractor-phrase.log"
    fact "$dir" title_loaded "$(window_title "$(main_window)")"
    take "$dir/played.wav" 11
    open_editor "$dir"
    drag_tune_to_the_top "$dir"
    fact "$dir" title_changed "$(window_title "$(main_window)")"
    take "$dir/dragged.wav" 11
    save_session "$dir/phrase.qtr" "$dir/saved.qtr"
    quit_qtractor "$dir" quit_after_save

    start_qtractor "$dir/phrase.qtr" "$dir/qtractor-reopened.log"
    fact "$dir" title_reopened "$(window_title "$(main_window)")"
    screenshot_form "$dir/form.png"
    quit_qtractor "$dir" quit_reopened

    # The controller's moves in the clip are changes to save, so this take
    # comes after the quit above.
    start_qtractor "$dir/phrase.qtr" "$dir/qtractor-replayed.log"
    take "$dir/reopened.wav" 11
    quit_qtractor "$dir" quit_replayed

    start_qtractor "$dir/duo.qtr" "$dir/qtractor-duo.log"
    take "$dir/duo.wav" 8 "low high"
    sleep 3   # the notes the stop let go die away before the next take
    take_stopped_after "$dir/stopped.wav" 12 2 "low high"
    quit_qtractor "$dir" quit_duo

    start_qtractor "$dir/automated.qtr" "$dir/qtractor-automated.log"
    # Each take long enough for the note to die away before the next begins.
    for name in $(cat "$OUT/automated-takes"); do take "$dir/$name.wav" 12; sleep 2; done
    quit_qtractor "$dir" quit_automated

    start_qtractor "$dir/ways.qtr" "$dir/qtractor-ways.log"
    take "$dir/ways.wav" 11 "glide synced"
    quit_qtractor "$dir" quit_ways
done
say "scenario done"
