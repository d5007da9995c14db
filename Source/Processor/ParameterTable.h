#pragma once

#include "Engine/EngineParams.h"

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
    float EngineParams::* floatField;   // null for the two switches
    bool EngineParams::* switchField;   // null for the seven knobs and sliders

    bool isSwitch() const { return switchField != nullptr; }
};

// Knob and slider values move in steps of this size; a value set or restored
// lands on the nearest step.
inline constexpr float parameterStep = 0.001f;

inline constexpr std::array<ParameterSpec, 9> parameterSpecs { {
    { ParameterIDs::masterTune,   "Master Tune",   -1.0f,  1.0f,  0.0f, ParameterSpec::Text::semitones, &EngineParams::masterTune,   nullptr },
    { ParameterIDs::pulseWidth,   "Pulse Width",    0.05f, 0.95f, 0.5f, ParameterSpec::Text::percent,   &EngineParams::pulseWidth,   nullptr },
    { ParameterIDs::filterCutoff, "Filter Cutoff",  0.0f,  1.0f,  0.8f, ParameterSpec::Text::cutoff,    &EngineParams::filterCutoff, nullptr },
    { ParameterIDs::resonance,    "Resonance",      0.0f,  1.0f,  0.0f, ParameterSpec::Text::percent,   &EngineParams::resonance,    nullptr },
    { ParameterIDs::lfoRate,      "LFO Rate",       0.0f,  1.0f,  0.1f, ParameterSpec::Text::lfoRate,   &EngineParams::lfoRate,      nullptr },
    { ParameterIDs::glitchAmount, "Glitch Amount",  0.0f,  1.0f,  0.0f, ParameterSpec::Text::percent,   &EngineParams::glitchAmount, nullptr },
    { ParameterIDs::release,      "Release",        0.0f,  1.0f,  0.5f, ParameterSpec::Text::percent,   &EngineParams::release,      nullptr },
    { ParameterIDs::waveSelect,   "Wave Select",    0.0f,  1.0f,  0.0f, ParameterSpec::Text::onOff,     nullptr, &EngineParams::waveSelect },
    { ParameterIDs::chaosMode,    "Chaos Mode",     0.0f,  1.0f,  0.0f, ParameterSpec::Text::onOff,     nullptr, &EngineParams::chaosMode },
} };
