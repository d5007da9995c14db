#pragma once

#include "Engine/CrumbotronEngine.h"
#include "Parameters/ParameterValues.h"
#include "EditorEvents/EditorEventQueue.h"
#include "Controllers/ControllerResponder.h"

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
    using Values = ParameterValues;

    explicit WebInstrument (uint32_t seed);

    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // A plain value as the plug-in's parameter takes it: kept in range and
    // snapped to the parameter's step. A NaN changes nothing.
    void setParameter (int index, double plainValue);
    void setValues (const Values& newValues);
    float getParameter (int index) const { return values[(size_t) index]; }
    const Values& getValues() const { return values; }

    // An event at its sample within the coming block.
    void addMidi (const juce::MidiMessage& message, int samplePosition);

    // A controller message from the page's MIDI inputs, answered as the
    // plug-ins answer it: the parameter it moved (the value is then the
    // parameter's), or -1. Only the page calls this; the renderer plays a
    // MIDI file's controllers as crumbotron-render does, to the engine alone.
    int respondToController (int controller, int value);

    // The pictured keys and pads: played at the start of the next block, as
    // the plug-in's editor plays them.
    void postMidi (const juce::MidiMessage& message);
    void postPad (int slot);

    // Renders the coming block with its events; the channels stay readable
    // until the next call.
    juce::AudioBuffer<float>& renderBlock (int numSamples);
    const juce::AudioBuffer<float>& lastBlock() const { return buffer; }

    CrumbotronEngine engine;
    ControllerResponder controllers;

private:
    void playPostedEvents();

    Values values;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    EditorEventQueue postedEvents;
};
