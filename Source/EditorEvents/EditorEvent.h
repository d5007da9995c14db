/*
 * Carries one keyboard action as a small value that holds either up to three MIDI bytes or a pad
 * number. The factories fill in one side and leave the other at its defaults, and the queries
 * check the kind and length before they trust the bytes. The queue builds on those queries to
 * decide which presses and releases belong together.
 */
#pragma once

#include "Engine/MidiBytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

// A key's message or a pad hit from the on-screen keyboard.
struct EditorEvent
{
    enum class Kind : uint8_t { midi, padHit };

    Kind kind = Kind::midi;
    uint8_t numBytes = 0;
    std::array<uint8_t, 3> bytes {};
    int pad = 0;

    static EditorEvent midiMessage (uint8_t status, uint8_t data1, uint8_t data2)
    {
        EditorEvent event;
        event.numBytes = 3;
        event.bytes = { status, data1, data2 };
        return event;
    }

    // Only a whole channel message becomes an event; anything else
    // (short, running status, SysEx, real-time) is no event at all.
    static std::optional<EditorEvent> wholeMidiMessage (const uint8_t* data, int numBytes)
    {
        const int length = MidiBytes::wholeChannelMessageLength (data, numBytes);
        if (length == 0)
            return std::nullopt;

        EditorEvent event;
        event.numBytes = (uint8_t) length;
        std::copy_n (data, length, event.bytes.begin());
        return event;
    }

    static EditorEvent padHitOn (int padToStart)
    {
        EditorEvent event;
        event.kind = Kind::padHit;
        event.pad = padToStart;
        return event;
    }

    // A note-on with velocity 0 is a release in MIDI, so 0x90 60 0 counts as note-off.
    bool isNoteOn() const   { return isMidiWithStatus (0x90) && bytes[2] > 0; }
    bool isNoteOff() const  { return isMidiWithStatus (0x80) || (isMidiWithStatus (0x90) && bytes[2] == 0); }
    bool isPadHit() const { return kind == Kind::padHit; }
    int note() const        { return bytes[1]; }

    bool silencesEverything() const
    {
        // Controllers 123 (all notes off) and 120 (all sound off) release whatever key is held.
        return isMidiWithStatus (0xb0) && (bytes[1] == 123 || bytes[1] == 120);
    }

    bool releases (int heldNote) const
    {
        return silencesEverything() || (isNoteOff() && note() == heldNote);
    }

private:
    bool isMidiWithStatus (uint8_t status) const
    {
        // The mask drops the channel, so 0x93 matches 0x90.
        return kind == Kind::midi && numBytes == 3 && (bytes[0] & 0xf0) == status;
    }
};
