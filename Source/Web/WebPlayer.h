#pragma once

#include "Core/InstrumentCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The instrument core as the page's audio worklet and the node renderer play
// it: seeded, with the recordings loaded, rendering each block into channels
// of its own. Both ends play through this one class, so they play the same
// samples. Besides the sound, a block leaves what the page shows of it: the
// parameters the MIDI controllers moved, and whether a controller was learnt.
class WebPlayer : private CoreListener
{
public:
    explicit WebPlayer (uint32_t seed);

    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // A block: its events (at their frames, in time order) between the two.
    void beginBlock (int numFrames);
    void play (const CoreEvent& event) { core.play (event); }
    void endBlock();

    // The channels of the last block, readable until the next begins.
    const juce::AudioBuffer<float>& lastBlock() const { return output; }

    struct Move
    {
        size_t parameter;
        float value;
    };

    // The parameters the controllers moved in the last block, each once, with
    // the value it was left at, in the order they first moved.
    int numMoves() const { return movesMade; }
    const Move& move (int index) const { return moves[(size_t) index]; }

    bool learntInLastBlock() const { return learnt; }

    InstrumentCore core;

private:
    void controllerMoved (size_t parameter, float value, int frame) override;
    void controllersLearnt() override { learnt = true; }

    juce::AudioBuffer<float> output;
    std::array<Move, parameterSpecs.size()> moves {};
    int movesMade = 0;
    bool learnt = false;
};
