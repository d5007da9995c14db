#pragma once

#include "Engine/EngineParams.h"

#include <array>

// The nine parameters as plain data, in host order: what every shell
// publishes and what a state document may name. IDs are stored in every
// project and preset, so they never change.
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
    { "masterTune",   "Master Tune",   -1.0f,  1.0f,  0.0f, ParameterSpec::Text::semitones, &EngineParams::masterTune,   nullptr },
    { "pulseWidth",   "Pulse Width",    0.05f, 0.95f, 0.5f, ParameterSpec::Text::percent,   &EngineParams::pulseWidth,   nullptr },
    { "filterCutoff", "Filter Cutoff",  0.0f,  1.0f,  0.8f, ParameterSpec::Text::cutoff,    &EngineParams::filterCutoff, nullptr },
    { "resonance",    "Resonance",      0.0f,  1.0f,  0.0f, ParameterSpec::Text::percent,   &EngineParams::resonance,    nullptr },
    { "lfoRate",      "LFO Rate",       0.0f,  1.0f,  0.1f, ParameterSpec::Text::lfoRate,   &EngineParams::lfoRate,      nullptr },
    { "glitchAmount", "Glitch Amount",  0.0f,  1.0f,  0.0f, ParameterSpec::Text::percent,   &EngineParams::glitchAmount, nullptr },
    { "release",      "Release",        0.0f,  1.0f,  0.5f, ParameterSpec::Text::percent,   &EngineParams::release,      nullptr },
    { "waveSelect",   "Wave Select",    0.0f,  1.0f,  0.0f, ParameterSpec::Text::onOff,     nullptr, &EngineParams::waveSelect },
    { "chaosMode",    "Chaos Mode",     0.0f,  1.0f,  0.0f, ParameterSpec::Text::onOff,     nullptr, &EngineParams::chaosMode },
} };
