#!/usr/bin/python3
"""measure.py OUT SOURCE_DIR FORMAT...: the DAW stage's verdicts.

Each take (Qtractor's master output, or each track's own, recorded in the
virtual machine) is held to crumbotron-render's rendering of the same MIDI
(OUT/reference-*.wav).
Qtractor's transport starts at a moment of its own, so a take's times are
counted from its first onset (the first sample above -30 dBFS, well above the
instrument's hiss and hum at about -56 dBFS), and so are the reference's.

Pitch is the mean frequency of a band around the note (its zero crossings
counted over a stretch as long as the slow pitch drift's cycle, which then
biases it little); level
is RMS; an event's time is where a band's level (5 ms windows) crosses the
middle, in decibels, of its level before and after it. Prints one line per
check and "N passed, N failed"; the status is 0 only if all passed.
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import material  # noqa: E402

ONSET_LEVEL = 10 ** (-30 / 20)
SILENT_DB = -40.0          # "silent": below this, the instrument's own bed of hiss and hum aside
# A wrong note or tuning is a semitone (6 %) away or more. The slow drift
# sways a note by up to 0.15 semitone (0.9 %) at the tune's ends, which a
# held note's mean over the drift's cycle mostly, and a short one's little, evens out.
PITCH_TOLERANCE = 0.01
SHORT_NOTE_PITCH_TOLERANCE = 0.02
LEVEL_TOLERANCE_DB = 1.0
# Qtractor hands a clip's events to the plug-in at their frames within its
# 1024-frame period; one played from its period's start instead would be up
# to a period (21 ms) early.
TIMING_TOLERANCE = 0.010
# Qtractor 0.9.31 hands a plug-in its automation from its GUI thread, whose
# timer runs every 66 ms (later when the emulated machine is busy), and the
# plug-in takes it at its next period: a value sounds up to 66 + 21 ms after
# its node and more, never before it (the 10 ms before are the measuring's).
AUTOMATION_WINDOW = (-0.010, 0.120)
# A glide's length, from where it has come a tenth of the way to where it has
# come nine tenths; a jump's is a period of the pitch or two.
GLIDE_TOLERANCE = 0.05
JUMP_LONGEST = 0.030
# The synced LFO's cycle, and its peaks' places in it: a cycle counted from
# the note, not the bar lines, would be three eighths of it (250 ms) away; a
# note's onset is measured to a few milliseconds.
SYNC_PERIOD_TOLERANCE = 0.01
SYNC_PHASE_TOLERANCE = 0.020
PANEL_MATCH = 0.8          # of the editor's pixels, the panel picture's
MODIFIED = "[modified]"    # in Qtractor's title, while the session has changes to save

A4, E5, C4 = 440.0, 659.255, 261.626


def read_wav(path):
    """(rate, frames x channels) of a 16-bit PCM or 32-bit float WAV file."""
    data = open(path, "rb").read()
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            code, channels, rate = int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"), int.from_bytes(body[4:8], "little")
            bits = int.from_bytes(body[14:16], "little")
            if code == 0xFFFE:
                code = int.from_bytes(body[24:26], "little")
            fmt = (code, channels, rate, bits)
        elif kind == b"data":
            samples = body
        at += 8 + size + (size & 1)
    code, channels, rate, bits = fmt
    if code == 3 and bits == 32:
        x = np.frombuffer(samples, "<f4").astype(float)
    elif code == 1 and bits == 16:
        x = np.frombuffer(samples, "<i2").astype(float) / 32768
    else:
        raise ValueError(f"{path}: neither 16-bit PCM nor 32-bit float")
    return rate, x[: len(x) // channels * channels].reshape(-1, channels)


def db(v):
    return 20 * np.log10(max(float(v), 1e-12))


class Sound:
    """A take or a reference (the mean of its channels FIRST and FIRST + 1, or
    of all), its times counted from its first onset."""

    def __init__(self, path, first=None):
        self.rate, channels = read_wav(path)
        self.x = (channels if first is None else channels[:, first:first + 2]).mean(axis=1)
        above = np.nonzero(np.abs(self.x) > ONSET_LEVEL)[0]
        self.onset = above[0] / self.rate if len(above) else None

    def stretch(self, start, end, x=None):
        x = self.x if x is None else x
        a, b = int((self.onset + start) * self.rate), int((self.onset + end) * self.rate)
        return x[max(a, 0):max(b, 0)]

    def band(self, low, high):
        spectrum = np.fft.rfft(self.x)
        f = np.fft.rfftfreq(len(self.x), 1 / self.rate)
        spectrum[(f < low) | (f > high)] = 0
        return np.fft.irfft(spectrum, len(self.x))

    def level(self, start, end, around=None):
        x = self.band(around * 0.92, around * 1.08) if around else None
        s = self.stretch(start, end, x)
        return db(np.sqrt(np.mean(s ** 2))) if len(s) else float("nan")

    def pitch(self, start, end, near):
        """The mean frequency of the band within 15 % of NEAR."""
        y = self.stretch(start, end, self.band(near * 0.85, near * 1.15))
        i = np.nonzero((y[:-1] < 0) & (y[1:] >= 0))[0]
        if len(i) < 3:
            return float("nan")
        t = (i + y[i] / (y[i] - y[i + 1])) / self.rate
        return (len(t) - 1) / (t[-1] - t[0])

    def crossing(self, low, high, expected):
        """When the band's 5 ms level crosses the middle of its levels before and after EXPECTED."""
        step = int(0.005 * self.rate)
        y = self.stretch(expected - 0.4, expected + 0.4, self.band(low, high))
        levels = np.array([db(np.sqrt(np.mean(y[i:i + step] ** 2)) + 1e-9) for i in range(0, len(y) - step, step)])
        times = expected - 0.4 + (np.arange(len(levels)) + 0.5) * step / self.rate
        before, after = np.median(levels[times < expected - 0.1]), np.median(levels[times > expected + 0.15])
        middle = (before + after) / 2
        crossed = (levels < middle) if after < before else (levels > middle)
        near = np.nonzero(crossed & (np.abs(times - expected) < 0.25))[0]
        if len(near) == 0 or abs(after - before) < 6:
            return float("nan")
        k = near[0]
        if k == 0:
            return times[0]
        # between the window before the crossing and the one after it
        a, b = levels[k - 1], levels[k]
        return times[k - 1] + (middle - a) / (b - a) * (times[k] - times[k - 1])

    def pitch_track(self, start, end, low, high):
        """(times, frequencies) of the band LOW to HIGH Hz, a period at a time."""
        y = self.stretch(start, end, self.band(low, high))
        i = np.nonzero((y[:-1] < 0) & (y[1:] >= 0))[0]
        t = start + (i + y[i] / (y[i] - y[i + 1])) / self.rate
        return (t[1:] + t[:-1]) / 2, 1 / np.diff(t)

    def brightness(self, start, end, low, high):
        """(times, dB) of the band LOW to HIGH Hz in 10 ms windows."""
        step = int(0.010 * self.rate)
        y = self.stretch(start, end, self.band(low, high))
        levels = np.array([db(np.sqrt(np.mean(y[i:i + step] ** 2))) for i in range(0, len(y) - step, step)])
        return start + (np.arange(len(levels)) + 0.5) * step / self.rate, levels


