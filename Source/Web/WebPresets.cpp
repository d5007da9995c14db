/*
 * Turns preset text into parameter values and back through StateDocument, giving nothing for text
 * that does not parse, so valuesIn is reached only with a document.
 */
#include "WebPresets.h"

#include "State/StateChunk.h"

namespace WebPresets
{
    std::optional<WebInstrument::Values> read (const juce::String& text, const WebInstrument::Values& current)
    {
        const auto document = StateDocument::parse (text);
        return document != nullptr ? StateDocument::valuesIn (*document, current) : std::nullopt;
    }

    juce::String write (const WebInstrument::Values& values)
    {
        return StateDocument::documentWith (values)->toString();
    }
}
