#pragma once

#include "Parameters/ParameterValues.h"

#include <juce_core/juce_core.h>

#include <optional>

// Presets as the page keeps them: the same XML document as the preset files.
namespace WebPresets
{
    // The sound a preset text holds: a parameter it leaves out, or names
    // without a value, takes its default (see StateDocument::valuesIn).
    // Nothing when the text is not a preset, or gives no parameter a value
    // (every value it holds a NaN).
    std::optional<ParameterValues> read (const juce::String& text, const ParameterValues& current);

    // The document a preset file holds for these values.
    juce::String write (const ParameterValues& values);
}