class Verdicts:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail):
        self.passed += bool(ok)
        self.failed += not ok
        print(f"| {name} | {'PASS' if ok else 'FAIL'} | {detail} |")


def plays_as(take, reference, tune, verdicts, name):
    """A4 and E5 at the reference's pitch (and the nominal one), A4 at its level."""
    if take.onset is None:
        return verdicts.check(name, False, "silence")
    # from A4's onset: A4 once it has settled, E5 before the filter shuts
    held_a4 = 0.3, material.A4_OFF - material.A4_ON - 0.1
    held_e5 = material.E5_ON - material.A4_ON + 0.1, material.FILTER_SHUT - material.A4_ON - 0.1
    a4 = take.pitch(*held_a4, A4 * tune), reference.pitch(*held_a4, A4 * tune)
    e5 = take.pitch(*held_e5, E5 * tune), reference.pitch(*held_e5, E5 * tune)
    level = take.level(0.3, 1.4), reference.level(0.3, 1.4)
    ok = (abs(a4[0] / a4[1] - 1) < PITCH_TOLERANCE and abs(a4[0] / (A4 * tune) - 1) < PITCH_TOLERANCE
          and abs(e5[0] / e5[1] - 1) < SHORT_NOTE_PITCH_TOLERANCE and abs(level[0] - level[1]) < LEVEL_TOLERANCE_DB)
    verdicts.check(name, ok, f"A4 {a4[0]:.2f} Hz ({a4[1]:.2f}), {level[0]:.1f} dBFS ({level[1]:.1f}); "
                             f"E5 {e5[0]:.2f} Hz ({e5[1]:.2f})")


