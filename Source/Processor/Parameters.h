#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The nine parameters the host sees, in host order. IDs are stored in every
// project and preset, so they never change.
namespace ParameterIDs
{
    inline constexpr const char* masterTune   = "masterTune";
    inline constexpr const char* pulseWidth   = "pulseWidth";
    inline constexpr const char* filterCutoff = "filterCutoff";
    inline constexpr const char* resonance    = "resonance";
    inline constexpr const char* lfoRate      = "lfoRate";
    inline constexpr const char* glitchAmount = "glitchAmount";
    inline constexpr const char* release      = "release";
    inline constexpr const char* waveSelect   = "waveSelect";
    inline constexpr const char* chaosMode    = "chaosMode";
}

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
