#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Everything the renderer plays, placed on sample positions.
struct Timeline
{
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    struct Pad
    {
        juce::int64 sample;
        int slot;
    };

    struct AutomationPoint
    {
        juce::int64 sample;
        juce::String parameterId;
        double value;
    };

    std::vector<Event> events;                // in playing order
    std::vector<Pad> pads;                    // in time order
    std::vector<AutomationPoint> automation;  // in time order
    juce::int64 lastSample = 0;  // where the last event or pad lies
};

// Throws RenderError when the MIDI file cannot be read.
Timeline buildTimeline (const RenderOptions& options);