def lands_on_time(take, reference, verdicts, name):
    """The phrase's second note and the controller's moves at the reference's times, from the first note."""
    if take.onset is None:
        return verdicts.check(name, False, "silence")
    events = [("E5 on", (E5 * 0.92, E5 * 1.08), material.E5_ON),
              ("cutoff shut (CC 74)", (3000, 12000), material.FILTER_SHUT),
              ("cutoff open (CC 74)", (3000, 12000), material.FILTER_OPEN)]
    worst, details = 0.0, []
    for label, (low, high), at in events:
        t = at - material.A4_ON
        found, expected = take.crossing(low, high, t), reference.crossing(low, high, t)
        error = abs(found - expected) if found == found and expected == expected else float("inf")
        worst = max(worst, error)
        details.append(f"{label} {1000 * (found - expected):+.1f} ms")
    verdicts.check(name, worst <= TIMING_TOLERANCE, ", ".join(details) + f" (within {1000 * TIMING_TOLERANCE:.0f} ms)")


def automation_lands(take, reference):
    """For each of the tune curve's values: whether A4 sounds at its tune from
    its node on (within 2 % of the nominal pitch and the reference's), the
    step to it (not the first: it comes before the note) inside
    AUTOMATION_WINDOW of the reference's, and how late it came."""
    nodes = [t - material.HELD_A4[0] for t, _ in material.TUNE_CURVE]
    ends = nodes[1:] + [material.HELD_A4[1] - material.HELD_A4[0]]
    landed = []
    for k, ((_, value), start, end) in enumerate(zip(material.TUNE_CURVE, nodes, ends)):
        f = A4 * material.tune_factor(material.curve_value(value))
        held = max(start, 0) + 0.15, end - 0.1
        found, expected = take.pitch(*held, f), reference.pitch(*held, f)
        ok = abs(found / f - 1) < SHORT_NOTE_PITCH_TOLERANCE and abs(found / expected - 1) < SHORT_NOTE_PITCH_TOLERANCE
        late = 0.0
        if k > 0:
            late = take.crossing(f * 0.92, f * 1.08, start) - reference.crossing(f * 0.92, f * 1.08, start)
            ok = ok and AUTOMATION_WINDOW[0] <= late <= AUTOMATION_WINDOW[1]
        landed.append((ok, late))
    return landed


def follows_the_automation(paths, reference, verdicts, name):
    """Each value of the tune curve lands (automation_lands) in one of the
    takes at least. Qtractor 0.9.31 hands automation over from its GUI
    thread: when that thread stalls, as it now and then does under emulation,
    a value comes late or stale (the first one queued while it stalled, kept
    until the curve next changes), and on its way to a CLAP one is now and
    then lost (added to the events the audio thread is handing over, then
    cleared with them). A plug-in that ignores or misreads automation fails in
    every take."""
    if None in paths:
        return verdicts.check(name, False, f"{paths.count(None)} of {len(paths)} takes not recorded")
    takes = [Sound(path) for path in paths]
    if any(take.onset is None for take in takes):
        return verdicts.check(name, False, "silence")
    landings = [automation_lands(take, reference) for take in takes]
    details, ok = [], True
    for k, (_, value) in enumerate(material.TUNE_CURVE):
        lates = [take[k][1] for take in landings if take[k][0]]
        ok = ok and len(lates) > 0
        when = f", {1000 * min(lates):+.0f} to {1000 * max(lates):+.0f} ms" if lates and k > 0 else ""
        details.append(f"{A4 * material.tune_factor(material.curve_value(value)):.0f} Hz in {len(lates)} of {len(takes)}{when}")
    verdicts.check(name, ok, "; ".join(details) + " (from its node "
                             f"{1000 * AUTOMATION_WINDOW[0]:+.0f} to {1000 * AUTOMATION_WINDOW[1]:+.0f} ms of the reference's)")


