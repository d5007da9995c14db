#include "ParameterValues.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

ParameterValues defaultParameterValues()
{
    ParameterValues values {};
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        values[i] = parameterSpecs[i].defaultValue;
    return values;
}

std::optional<size_t> parameterIndexOf (const char* id)
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        if (std::strcmp (parameterSpecs[i].id, id) == 0)
            return i;
    return std::nullopt;
}

std::optional<float> legalValue (const ParameterSpec& spec, double value)
{
    if (std::isnan (value))
        return std::nullopt;

    // The way the processor's parameters take a plain value, to the bit:
    // snapped to its step (a stepped parameter's is one) and kept in range.
    const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.step());
    const auto inRange = (float) std::clamp (value, (double) spec.minimum, (double) spec.maximum);
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (inRange));
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}
