#!/usr/bin/python3
"""material.py OUT BUILD FORMAT...: what the DAW stage plays, written into OUT.

  OUT/phrase.mid   the phrase of one track (PHRASE below)
  OUT/low.mid      C4 for the first of two tracks
  OUT/high.mid     A3 for the second, whose instance is tuned up an octave
  OUT/<format>/phrase.qtr   Qtractor's session: a MIDI track with Crumbotron
                            on it, playing phrase.mid
  OUT/<format>/duo.qtr      two MIDI tracks, each with its own Crumbotron
                            and its own output, playing low.mid and
                            high.mid at once
  OUT/held.mid     A4 held, for the automated session
  OUT/tune-curve.mid        Qtractor's automation curve of Master Tune
                            (TUNE_CURVE), in the form it saves one in
  OUT/<format>/automated.qtr  a MIDI track playing held.mid through
                              Crumbotron, its Master Tune following the curve
  OUT/automated-takes  the names of the takes of automated.qtr, one line
  OUT/glide.mid    overlapping, then parted notes, for an instance with
                   legato and glide on (Joined mode)
  OUT/synced.mid   a note held under an LFO in time with the song
  OUT/<format>/ways.qtr  a session at SONG_TEMPO with two tracks, each with
                         its own instance and output, playing glide.mid and
                         synced.mid at once
  OUT/references.txt  the renderer's options for each reference, one a line
                      (its name, then the options)

Every clip starts a beat after the session's start: Qtractor does not chase a
note that begins exactly where its transport starts rolling.
"""
import base64
import os
import struct
import subprocess
import sys
import tempfile
import zlib

TICKS_PER_BEAT = 960

# The phrase: A4, longer than a whole cycle of the slow pitch drift (0.3 Hz), then E5
# under controller 74 (the cutoff's). The controller first comes to the
# knob's own value (0.8), where it catches the knob and changes nothing, then
# shuts the filter, opens it, and leaves it at the knob's value again, so the
# next take starts as this one. In seconds; measure.py looks for these.
A4_ON, A4_OFF, E5_ON, E5_OFF = 0.5, 4.25, 4.5, 7.0
FILTER_SHUT, FILTER_OPEN = 5.5, 6.25
CUTOFF_CONTROLLER = 74
CUTOFF_MOVES = [(4.75, 102), (FILTER_SHUT, 8), (FILTER_OPEN, 127), (6.75, 102)]
# (seconds, MIDI bytes)
PHRASE = sorted([(A4_ON, (0x90, 69, 100)), (A4_OFF, (0x80, 69, 0)), (E5_ON, (0x90, 76, 100)), (E5_OFF, (0x80, 76, 0))]
                + [(t, (0xB0, CUTOFF_CONTROLLER, value)) for t, value in CUTOFF_MOVES])
LOW = [(0.5, (0x90, 60, 100)), (6.0, (0x80, 60, 0))]
HIGH = [(1.0, (0x90, 57, 100)), (6.0, (0x80, 57, 0))]
CLIP_SECONDS = 8.5
SAMPLE_RATE = 48000
HIGH_TUNE = 0.5   # the second instance's Master Tune: an octave up

# The automated session: A4 held while Qtractor's automation curve of Master
# Tune (Hold mode: each value from its node to the next) tunes it up about six
# semitones, then down about an octave from A4, then up about an octave, then
# back, so that no step's new pitch lies near a harmonic of the one before.
# Qtractor reads a curve once a period (1024 frames), at the period's first
# frame, so the nodes lie on period boundaries, where the renderer's
# 1024-frame blocks begin too: 8/15 s is 25600 frames (25 periods) and 1024
# ticks. Qtractor keeps a curve as a MIDI file of controller values, 0 to 127
# over the parameter's range.
HELD_A4 = (0.5, 6.5)
PERIOD_FRAMES = 1024
TUNE_CURVE_CONTROLLER = 1   # Qtractor's first: it leaves out 0 and 32, the bank selects
TUNE_CURVE = [(k * 8 / 15, value) for k, value in ((0, 80), (4, 32), (7, 95), (10, 80))]   # (seconds, 0 to 127)
TUNE_RANGE = (-1.0, 1.0)
AUTOMATED_TAKES = [f"automated-{n}" for n in range(1, 4)]

