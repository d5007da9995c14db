#include "WebPresets.h"

#include "State/StateChunk.h"

namespace WebPresets
{
    std::optional<ParameterValues> read (const juce::String& text, const ParameterValues& current)
    {
        const auto document = StateDocument::parse (text);
        return document != nullptr ? StateDocument::valuesIn (*document, current) : std::nullopt;
    }

    juce::String write (const ParameterValues& values)
    {
        return StateDocument::documentWith (values)->toString();
    }
}
