#pragma once

#include "Processor/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// The LV2 plug-in's state: the nine values, kept as the state document in the
// host's chunk, base64-encoded the way JUCE encodes a memory block. That is
// the string LV2 sessions and presets of this instrument have always stored.
namespace Lv2State
{
    using Values = std::array<float, parameterSpecs.size()>;

    juce::String stateString (const Values& values);

    // The values a stored string names. A parameter the document leaves out
    // keeps its current value, one without a value takes its default; nothing
    // when the string is not a state document.
    std::optional<Values> fromStateString (const char* text, size_t size, const Values& current);

    // The values of a factory preset, by its program number.
    std::optional<Values> factoryPreset (int index, const Values& current);
}