# The session of the ways of playing, at a tempo of its own, so that an LFO
# that kept the default 120 BPM would be off by a third. Its clips' times are
# in beats, from its first bar, which starts with the session.
SONG_TEMPO = 90
SONG_BEAT = 60 / SONG_TEMPO
A3_KEY, A4_KEY, A2_KEY = 57, 69, 45
# Legato and glide on, in Joined mode: A4 pressed while A3 is held glides up
# the octave in Glide Time's half second; pressed after A3 is let go, it jumps.
GLIDE_TIME = 0.63   # the knob: 2 s times its cube, half a second
JOINED_A4_ON, PARTED_A4_ON = 2.5 * SONG_BEAT, 7.575 * SONG_BEAT
GLIDE = [(1 * SONG_BEAT, (0x90, A3_KEY, 100)), (JOINED_A4_ON, (0x90, A4_KEY, 100)),
         (3.5 * SONG_BEAT, (0x80, A3_KEY, 0)), (5 * SONG_BEAT, (0x80, A4_KEY, 0)),
         (6 * SONG_BEAT, (0x90, A3_KEY, 100)), (7.5 * SONG_BEAT, (0x80, A3_KEY, 0)),
         (PARTED_A4_ON, (0x90, A4_KEY, 100)), (9 * SONG_BEAT, (0x80, A4_KEY, 0))]
GLIDE_SETTINGS = {"legato": 1, "glide": 1, "glideTime": GLIDE_TIME, "glideMode": 1, "lfoRate": 0}
# The LFO in time with the song, a cycle a quarter note, sweeping a low
# cutoff. The note starts three eighths of a beat off the beat, so that an LFO
# counted from the note, not from the bar lines, would be as far off.
SYNCED_A2 = (1.375 * SONG_BEAT, 12 * SONG_BEAT)
QUARTER_NOTE = 8   # LFO Note Value's choice
SYNCED_SETTINGS = {"lfoSync": 1, "lfoNote": QUARTER_NOTE, "lfoRate": 1, "filterCutoff": 0.3}
WAYS_CLIP_SECONDS = 13 * SONG_BEAT
WAYS = [("glide", GLIDE_SETTINGS), ("synced", SYNCED_SETTINGS)]   # the session's tracks
# The LV2's ports of the settings above (Source/Parameters/ParameterTable.h)
LV2_PORTS = {"masterTune": (7, "Master Tune"), "legato": (17, "Legato"), "glide": (18, "Glide"), "glideTime": (19, "Glide Time"),
             "glideMode": (20, "Glide Mode"), "lfoRate": (11, "LFO Rate"), "filterCutoff": (9, "Filter Cutoff"),
             "lfoSync": (25, "LFO Sync"), "lfoNote": (26, "LFO Note Value")}


def glide_seconds(value):
    """Glide Time's length of a glide."""
    return 2.0 * value ** 3


def curve_value(controller_value):
    """Master Tune's value Qtractor reads from a node of the curve file."""
    low, high = TUNE_RANGE
    return low + controller_value / 127 * (high - low)


def tune_factor(tune):
    """Master Tune's frequency factor: its range spans two octaves each way."""
    return 4.0 ** tune


