#pragma once

#include <array>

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

// The nine parameters as plain data, in host order: what every shell
// publishes and what a state document may name.
struct ParameterSpec
{
    enum class Text { semitones, percent, cutoff, lfoRate, onOff };

    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
    Text text;

    constexpr bool isSwitch() const { return text == Text::onOff; }
};

// Knob and slider values move in steps of this size; a value set or restored
// lands on the nearest step.
inline constexpr float parameterStep = 0.001f;

inline constexpr std::array<ParameterSpec, 9> parameterSpecs { {
    { ParameterIDs::masterTune,   "Master Tune",   -1.0f,  1.0f,  0.0f, ParameterSpec::Text::semitones },
    { ParameterIDs::pulseWidth,   "Pulse Width",    0.05f, 0.95f, 0.5f, ParameterSpec::Text::percent },
    { ParameterIDs::filterCutoff, "Filter Cutoff",  0.0f,  1.0f,  0.8f, ParameterSpec::Text::cutoff },
    { ParameterIDs::resonance,    "Resonance",      0.0f,  1.0f,  0.0f, ParameterSpec::Text::percent },
    { ParameterIDs::lfoRate,      "LFO Rate",       0.0f,  1.0f,  0.1f, ParameterSpec::Text::lfoRate },
    { ParameterIDs::glitchAmount, "Glitch Amount",  0.0f,  1.0f,  0.0f, ParameterSpec::Text::percent },
    { ParameterIDs::release,      "Release",        0.0f,  1.0f,  0.5f, ParameterSpec::Text::percent },
    { ParameterIDs::waveSelect,   "Wave Select",    0.0f,  1.0f,  0.0f, ParameterSpec::Text::onOff },
    { ParameterIDs::chaosMode,    "Chaos Mode",     0.0f,  1.0f,  0.0f, ParameterSpec::Text::onOff },
} };
