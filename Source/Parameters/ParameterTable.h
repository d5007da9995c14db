#pragma once

#include <array>
#include <cstddef>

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

namespace ParameterTableDetail
{
    constexpr bool sameId (const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    // Reached only for an ID the table lacks, which stops compilation of
    // anything that asks for that ID's place as a constant.
    inline size_t noSuchParameter() { return parameterSpecs.size(); }
}

// The host-order place of the parameter an ID names, as a constant.
constexpr size_t parameterIndex (const char* id)
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        if (ParameterTableDetail::sameId (parameterSpecs[i].id, id))
            return i;
    return ParameterTableDetail::noSuchParameter();
}

// Each parameter's place in host order, for code that names them one by one.
namespace ParameterIndex
{
    inline constexpr size_t masterTune   = parameterIndex (ParameterIDs::masterTune);
    inline constexpr size_t pulseWidth   = parameterIndex (ParameterIDs::pulseWidth);
    inline constexpr size_t filterCutoff = parameterIndex (ParameterIDs::filterCutoff);
    inline constexpr size_t resonance    = parameterIndex (ParameterIDs::resonance);
    inline constexpr size_t lfoRate      = parameterIndex (ParameterIDs::lfoRate);
    inline constexpr size_t glitchAmount = parameterIndex (ParameterIDs::glitchAmount);
    inline constexpr size_t release      = parameterIndex (ParameterIDs::release);
    inline constexpr size_t waveSelect   = parameterIndex (ParameterIDs::waveSelect);
    inline constexpr size_t chaosMode    = parameterIndex (ParameterIDs::chaosMode);
}
