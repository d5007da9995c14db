/*
 * Picks where a block renders by its size: the wrapper's own buffer, the room prepare sized
 * beforehand, or nowhere.
 */
#include "LongBlockOutput.h"

void LongBlockOutput::prepare (int numChannels)
{
    room.setSize (numChannels, longestBlock);
}

juce::AudioBuffer<float>* LongBlockOutput::outputFor (juce::AudioBuffer<float>& wrappersBuffer, int framesHeld)
{
    const int numFrames = wrappersBuffer.getNumSamples();
    const int numChannels = wrappersBuffer.getNumChannels();
    if (numFrames <= framesHeld)
        return &wrappersBuffer;

    if (numFrames <= room.getNumSamples() && numChannels <= room.getNumChannels())
    {
        wrappersBuffer.setDataToReferTo (room.getArrayOfWritePointers(), numChannels, numFrames);
        return &wrappersBuffer;
    }

    // With 512 frames held, a block of 10000 outgrows the 8192-frame room, so just the first 512
    // are cleared.
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::clear (wrappersBuffer.getWritePointer (channel), std::max (0, framesHeld));
    return nullptr;
}
