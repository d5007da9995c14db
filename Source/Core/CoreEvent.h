#pragma once

#include "Engine/SongClock.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One thing a block brings, at its frame, in words every format can be put
// into: a MIDI message (notes, wheels, pedal, controllers), a host's value
// for a parameter, a pad hit, a note stopped at once (a choke), a host's
// expression for one note (its tuning or pressure), or where the host's song
// stands (its tempo, position and whether it plays). Each format's shell turns its own events
// into these and hands them to the instrument in time order.
struct CoreEvent
{
    enum class Kind : uint8_t { midi, parameter, pad, choke, tuning, pressure, transport };

    Kind kind = Kind::midi;
    int frame = 0;
    uint8_t numBytes = 0;
    std::array<uint8_t, 3> bytes {};
    size_t parameter = 0;
    double value = 0.0;
    int pad = 0;
    int note = -1;
    SongTransport song;

    static CoreEvent midi (int frame, const uint8_t* data, int size)
    {
        CoreEvent event;
        event.frame = frame;
        event.numBytes = (uint8_t) (size < 0 ? 0 : (size > 3 ? 3 : size));
        for (int i = 0; i < event.numBytes; ++i)
            event.bytes[(size_t) i] = data[i];
        return event;
    }

    static CoreEvent midi (int frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t data[] { status, data1, data2 };
        return midi (frame, data, 3);
    }

    // A plain value, in the parameter's own range; anything a host may send.
    static CoreEvent parameterValue (int frame, size_t parameter, double value)
    {
        CoreEvent event;
        event.kind = Kind::parameter;
        event.frame = frame;
        event.parameter = parameter;
        event.value = value;
        return event;
    }

    static CoreEvent padHit (int frame, int pad)
    {
        CoreEvent event;
        event.kind = Kind::pad;
        event.frame = frame;
        event.pad = pad;
        return event;
    }

    // The note falls silent without its release, if the voice plays it at
    // that frame; -1 for whatever note it plays.
    static CoreEvent noteChoke (int frame, int note)
    {
        CoreEvent event;
        event.kind = Kind::choke;
        event.frame = frame;
        event.note = note;
        return event;
    }

    // The song from this frame on; a host that tells it once a block tells it at frame 0.
    static CoreEvent transport (int frame, const SongTransport& song)
    {
        CoreEvent event;
        event.kind = Kind::transport;
        event.frame = frame;
        event.song = song;
        return event;
    }

    // The key's tuning in semitones, or its pressure from 0 to 1; -1 for
    // whatever note the voice plays.
    static CoreEvent noteTuning (int frame, int note, double semitones)
    {
        return noteExpression (Kind::tuning, frame, note, semitones);
    }

    static CoreEvent notePressure (int frame, int note, double pressure)
    {
        return noteExpression (Kind::pressure, frame, note, pressure);
    }

private:
    static CoreEvent noteExpression (Kind kind, int frame, int note, double value)
    {
        CoreEvent event;
        event.kind = kind;
        event.frame = frame;
        event.note = note;
        event.value = value;
        return event;
    }
};
