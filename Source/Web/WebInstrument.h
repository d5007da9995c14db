#pragma once

#include "Engine/GrittleEngine.h"
#include "Processor/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

// The instrument as a browser page or the node renderer plays it: the engine,
// the nine parameter values as a host's parameters hold them, and the
// events of the coming block. Both ends render through this one class, so
// they play the same samples.
class WebInstrument
{
public:
    using Values = std::array<float, parameterSpecs.size()>;

    explicit WebInstrument (uint32_t seed);

    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // A plain value as the plug-in's parameter takes it: kept in range and
    // snapped to the parameter's step. A NaN changes nothing.
    void setParameter (int index, double plainValue);
    float getParameter (int index) const { return values[(size_t) index]; }
    const Values& getValues() const { return values; }

    // An event at its sample within the coming block.
    void addMidi (const juce::MidiMessage& message, int samplePosition);

    // Renders the coming block with its events; the channels stay readable
    // until the next call.
    juce::AudioBuffer<float>& renderBlock (int numSamples);
    const juce::AudioBuffer<float>& lastBlock() const { return buffer; }

    GrittleEngine engine;

private:
    void takeParameterSnapshot();

    Values values;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// A plain value as the plug-in's parameter holds it once set, to the bit; nothing for a NaN.
std::optional<float> legalParameterValue (const ParameterSpec& spec, double plainValue);
