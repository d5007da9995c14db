#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A MIDI message of one to three bytes at a frame of the block it belongs to.
struct TimedMidiMessage
{
    int frame = 0;
    int size = 0;
    std::array<uint8_t, 3> bytes {};
};

// MIDI that reaches the processor beside what its wrapper hands it, each
// message at its own frame: the stand-alone app's JACK MIDI input. Asked on
// the audio thread, from inside the block being played, for the next frames,
// in the order they are played.
class BlockMidiSource
{
public:
    virtual ~BlockMidiSource() = default;

    struct Messages
    {
        const TimedMidiMessage* first = nullptr;
        size_t count = 0;

        const TimedMidiMessage* begin() const { return first; }
        const TimedMidiMessage* end() const { return first + count; }
    };

    // The messages within the next numFrames frames, in time order, each
    // frame counted from the first of them.
    virtual Messages nextFrames (int numFrames) noexcept = 0;
};
