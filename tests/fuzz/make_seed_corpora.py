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
    parameter_seeds()
