#include "WebPresets.h"

#include "State/StateChunk.h"

#include <algorithm>

namespace
{
    // The value the last PARAM naming the parameter gives it, if it gives one
    // (a PARAM without a value gives the default, as the state reader has it).
    bool givesAValue (const juce::XmlElement& document, const ParameterSpec& spec)
    {
        const juce::XmlElement* last = nullptr;
        for (auto* child : document.getChildIterator())
            if (child->getTagName() == "PARAM" && child->getStringAttribute ("id") == spec.id)
                last = child;
        return last != nullptr
            && (! last->hasAttribute ("value") || legalValue (spec, last->getStringAttribute ("value").getDoubleValue()).has_value());
    }

    // A file of NaNs would load as the sound already playing and be taken for a preset.
    bool givesAnyValue (const juce::XmlElement& document)
    {
        return std::any_of (parameterSpecs.begin(), parameterSpecs.end(),
                            [&] (const ParameterSpec& spec) { return givesAValue (document, spec); });
    }
}

namespace WebPresets
{
    std::optional<ParameterValues> read (const juce::String& text, const ParameterValues& current)
    {
        const auto document = StateDocument::parse (text);
        if (document == nullptr || ! givesAnyValue (*document))
            return std::nullopt;
        return StateDocument::valuesIn (*document, current);
    }

    juce::String write (const ParameterValues& values)
    {
        return StateDocument::documentWith (values)->toString();
    }
}
