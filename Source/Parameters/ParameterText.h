#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <optional>

// What a parameter shows, and the value a text typed into a host's box, the
// editor or a CLAP host names: the one reading every format uses.
//
// A typed number is in the unit the parameter shows (hertz for the cutoff and
// the LFO, percent, semitones for the tune) unless it says otherwise; "k" or
// "kHz" is a thousand hertz; a comma may be the decimal mark; units and
// spaces may be left out and case does not matter. The switches take on/off,
// 1/0, true/false and yes/no; a choice its names or its place as a number;
// the glide time "off", milliseconds or seconds ("s").
namespace ParameterText
{
    juce::String semitones (float value);
    juce::String percent (float value);
    juce::String cutoff (float value);
    juce::String lfoRate (float value);
    juce::String glideTime (float value);
    juce::String wholeSemitones (float value);
    juce::String choice (const ParameterSpec& spec, float value);

    // A parameter's text for a plain value; the switches show "On" and "Off",
    // a choice the name at the value's place.
    juce::String of (const ParameterSpec& spec, float value);

    // The value a typed text names, as the parameter keeps it (in range, on
    // a step, and on one that shows the text again where one does), or
    // nothing for a text that names no value, which should change nothing.
    std::optional<float> valueOf (const ParameterSpec& spec, const juce::String& text);
}
