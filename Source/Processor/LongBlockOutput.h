#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// JUCE's VST3 wrapper hands the processor its outputs in a scratch buffer it
// made for the longest block the host promised when it set up processing (the
// processor's block size), and copies the host's outputs out of that buffer
// once the block is rendered. A host that then hands a longer block gets the
// same scratch with the longer length: every frame past the promise would be
// written beyond the scratch's end. Such a block renders here instead, into
// room made while the instrument was prepared, and the wrapper's buffer is
// pointed at it, so the host hears the whole block.
class LongBlockOutput
{
public:
    // The longest block a host that breaks its promise is still heard in full;
    // hosts let their players choose blocks up to this.
    static constexpr int longestBlock = 8192;

    // While no block renders.
    void prepare (int numChannels);

    // Audio thread. The buffer to render the wrapper's block into: its own,
    // when it holds `framesHeld` frames or fewer, else this room, which the
    // wrapper's buffer then refers to. Nothing, for a block longer than the
    // room too: it is then left silent as far as the scratch goes, and its
    // events are to be played unheard.
    juce::AudioBuffer<float>* outputFor (juce::AudioBuffer<float>& wrappersBuffer, int framesHeld);

private:
    juce::AudioBuffer<float> room;
};
