#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into corpus/<target>/.

The seeds are real inputs: the factory presets, host state chunks made from
them and from the default document, played phrases with pads, controllers and
system messages, and automation with the awkward floats a host might send.
Inputs that once found a fault are kept beside them as regression-* files and
are not touched by this script.
"""
import pathlib
import re
import struct

here = pathlib.Path(__file__).resolve().parent
presets = sorted((here.parent.parent / "Resources" / "presets").glob("*.xml"))
corpus = here / "corpus"

default_document = (
    '<?xml version="1.0" encoding="UTF-8"?> <GrittleState>'
    '<PARAM id="chaosMode" value="0.0"/><PARAM id="filterCutoff" value="0.800000011920929"/>'
    '<PARAM id="glitchAmount" value="0.0"/><PARAM id="lfoRate" value="0.1000000014901161"/>'
    '<PARAM id="masterTune" value="0.0"/><PARAM id="pulseWidth" value="0.5"/>'
    '<PARAM id="release" value="0.5"/><PARAM id="resonance" value="0.0"/>'
    '<PARAM id="waveSelect" value="0.0"/></GrittleState>')


def chunk(text: bytes) -> bytes:
    return b"VC2!" + struct.pack("<i", len(text)) + text + b"\0"


def write(target: str, name: str, data: bytes) -> None:
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def state_seeds() -> None:
    write("state", "default-chunk", chunk(default_document.encode()))
    write("state", "default-document", default_document.encode())
    for preset in presets:
        text = preset.read_bytes()
        write("state", "chunk-" + preset.stem, chunk(re.sub(rb"\s*\r\n\s*", b"", text)))
    write("state", "partial", chunk(b'<GrittleState><PARAM id="masterTune" value="0.5"/></GrittleState>'))
    write("state", "lower-case-tag", chunk(b'<grittlestate><PARAM id="release" value="0.9"/></grittlestate>'))
    write("state", "repeated-and-foreign", chunk(
        b'<GrittleState><NOTE id="resonance" value="0.9"/><PARAM id="resonance" value="0.2"/>'
        b'<PARAM id="resonance" value="7"/><PARAM id="futureKnob" value="1e40"/></GrittleState>'))


def state_values_seeds() -> None:
    # The target wraps its input as a chunk's text itself: the seeds are documents.
    write("state_values", "default-document", default_document.encode())
    for preset in presets:
        write("state_values", "document-" + preset.stem, re.sub(rb"\s*\r\n\s*", b"", preset.read_bytes()))
    write("state_values", "partial", b'<GrittleState><PARAM id="masterTune" value="0.5"/></GrittleState>')
    write("state_values", "repeated-foreign-and-missing-value", (
        b'<grittlestate><NOTE id="resonance" value="0.9"/><PARAM id="resonance" value="0.2"/>'
        b'<PARAM id="resonance" value="7"/><PARAM id="release"/><PARAM id="futureKnob" value="1e40"/></grittlestate>'))


# JUCE's text of a memory block, as its LV2 wrapper kept a state: the byte
# count, a dot, six bits per character, least significant first.
JUCE_ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_text(block: bytes) -> bytes:
    bits = int.from_bytes(block, "little")
    characters = (len(block) * 8 + 5) // 6
    return (str(len(block)) + "." + "".join(JUCE_ALPHABET[(bits >> (6 * i)) & 63] for i in range(characters))).encode()


def lv2_state_seeds() -> None:
    # The target takes its input as the stored string, and also writes it as
    # the text of a chunk holding it: the seeds are strings and documents.
    write("lv2_state", "state-string-default", juce_text(chunk(default_document.encode())) + b"\0")
    for preset in presets:
        document = re.sub(rb"\s*\r\n\s*", b"", preset.read_bytes())
        write("lv2_state", "state-string-" + preset.stem, juce_text(chunk(document)) + b"\0")
    write("lv2_state", "document-partial", b'<GrittleState><PARAM id="masterTune" value="0.5"/></GrittleState>')
    write("lv2_state", "document-with-controllers-and-foreign", (
        b'<GrittleState><PARAM id="resonance" value="0.7"/><NOTE text="kept"/>'
        b'<MidiControllers map="20:filterCutoff"/></GrittleState>'))
    write("lv2_state", "state-string-cut-short", juce_text(chunk(default_document.encode()))[:-40])


def preset_seeds() -> None:
    for preset in presets:
        write("preset", preset.stem, preset.read_bytes())


def midi_message(status: int, *data: int) -> bytes:
    return bytes([status, *data])


def midi_seed(block_size: int, rate_choice: int, events) -> bytes:
    out = struct.pack(">H", block_size - 1) + bytes([rate_choice])
    for advance, message in events:
        out += bytes([advance, len(message) - 1]) + message
    return out


def midi_seeds() -> None:
    melody = []
    for note in (57, 60, 64, 62, 69, 67, 64, 60):
        melody.append((100, midi_message(0x90, note, 100)))
        melody.append((90, midi_message(0x80, note, 0)))
    write("midi", "melody-512", midi_seed(512, 0, melody))
    write("midi", "melody-1-sample-blocks", midi_seed(1, 1, melody[:6]))
    write("midi", "melody-4096-mono", midi_seed(4096, 0x80 | 2, melody))

    pads = [(0, midi_message(0x90, 60, 1))]
    pads += [(20, midi_message(0x99, note, 127)) for note in (36, 37, 38, 39, 36)]
    pads += [(120, midi_message(0x90, 36, 0)), (5, midi_message(0xB0, 123, 0)), (5, midi_message(0x90, 37, 90))]
    write("midi", "pads-and-all-notes-off", midi_seed(64, 4, pads))

    controllers = [(0, midi_message(0x90, 48, 127)), (10, midi_message(0xE0, 0, 127)),
                   (10, midi_message(0xB0, 1, 64)), (10, midi_message(0xB0, 64, 127)),
                   (10, midi_message(0xC0, 5)), (10, midi_message(0xD0, 80)), (10, midi_message(0xA0, 48, 20)),
                   (10, bytes([0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7])), (10, midi_message(0xF8)),
                   (10, midi_message(0xB0, 120, 0)), (10, midi_message(0x90, 50, 100)),
                   (0x80 | 10, midi_message(0x80, 50, 0))]
    write("midi", "controllers-and-system", midi_seed(128, 5, controllers))

    stacked = [(0, midi_message(0x90, n, 100)) for n in range(36, 40)] + [(0, midi_message(0x80, n, 0)) for n in range(36, 40)]
    write("midi", "one-block-on-and-off", midi_seed(256, 3, stacked))


def short_midi_seeds() -> None:
    # Messages cut short, data bytes without a status, a status where a data
    # byte belongs, real-time and system bytes, between whole notes.
    stray = [(0, midi_message(0x90)), (10, midi_message(0x90, 60)), (10, midi_message(0x9F, 61)),
             (10, bytes([0x45, 0x70])), (10, bytes([0x45])), (10, midi_message(0x90, 0x90, 0x40)),
             (10, midi_message(0x90, 62, 100)), (10, midi_message(0xC0)), (10, midi_message(0xE0, 5)),
             (10, midi_message(0xF8)), (10, midi_message(0xF2, 1)), (10, midi_message(0x80)),
             (10, midi_message(0x80, 62, 0)), (10, midi_message(0xB0, 123))]
    write("midi", "short-and-stray-bytes", midi_seed(64, 1, stray))


def smf_chunk(kind: bytes, body: bytes) -> bytes:
    return kind + struct.pack(">I", len(body)) + body


def smf_header(file_type: int, tracks: int, division: int) -> bytes:
    return smf_chunk(b"MThd", struct.pack(">HHH", file_type, tracks, division))


END_OF_TRACK = bytes([0x00, 0xFF, 0x2F, 0x00])


def midi_file_seeds() -> None:
    # Whole files as sequencers write them: a tempo map, running status,
    # sysex, text, SMPTE time, an .rmi wrapping; then one cut at each kind of
    # place, and tracks of no bytes or without their End of Track.
    tempo = smf_chunk(b"MTrk", bytes([0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x03, 4]) + b"Lead"
                      + bytes([0x8F, 0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40]) + END_OF_TRACK)
    notes = smf_chunk(b"MTrk", bytes([0x00, 0xC0, 5, 0x87, 0x40, 0x90, 69, 100, 0x83, 0x60, 69, 0,   # running status
                                      0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,
                                      0x10, 0xB0, 1, 64, 0x10, 0xE0, 0, 0x50]) + END_OF_TRACK)
    type1 = smf_header(1, 2, 960) + tempo + notes
    write("midi_file", "type-1-tempo-map", type1)
    write("midi_file", "type-0", smf_header(0, 1, 96) + smf_chunk(b"MTrk", bytes([0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0]) + END_OF_TRACK))
    smpte_division = ((256 - 29) << 8) | 100
    write("midi_file", "smpte-29.97", smf_header(0, 1, smpte_division) + smf_chunk(b"MTrk", bytes([0x97, 0x35, 0x90, 69, 100]) + END_OF_TRACK))
    write("midi_file", "riff-wrapped", b"RIFF" + struct.pack("<I", len(type1) + 12) + b"RMIDdata" + struct.pack("<I", len(type1)) + type1)
    write("midi_file", "foreign-chunk", smf_header(1, 2, 960) + tempo + smf_chunk(b"XPAD", bytes(16)))

    header, first_track = 14, 14 + len(tempo)
    for name, at in [("cut-inside-the-header-type", 3), ("cut-inside-the-header-fields", 10),
                     ("cut-after-the-header", header), ("cut-inside-a-track-type", header + 2),
                     ("cut-inside-a-track-length", header + 6), ("cut-inside-a-track", header + 12),
                     ("cut-inside-the-second-track-header", first_track + 5), ("cut-one-byte-short", len(type1) - 1)]:
        write("midi_file", name, type1[:at])
    write("midi_file", "track-of-no-bytes", smf_header(0, 1, 960) + smf_chunk(b"MTrk", b""))
    write("midi_file", "tracks-of-no-bytes", smf_header(1, 2, 960) + smf_chunk(b"MTrk", b"") + smf_chunk(b"MTrk", b""))
    write("midi_file", "track-without-its-end", smf_header(0, 1, 960) + smf_chunk(b"MTrk", bytes([0x87, 0x40, 0x90, 69, 100])))


# The LV2 run target's commands (see fuzz_lv2_run.cpp).
RUN, MIDI, PATCH_SET, PATCH_GET, EDITOR_OBJECT, UNKNOWN_OBJECT, ACTIVATION, ENABLED, FREE_WHEELING, PARAMETER_PORT = range(10)
VALUE_FLOAT, VALUE_DOUBLE, VALUE_INT, VALUE_LONG, VALUE_BOOL, VALUE_STRING, VALUE_URID, VALUE_CONTROL = range(8)
CONTROL_ON, CONTROL_OFF, CONTROL_HALF, CONTROL_NAN, CONTROL_INF, CONTROL_MINUS_INF, CONTROL_ANY = range(7)


def lv2_setup(rate_choice: int = 1, largest_block=None, shared_channels: bool = False) -> bytes:
    setup = rate_choice | (0x20 if shared_channels else 0)
    if largest_block is None:
        return bytes([setup])
    return bytes([setup | 0x10]) + struct.pack(">H", largest_block - 1)


def lv2_frame(frame: int) -> bytes:
    return struct.pack(">H", frame + 256)


def lv2_run(frames: int = 256, out_offer: int = 4096) -> bytes:
    return bytes([RUN]) + struct.pack(">HH", frames, out_offer)


def lv2_midi(frame: int, message: bytes) -> bytes:
    if len(message) > 4:
        return bytes([MIDI]) + lv2_frame(frame) + bytes([0x80]) + struct.pack(">H", len(message)) + message
    return bytes([MIDI]) + lv2_frame(frame) + bytes([len(message)]) + message


def lv2_value(kind: int, operand: bytes = b"") -> bytes:
    return bytes([kind]) + operand


def lv2_patch_set(frame: int, parameter: int, value: bytes, choice_bits: int = 0) -> bytes:
    return bytes([PATCH_SET]) + lv2_frame(frame) + bytes([parameter | choice_bits]) + value


def lv2_control(port_command: int, kind: int, operand: bytes = b"") -> bytes:
    return bytes([port_command, kind]) + operand


def lv2_run_seeds() -> None:
    melody = b""
    for i, note in enumerate((57, 60, 64, 62, 69)):
        melody += lv2_midi(10 * i, midi_message(0x90, note, 100)) + lv2_run()
        melody += lv2_midi(100, midi_message(0x80, note, 0)) + lv2_run()
    write("lv2_run", "melody", lv2_setup(1, 256) + melody)

    bypass = (lv2_midi(0, midi_message(0x90, 69, 110)) + lv2_run() * 4 + lv2_control(ENABLED, CONTROL_OFF) + lv2_run()
              + lv2_midi(30, midi_message(0x80, 69, 0)) + lv2_run() * 3 + lv2_control(ENABLED, CONTROL_ON) + lv2_run() * 4)
    write("lv2_run", "note-let-go-while-bypassed", lv2_setup(1, 256) + bypass)

    short = b"".join(lv2_midi(5 * i, m) for i, m in enumerate([
        b"", midi_message(0x90), midi_message(0x90, 60), bytes([0x45, 0x70]), bytes([0x45]),
        midi_message(0x90, 0x90, 0x40), midi_message(0xC0), midi_message(0xF8), midi_message(0xF2, 1, 2),
        midi_message(0x90, 62, 100)]))
    sysex = lv2_midi(40, bytes([0xF0]) + bytes(i % 128 for i in range(500)) + bytes([0xF7]))
    write("lv2_run", "short-stray-and-long-midi", lv2_setup(0) + short + sysex + lv2_run(512) * 3)

    sets = b""
    for parameter in range(9):
        for kind, operand in [(VALUE_FLOAT, struct.pack(">f", 0.7)), (VALUE_DOUBLE, struct.pack(">d", -3.0)),
                              (VALUE_INT, struct.pack(">i", 1)), (VALUE_LONG, struct.pack(">q", 7)),
                              (VALUE_BOOL, b"\1"), (VALUE_STRING, b""), (VALUE_URID, b"\0\0\0\5"),
                              (VALUE_CONTROL, bytes([CONTROL_NAN])), (VALUE_CONTROL, bytes([CONTROL_MINUS_INF]))]:
            sets += lv2_patch_set(parameter, parameter, lv2_value(kind, operand)) + lv2_run(64)
    sets += lv2_patch_set(0, 0, lv2_value(VALUE_FLOAT, struct.pack(">f", 0.5)), 0x80)               # no property
    sets += lv2_patch_set(0, 0, b"\0\0\x01\x00" + lv2_value(VALUE_FLOAT, struct.pack(">f", 0.5)), 0x40)  # a foreign URID
    sets += lv2_patch_set(0, 0, b"\0\0\0\3" + lv2_value(VALUE_FLOAT, struct.pack(">f", 0.5)), 0x60)      # not a URID
    sets += lv2_patch_set(0, 3, b"", 0x10)                                                           # no value
    write("lv2_run", "patch-set-every-property-and-type", lv2_setup(2) + lv2_midi(0, midi_message(0x90, 48, 100)) + sets + lv2_run())

    offers = b"".join(bytes([PATCH_GET]) + lv2_frame(0) + lv2_run(128, offer) * 3 for offer in (0, 8, 16, 40, 88, 100, 256, 4096))
    write("lv2_run", "patch-get-into-any-room", lv2_setup(1) + offers)

    disorder = (lv2_midi(300, midi_message(0x90, 60, 100)) + lv2_midi(10, midi_message(0x80, 60, 0))
                + lv2_midi(-200, midi_message(0x90, 64, 100)) + lv2_midi(5000, midi_message(0x90, 67, 100))
                + lv2_run(256) + lv2_run(0) + lv2_midi(255, midi_message(0x80, 67, 0)) + lv2_run(1) + lv2_run(256))
    write("lv2_run", "events-out-of-order-and-past-the-block", lv2_setup(3, 256) + disorder)

    sizes = (lv2_midi(0, midi_message(0x90, 45, 127)) + lv2_run(0) + lv2_run(8192) + lv2_run(1) + lv2_run(8191)
             + lv2_run(0, 0) + lv2_run(8192, 0))
    write("lv2_run", "blocks-from-none-to-the-largest", lv2_setup(5, 8192) + sizes)
    write("lv2_run", "largest-block-unannounced", lv2_setup(4) + lv2_midi(0, midi_message(0x90, 45, 127)) + lv2_run(4096) + lv2_run(0))

    activation = (lv2_midi(0, midi_message(0x90, 50, 100)) + lv2_run() + bytes([ACTIVATION]) + lv2_run()
                  + lv2_midi(0, midi_message(0x80, 50, 0)) + bytes([ACTIVATION]) + lv2_run()
                  + lv2_midi(0, midi_message(0x90, 52, 100)) + lv2_run() * 2)
    write("lv2_run", "deactivated-and-activated-between-blocks", lv2_setup(1, 512, True) + activation)

    controls = lv2_midi(0, midi_message(0x90, 57, 100))
    for kind in (CONTROL_NAN, CONTROL_INF, CONTROL_MINUS_INF, CONTROL_HALF, CONTROL_OFF, CONTROL_ON):
        controls += lv2_control(ENABLED, kind) + lv2_control(FREE_WHEELING, kind) + lv2_run(128)
    controls += lv2_control(ENABLED, CONTROL_ANY, struct.pack(">f", 1e-42)) + lv2_run(128)
    write("lv2_run", "control-ports-at-any-value", lv2_setup(0, 128) + controls)

    ports = lv2_midi(0, midi_message(0x90, 57, 100))
    for parameter in range(9):
        for kind in (CONTROL_NAN, CONTROL_INF, CONTROL_MINUS_INF, CONTROL_HALF, CONTROL_OFF, CONTROL_ON):
            ports += bytes([PARAMETER_PORT, parameter]) + bytes([kind]) + lv2_run(64)
        ports += bytes([PARAMETER_PORT, parameter, CONTROL_ANY]) + struct.pack(">f", 3.0e38) + lv2_run(64)
    write("lv2_run", "parameter-ports-at-any-value", lv2_setup(1, 256) + ports)

    editor = (lv2_midi(0, midi_message(0x90, 60, 100)) + lv2_run()
              + b"".join(bytes([EDITOR_OBJECT, 1]) + lv2_frame(0) + lv2_value(VALUE_INT, struct.pack(">i", pad)) for pad in (0, 3, 1, 4, -1))
              + bytes([EDITOR_OBJECT, 0]) + lv2_frame(0) + lv2_value(VALUE_FLOAT, struct.pack(">f", 0.8))
              + bytes([EDITOR_OBJECT, 0]) + lv2_frame(0) + lv2_value(VALUE_CONTROL, bytes([CONTROL_NAN]))
              + lv2_run() * 4 + lv2_midi(0, midi_message(0xB0, 123, 0)) + lv2_run())
    write("lv2_run", "pads-and-crackle", lv2_setup(1) + editor)

    unknown = (lv2_midi(0, midi_message(0x90, 60, 100)) + bytes([UNKNOWN_OBJECT]) + struct.pack(">I", 12345) + lv2_frame(0)
               + bytes([UNKNOWN_OBJECT]) + struct.pack(">I", 0) + lv2_frame(3) + lv2_run() * 2)
    write("lv2_run", "unknown-objects", lv2_setup(1) + unknown)


def parameter_seeds() -> None:
    awkward = [float("nan"), float("inf"), float("-inf"), 1.0e-40, -0.0, 3.0e38, -3.0e38, 0.5, 1.0, 0.0, 2.0, -1.0]
    sweep = b"".join(bytes([index]) + struct.pack("<f", value)
                     for index in range(9) for value in awkward)
    write("parameters", "awkward-values-64", bytes([8]) + sweep)
    threaded = b"".join(bytes([0x80 | index]) + struct.pack("<f", value)
                        for index in range(9) for value in awkward)
    write("parameters", "awkward-values-other-thread", bytes([0]) + threaded + sweep)
    automation = b"".join(bytes([index % 9 | (0x80 if step % 2 else 0)]) + struct.pack("<f", step / 40.0)
                          for step, index in enumerate(range(40)))
    write("parameters", "smooth-automation", bytes([63]) + automation)


if __name__ == "__main__":
    state_seeds()
    state_values_seeds()
    preset_seeds()
    midi_seeds()
    short_midi_seeds()
    midi_file_seeds()
    lv2_run_seeds()
    lv2_state_seeds()
    parameter_seeds()
