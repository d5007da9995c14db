#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

// What a parameter shows and how typed text reads back. Each text function
// reads its own display text back as the value it names ("4.6 kHz", "50%"),
// and reads a bare number as the plain value.
namespace ParameterText
{
    juce::String semitones (float value);
    juce::String percent (float value);
    juce::String cutoff (float value);
    juce::String lfoRate (float value);

    float semitonesToValue (const juce::String& text);
    float percentToValue (const juce::String& text);
    float cutoffToValue (const juce::String& text);
    float lfoRateToValue (const juce::String& text);
}