def variable_length(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def write_midi(path, events, bpm=120, seconds=CLIP_SECONDS):
    tempo = (0, b"\xff\x51\x03" + round(60e6 / bpm).to_bytes(3, "big"))
    beats_per_second = bpm / 60
    timed = [tempo] + [(round(t * beats_per_second * TICKS_PER_BEAT), bytes(m)) for t, m in events]
    timed.append((round(seconds * beats_per_second * TICKS_PER_BEAT), b"\xff\x2f\x00"))
    timed.sort(key=lambda e: e[0])
    track, now = b"", 0
    for tick, message in timed:
        track += variable_length(tick - now) + message
        now = tick
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def lv2_uri(build):
    """The subject of "a lv2:Plugin" in the bundle's manifest."""
    subject = None
    with open(os.path.join(build, "lv2/Crumbotron.lv2/manifest.ttl")) as f:
        for line in f:
            if line.startswith("<"):
                subject = line.strip()[1:-1]
            elif "a lv2:Plugin" in line and subject:
                return subject
    sys.exit("material.py: no plug-in URI in the LV2 manifest")


def clap_state(build, options):
    """The CLAP's state for the renderer's options, as Qtractor keeps it in a
    session: qCompress'd (the length, big-endian, then zlib) in base64."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([f"{build}/crumbotron-render", f"{folder}/unused.wav", "--seconds", "0.1",
                        "--state-out", f"{folder}/state"] + options, check=True, stdout=subprocess.DEVNULL)
        chunk = open(f"{folder}/state", "rb").read()
    return base64.b64encode(struct.pack(">I", len(chunk)) + zlib.compress(chunk)).decode()


def plugin_element(kind, filename, values="", own_output=False, automation=""):
    """The track's plug-in with VALUES (Qtractor's <configs> or <params>) and
    AUTOMATION (its <curve-file>); with OWN_OUTPUT its sound goes to an output
    of the track's own (JACK ports Qtractor:<track>/out_1 and _2), not to
    Master."""
    return (f'<plugins><plugin type="{kind}"><filename>{filename}</filename><index>0</index>'
            f'<label>Crumbotron</label><activated>1</activated>{values}{automation}</plugin>'
            + ("<audio-output-bus>1</audio-output-bus><audio-output-auto-connect>0</audio-output-auto-connect>" if own_output else "")
            + "</plugins>")


def track(name, clip, plugin, seconds=CLIP_SECONDS):
    length = round(seconds * SAMPLE_RATE)   # Qtractor counts a clip's length in frames
    return f"""
  <track name="{name}" type="midi">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus>
    <midi-omni>1</midi-omni><midi-channel>0</midi-channel></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>0</monitor><gain>1</gain><panning>0</panning></state>
   <clips><clip name="{name}"><properties><name>{name}</name><start>0</start><offset>0</offset>
     <length>{length}</length><gain>1</gain><panning>0</panning></properties>
     <midi-clip><filename>{clip}</filename><track-channel>0</track-channel></midi-clip></clip></clips>
   {plugin}
  </track>"""


def curve_file(path, parameter_name, parameter_index):
    """Qtractor's automation of one plug-in parameter, as it saves one: the
    curve in the MIDI file PATH, played back (process), not recorded
    (capture). Qtractor finds the parameter by its name, else by its index
    (the LV2's port, the CLAP's place in its list)."""
    return (f'<curve-file><filename>{path}</filename><current>{parameter_index}</current><curve-items>'
            f'<curve-item name="{parameter_name}" index="{parameter_index}" mode="Hold">'
            f'<type>CONTROLLER</type><channel>0</channel><param>{TUNE_CURVE_CONTROLLER}</param>'
            '<process>1</process><capture>0</capture><locked>0</locked><logarithmic>0</logarithmic>'
            '<color>#ff0000</color></curve-item></curve-items></curve-file>')


def session(path, name, tracks, bpm=120):
    with open(path, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="{name}">
 <properties><directory>{os.path.dirname(path)}</directory>
  <sample-rate>{SAMPLE_RATE}</sample-rate><tempo>{bpm}</tempo><ticks-per-beat>{TICKS_PER_BEAT}</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <tracks>{"".join(tracks)}
 </tracks>
</session>
""")


def plugin_values(fmt, build, settings):
    """SETTINGS ({id: value}) as the session gives them to the plug-in: a
    CLAP its state's, an LV2 its ports' (see main)."""
    if fmt == "clap":
        options = [arg for key, value in settings.items() for arg in ("--set", f"{key}={value}")]
        return f'<configs><config key="state">{clap_state(build, options)}</config></configs>'
    params = "".join(f'<param name="{LV2_PORTS[key][1]}" index="{LV2_PORTS[key][0]}">{value}</param>'
                     for key, value in settings.items())
    return f"<params>{params}</params>"


def renderer_settings(settings):
    return " ".join(f"--set {key}={value}" for key, value in settings.items())


def tune_automation():
    """The renderer's automation for TUNE_CURVE: each value from the block
    that holds its node's first frame (half a frame later, so that rounding
    cannot put it in the block before)."""
    return " ".join(f"--set masterTune={curve_value(value)!r}@{t + 0.5 / SAMPLE_RATE!r}" for t, value in TUNE_CURVE)