def glide_length(take, at, low, high):
    """How long the pitch takes from LOW Hz to HIGH Hz after AT (from the
    take's onset), from a tenth of the way (in semitones) to nine tenths."""
    times, f = take.pitch_track(at - 0.1, at + 1.5, low * 0.7, high * 1.35)
    semitones = 12 * np.log2(np.maximum(f, 1) / low)
    smoothed = np.array([np.median(semitones[max(k - 2, 0):k + 3]) for k in range(len(semitones))])
    span = 12 * np.log2(high / low)
    after = times >= at - 0.02
    tenth = np.nonzero(after & (smoothed >= 0.1 * span))[0]
    nine_tenths = np.nonzero(after & (smoothed >= 0.9 * span))[0]
    if len(tenth) == 0 or len(nine_tenths) == 0:
        return float("nan")
    return (times[nine_tenths[0]] - times[tenth[0]]) / 0.8


def glides_and_jumps(path, reference, verdicts, fmt):
    """A4 pressed while A3 is held glides up over the set time; pressed after
    A3 is let go, it jumps."""
    take = Sound(path, 0)
    if take.onset is None:
        for name in ("glide between joined notes", "no glide between parted notes"):
            verdicts.check(f"{fmt} {name}", False, "silence")
        return
    first_on = material.GLIDE[0][0]
    a3, a4 = A4 / 2, A4
    expected = material.glide_seconds(material.GLIDE_TIME)
    joined = [glide_length(sound, material.JOINED_A4_ON - first_on, a3, a4) for sound in (take, reference)]
    ok = all(abs(length / expected - 1) < GLIDE_TOLERANCE for length in joined)
    verdicts.check(f"{fmt} glide between joined notes", ok,
                   f"A3 to A4 in {1000 * joined[0]:.0f} ms ({1000 * joined[1]:.0f}), "
                   f"Glide Time {1000 * expected:.0f} ms, within {100 * GLIDE_TOLERANCE:.0f} %")
    parted = [glide_length(sound, material.PARTED_A4_ON - first_on, a3, a4) for sound in (take, reference)]
    ok = all(length < JUMP_LONGEST for length in parted)
    verdicts.check(f"{fmt} no glide between parted notes", ok,
                   f"A3 to A4 in {1000 * parted[0]:.1f} ms ({1000 * parted[1]:.1f}), at most {1000 * JUMP_LONGEST:.0f} ms")


def sweep_cycle(sound):
    """The synced note's cutoff sweep: the length of its strongest cycle
    between 0.6 and 1.5 beats, and how long after each beat it peaks, the
    note's onset taken to be where the clip has it in the song."""
    on, off = material.SYNCED_A2
    times, levels = sound.brightness(0.3, off - on - 0.2, 1000, 5000)
    levels = levels - np.polyval(np.polyfit(times, levels, 1), times)
    window = np.hanning(len(levels))
    song_times = times + on

    def strength(frequency):
        return np.sum(window * levels * np.exp(-2j * np.pi * frequency * song_times))
    beat = material.SONG_BEAT
    frequencies = np.arange(1 / (1.5 * beat), 1 / (0.6 * beat), 0.0002)
    strongest = frequencies[np.argmax([abs(strength(f)) for f in frequencies])]
    peak = (-np.angle(strength(1 / beat)) / (2 * np.pi) % 1) * beat
    return 1 / strongest, peak


def sweeps_with_the_song(path, reference, verdicts, fmt):
    """The LFO's sweep a cycle a beat of the session's tempo, its peaks where
    the renderer's fall, given the same song."""
    take = Sound(path, 2)
    if take.onset is None:
        return verdicts.check(f"{fmt} LFO in time with the song", False, "silence")
    (period, peak), (expected_period, expected_peak) = sweep_cycle(take), sweep_cycle(reference)
    beat = material.SONG_BEAT
    off = (peak - expected_peak + beat / 2) % beat - beat / 2
    ok = (abs(period / beat - 1) < SYNC_PERIOD_TOLERANCE and abs(expected_period / beat - 1) < SYNC_PERIOD_TOLERANCE
          and abs(off) <= SYNC_PHASE_TOLERANCE)
    verdicts.check(f"{fmt} LFO in time with the song", ok,
                   f"a cycle of {1000 * period:.1f} ms ({1000 * expected_period:.1f}), a beat at {material.SONG_TEMPO} BPM "
                   f"{1000 * beat:.1f} ms, within {100 * SYNC_PERIOD_TOLERANCE:.0f} %; peaking {1000 * peak:.0f} ms "
                   f"({1000 * expected_peak:.0f}) after each beat, {1000 * off:+.1f} ms, within {1000 * SYNC_PHASE_TOLERANCE:.0f} ms")


