#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>

// The four one-shot voice recordings, each decoded from memory and resampled
// to the engine rate by its own transport.
class SampleSlots
{
public:
    static constexpr int numSlots = 4;

    SampleSlots();

    // Replaces the slot's recording; undecodable data leaves the slot as it was.
    void load (int slot, const void* data, size_t numBytes);
    void prepare (double sampleRate, int maxBlockSize);

    bool isLoaded (int slot) const;
    bool isPlaying (int slot) const { return slotActive[(size_t) slot]; }
    void restart (int slot);

    // Adds every playing slot into destination[0, numSamples); true if any played.
    bool renderAdding (float* destination, int numSamples);

private:
    // Declared in this order so the transports detach before their sources die.
    std::array<std::unique_ptr<juce::AudioFormatReaderSource>, numSlots> readerSources;
    std::array<juce::AudioTransportSource, numSlots> transports;
    std::array<bool, numSlots> slotActive {};
    juce::AudioFormatManager formatManager;
    juce::AudioBuffer<float> slotRegion;
};
