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


def plugin_element(kind, filename, values="", own_output=False):
    """The track's plug-in with VALUES (Qtractor's <configs> or <params>);
    with OWN_OUTPUT its sound goes to an output of the track's own (JACK
    ports Qtractor:<track>/out_1 and _2), not to Master."""
    return (f'<plugins><plugin type="{kind}"><filename>{filename}</filename><index>0</index>'
            f'<label>Crumbotron</label><activated>1</activated>{values}</plugin>'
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


def main():
    out, build, formats = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    write_midi(f"{out}/phrase.mid", PHRASE)
    write_midi(f"{out}/low.mid", LOW)
    write_midi(f"{out}/high.mid", HIGH)
    for fmt in formats:
        os.makedirs(f"{out}/{fmt}", exist_ok=True)
        # The second instance is tuned up an octave in the session: Qtractor
        # 0.9.31 gives a CLAP the values of its state (it does not send a CLAP
        # the <params> of a session), and an LV2 its ports' values.
        if fmt == "clap":
            kind, filename = "CLAP", f"{build}/clap/Crumbotron.clap"
            tuned = f'<configs><config key="state">{clap_state(build, ["--set", f"masterTune={HIGH_TUNE}"])}</config></configs>'
        else:
            kind, filename = "LV2", lv2_uri(build)
            tuned = f'<params><param name="Master Tune" index="7">{HIGH_TUNE}</param></params>'   # index: the port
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
    seconds = CLIP_SECONDS + 2
    with open(f"{out}/references.txt", "w") as f:
        f.write(f"phrase --midi {out}/phrase.mid --seconds {seconds}\n")
        f.write(f"phrase-tuned --midi {out}/phrase.mid --seconds {seconds} --set masterTune=1\n")
        f.write(f"low --midi {out}/low.mid --seconds {seconds}\n")
        f.write(f"high --midi {out}/high.mid --seconds {seconds} --set masterTune={HIGH_TUNE}\n")


if __name__ == "__main__":
    main()