def ppm(path):
    """A binary PPM's pixels, 8 bits a channel."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height, top = int(fields[1]), int(fields[2]), int(fields[3])
    kind = ">u2" if top > 255 else np.uint8
    pixels = np.frombuffer(data[at + 1:], kind, width * height * 3).reshape(height, width, 3).astype(int)
    return pixels * 255 // top


def editor_shows_the_panel(out, fmt, source, facts, verdicts):
    shot = f"{out}/{fmt}/editor.ppm"
    if facts.get("editor", "none") == "none" or not os.path.exists(shot):
        return verdicts.check(f"{fmt} editor", False, "no editor window appeared")
    panel_ppm = f"{out}/background.ppm"
    if not os.path.exists(panel_ppm):
        subprocess.run(["convert", f"{source}/Resources/images/background.png", panel_ppm], check=True)
    editor, panel = ppm(shot), ppm(panel_ppm)
    h, w = min(editor.shape[0], panel.shape[0]), min(editor.shape[1], panel.shape[1])
    match = np.mean(np.abs(editor[:h, :w] - panel[:h, :w]).max(axis=2) <= 24)
    ok = facts.get("editor") == "750x500" and facts.get("editor_window") == "qtractor" and match >= PANEL_MATCH
    verdicts.check(f"{fmt} editor", ok, f"a {facts.get('editor')} window of Qtractor's: {facts.get('editor_window') == 'qtractor'}; "
                                        f"{100 * match:.0f} % of it the panel picture")


def reopens_unchanged(fmt, facts, verdicts):
    """A session's changes show as "[modified]" in Qtractor's title (and "MOD" in its
    status bar); quitting with any asks whether to save them."""
    changed, reopened = facts.get("title_changed", ""), facts.get("title_reopened", "")
    ok = (MODIFIED in changed and reopened and MODIFIED not in reopened
          and facts.get("quit_after_save") == "quit" and facts.get("quit_reopened") == "quit")
    verdicts.check(f"{fmt} reopened unchanged", ok,
                   f"title after the drag \"{changed}\", reopened \"{reopened}\"; "
                   f"quit after saving: {facts.get('quit_after_save')}, after reopening: {facts.get('quit_reopened')}")


def two_at_once(path, low, high, verdicts, name):
    """Both instances sound together, each at its own tuning and its reference's level."""
    tracks = Sound(path, 0), Sound(path, 2)
    if None in (tracks[0].onset, tracks[1].onset):
        return verdicts.check(name, False, "a track is silent")
    # high.mid begins half a second after low.mid; both sound from 0.7 s to
    # 4.1 s after low.mid's onset, longer than a cycle of the slow pitch drift
    shift = tracks[1].onset - tracks[0].onset
    expected_shift = material.HIGH[0][0] - material.LOW[0][0]
    start, end = 0.7, 4.1
    lo = tracks[0].pitch(start, end, C4), low.pitch(start, end, C4), tracks[0].level(start, end), low.level(start, end)
    later = start - expected_shift, end - expected_shift
    hi = (tracks[1].pitch(start - shift, end - shift, A4), high.pitch(*later, A4),
          tracks[1].level(start - shift, end - shift), high.level(*later))
    ok = (all(abs(f / nominal - 1) < PITCH_TOLERANCE for f, nominal in ((lo[0], C4), (lo[1], C4), (hi[0], A4), (hi[1], A4)))
          and abs(lo[2] - lo[3]) < LEVEL_TOLERANCE_DB and abs(hi[2] - hi[3]) < LEVEL_TOLERANCE_DB
          and abs(shift - expected_shift) <= TIMING_TOLERANCE)
    verdicts.check(name, ok, f"C4 {lo[0]:.2f} Hz ({lo[1]:.2f}), {lo[2]:.1f} dBFS ({lo[3]:.1f}); "
                             f"A3 an octave up {hi[0]:.2f} Hz ({hi[1]:.2f}), {hi[2]:.1f} dBFS ({hi[3]:.1f}), "
                             f"{1000 * (shift - expected_shift):+.1f} ms from its place")