def main():
    out, build, formats = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    write_midi(f"{out}/phrase.mid", PHRASE)
    write_midi(f"{out}/low.mid", LOW)
    write_midi(f"{out}/high.mid", HIGH)
    write_midi(f"{out}/held.mid", [(HELD_A4[0], (0x90, 69, 100)), (HELD_A4[1], (0x80, 69, 0))])
    write_midi(f"{out}/glide.mid", GLIDE, SONG_TEMPO, WAYS_CLIP_SECONDS)
    write_midi(f"{out}/synced.mid", [(SYNCED_A2[0], (0x90, A2_KEY, 100)), (SYNCED_A2[1], (0x80, A2_KEY, 0))],
               SONG_TEMPO, WAYS_CLIP_SECONDS)
    write_midi(f"{out}/tune-curve.mid", [(t, (0xB0, TUNE_CURVE_CONTROLLER, value)) for t, value in TUNE_CURVE])
    for fmt in formats:
        os.makedirs(f"{out}/{fmt}", exist_ok=True)
        # The second instance is tuned up an octave in the session: Qtractor
        # 0.9.31 gives a CLAP the values of its state (it does not send a CLAP
        # the <params> of a session), and an LV2 its ports' values.
        if fmt == "clap":
            kind, filename = "CLAP", f"{build}/clap/Crumbotron.clap"
            tune_index = 0   # the CLAP's first parameter
        else:
            kind, filename = "LV2", lv2_uri(build)
            tune_index = LV2_PORTS["masterTune"][0]
        tuned = plugin_values(fmt, build, {"masterTune": HIGH_TUNE})
        session(f"{out}/{fmt}/phrase.qtr", f"crumbotron-{fmt}",
                [track("phrase", f"{out}/phrase.mid", plugin_element(kind, filename))])
        # Each instance is recorded from its track's own output: mixed into
        # Qtractor's Master, two of them do not come out as their sum (with
        # intermodulation, Qtractor 0.9.31), while each track's own output
        # is as the renderer plays it.
        session(f"{out}/{fmt}/duo.qtr", f"crumbotron-{fmt}-duo",
                [track("low", f"{out}/low.mid", plugin_element(kind, filename, own_output=True)),
                 track("high", f"{out}/high.mid",
                       plugin_element(kind, filename, tuned, own_output=True))])
        automation = curve_file(f"{out}/tune-curve.mid", "Master Tune", tune_index)
        session(f"{out}/{fmt}/automated.qtr", f"crumbotron-{fmt}-automated",
                [track("automated", f"{out}/held.mid", plugin_element(kind, filename, automation=automation))])
        ways = [(name, plugin_values(fmt, build, settings)) for name, settings in WAYS]
        session(f"{out}/{fmt}/ways.qtr", f"crumbotron-{fmt}-ways",
                [track(name, f"{out}/{name}.mid", plugin_element(kind, filename, values, own_output=True), WAYS_CLIP_SECONDS)
                 for name, values in ways], SONG_TEMPO)
    with open(f"{out}/automated-takes", "w") as f:
        f.write(" ".join(AUTOMATED_TAKES) + "\n")
    seconds = CLIP_SECONDS + 2
    with open(f"{out}/references.txt", "w") as f:
        f.write(f"phrase --midi {out}/phrase.mid --seconds {seconds}\n")
        f.write(f"phrase-tuned --midi {out}/phrase.mid --seconds {seconds} --set masterTune=1\n")
        f.write(f"low --midi {out}/low.mid --seconds {seconds}\n")
        f.write(f"high --midi {out}/high.mid --seconds {seconds} --set masterTune={HIGH_TUNE}\n")
        f.write(f"automated --midi {out}/held.mid --seconds {seconds} --block {PERIOD_FRAMES} {tune_automation()}\n")
        ways_seconds = WAYS_CLIP_SECONDS + 2
        f.write(f"glide --midi {out}/glide.mid --seconds {ways_seconds} {renderer_settings(GLIDE_SETTINGS)}\n")
        # Bar one where the session's first bar is: at the clip's start.
        f.write(f"synced --midi {out}/synced.mid --seconds {ways_seconds} --tempo {SONG_TEMPO} --bar-one-at 0 "
                f"{renderer_settings(SYNCED_SETTINGS)}\n")


if __name__ == "__main__":
    main()
