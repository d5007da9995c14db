#pragma once

#include "Processor/BlockMidiSource.h"

#include <array>

// The messages that arrived at the JACK MIDI port in the cycle being played,
// handed to the processor block by block as the cycle plays (JUCE may cut a
// cycle into shorter blocks). Filled and read on JACK's process thread alone.
class JackMidiInput : public BlockMidiSource
{
public:
    // A cycle's messages beyond this many are dropped; a player's hands and
    // a sequencer's busiest moment stay far below it.
    static constexpr size_t capacity = 1024;

    void startCycle() noexcept;

    // A message at a frame of the cycle, in the order JACK gives them (time
    // order). System exclusive and other long messages are not the instrument's.
    void add (int frame, const uint8_t* bytes, size_t size) noexcept;

    Messages nextFrames (int numFrames) noexcept override;

private:
    std::array<TimedMidiMessage, capacity> messages {};
    size_t count = 0;
    size_t nextToPlay = 0;
    int framesPlayed = 0;
};
