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
BEATS_PER_SECOND = 2.0   # 120 BPM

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


def write_midi(path, events):
    tempo = (0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))
    timed = [tempo] + [(round(t * BEATS_PER_SECOND * TICKS_PER_BEAT), bytes(m)) for t, m in events]
    timed.append((round(CLIP_SECONDS * BEATS_PER_SECOND * TICKS_PER_BEAT), b"\xff\x2f\x00"))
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


def track(name, clip, plugin):
    length = round(CLIP_SECONDS * SAMPLE_RATE)   # Qtractor counts a clip's length in frames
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


def session(path, name, tracks):
    with open(path, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="{name}">
 <properties><directory>{os.path.dirname(path)}</directory>
  <sample-rate>{SAMPLE_RATE}</sample-rate><tempo>120</tempo><ticks-per-beat>{TICKS_PER_BEAT}</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <tracks>{"".join(tracks)}
 </tracks>
</session>
""")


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
    write_midi(f"{out}/tune-curve.mid", [(t, (0xB0, TUNE_CURVE_CONTROLLER, value)) for t, value in TUNE_CURVE])
    for fmt in formats:
        os.makedirs(f"{out}/{fmt}", exist_ok=True)
        # The second instance is tuned up an octave in the session: Qtractor
        # 0.9.31 gives a CLAP the values of its state (it does not send a CLAP
        # the <params> of a session), and an LV2 its ports' values.
        if fmt == "clap":
            kind, filename = "CLAP", f"{build}/clap/Crumbotron.clap"
            tune_index = 0   # the CLAP's first parameter
            tuned = f'<configs><config key="state">{clap_state(build, ["--set", f"masterTune={HIGH_TUNE}"])}</config></configs>'
        else:
            kind, filename = "LV2", lv2_uri(build)
            tune_index = 7   # the port
            tuned = f'<params><param name="Master Tune" index="{tune_index}">{HIGH_TUNE}</param></params>'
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
    with open(f"{out}/automated-takes", "w") as f:
        f.write(" ".join(AUTOMATED_TAKES) + "\n")
    seconds = CLIP_SECONDS + 2
    with open(f"{out}/references.txt", "w") as f:
        f.write(f"phrase --midi {out}/phrase.mid --seconds {seconds}\n")
        f.write(f"phrase-tuned --midi {out}/phrase.mid --seconds {seconds} --set masterTune=1\n")
        f.write(f"low --midi {out}/low.mid --seconds {seconds}\n")
        f.write(f"high --midi {out}/high.mid --seconds {seconds} --set masterTune={HIGH_TUNE}\n")
        f.write(f"automated --midi {out}/held.mid --seconds {seconds} --block {PERIOD_FRAMES} {tune_automation()}\n")


if __name__ == "__main__":
    main()