def lets_go_when_stopped(path, verdicts, name):
    """Stopped while both tracks' notes sound, they die away at once, long before the clips let go."""
    clip_lets_go = material.LOW[1][0] - material.LOW[0][0]
    details, ok = [], True
    for label, first in (("low", 0), ("high", 2)):
        take = Sound(path, first)
        if take.onset is None:
            return verdicts.check(name, False, f"{label}: silence")
        held = take.level(0.3, 0.8)
        step = int(0.05 * take.rate)
        after = take.stretch(0.3, clip_lets_go)
        levels = [db(np.sqrt(np.mean(after[i:i + step] ** 2))) for i in range(0, len(after) - step, step)]
        falls = next((0.3 + 0.05 * i for i, v in enumerate(levels) if v < held - 6), float("nan"))
        last = db(np.sqrt(np.mean(take.x[-take.rate:] ** 2)))
        ok = ok and held > -20 and falls < clip_lets_go - 1 and last < SILENT_DB
        details.append(f"{label}: held {held:.1f} dBFS, falling from {falls:.2f} s, last second {last:.1f} dBFS")
    verdicts.check(name, ok, "; ".join(details) + f" (the clips let go at {clip_lets_go:.2f} s)")


def main():
    out, source, formats = sys.argv[1], sys.argv[2], sys.argv[3:]
    ref = {name: Sound(f"{out}/reference-{name}.wav") for name in ("phrase", "phrase-tuned", "low", "high", "automated", "glide", "synced")}
    verdicts = Verdicts()
    print("| check | verdict | measured (the reference's) |\n|---|---|---|")
    for fmt in formats:
        facts = {}
        if os.path.exists(f"{out}/{fmt}/facts.txt"):
            for line in open(f"{out}/{fmt}/facts.txt"):
                key, _, value = line.rstrip("\n").partition(" ")
                facts[key] = value
        recorded = lambda name: f"{out}/{fmt}/{name}.wav" if os.path.exists(f"{out}/{fmt}/{name}.wav") else None
        take = lambda name: Sound(recorded(name)) if recorded(name) else None
        played, dragged, reopened = (take(n) for n in ("played", "dragged", "reopened"))
        duo, stopped = recorded("duo"), recorded("stopped")
        missing = lambda name: verdicts.check(name, False, "not recorded")
        plays_as(played, ref["phrase"], 1, verdicts, f"{fmt} played") if played else missing(f"{fmt} played")
        lands_on_time(played, ref["phrase"], verdicts, f"{fmt} on time") if played else missing(f"{fmt} on time")
        editor_shows_the_panel(out, fmt, source, facts, verdicts)
        plays_as(dragged, ref["phrase-tuned"], 4, verdicts, f"{fmt} Tune dragged up") if dragged else missing(f"{fmt} Tune dragged up")
        plays_as(reopened, ref["phrase-tuned"], 4, verdicts, f"{fmt} reopened") if reopened else missing(f"{fmt} reopened")
        reopens_unchanged(fmt, facts, verdicts)
        two_at_once(duo, ref["low"], ref["high"], verdicts, f"{fmt} two instances") if duo else missing(f"{fmt} two instances")
        lets_go_when_stopped(stopped, verdicts, f"{fmt} stopped mid-note") if stopped else missing(f"{fmt} stopped mid-note")
        automated = [recorded(name) for name in material.AUTOMATED_TAKES]
        follows_the_automation(automated, ref["automated"], verdicts, f"{fmt} automation played")
        ways = recorded("ways")
        if ways:
            glides_and_jumps(ways, ref["glide"], verdicts, fmt)
            sweeps_with_the_song(ways, ref["synced"], verdicts, fmt)
        else:
            for name in ("glide between joined notes", "no glide between parted notes", "LFO in time with the song"):
                missing(f"{fmt} {name}")
    print(f"{verdicts.passed} passed, {verdicts.failed} failed")
    sys.exit(0 if verdicts.failed == 0 and verdicts.passed > 0 else 1)


if __name__ == "__main__":
    main()
