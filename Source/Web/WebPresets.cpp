#include "WebPresets.h"

#include "Processor/StateChunk.h"

#include <algorithm>
#include <vector>

namespace
{
    const juce::String paramTag ("PARAM"), idAttribute ("id"), valueAttribute ("value");

    // The last PARAM child naming the parameter counts, with the tag in its
    // own case, as in the plug-in.
    const juce::XmlElement* lastParamNaming (const juce::XmlElement& document, const char* id)
    {
        const juce::XmlElement* last = nullptr;
        for (auto* child : document.getChildIterator())
            if (child->getTagName() == paramTag && child->getStringAttribute (idAttribute) == id)
                last = child;
        return last;
    }
}

namespace WebPresets
{
    std::optional<WebInstrument::Values> read (const juce::String& text, const WebInstrument::Values& current)
    {
        const auto document = StateDocument::parse (text);
        if (document == nullptr || ! StateDocument::isStateDocument (*document))
            return std::nullopt;

        auto values = current;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            const auto* param = lastParamNaming (*document, spec.id);
            if (param == nullptr)
                continue;
            const double stored = param->hasAttribute (valueAttribute)
                                    ? param->getStringAttribute (valueAttribute).getDoubleValue()
                                    : (double) spec.defaultValue;
            if (const auto legal = legalParameterValue (spec, stored))
                values[i] = *legal;
        }
        return values;
    }

    juce::String write (const WebInstrument::Values& values)
    {
        // Ordered by id, as the plug-in writes its presets.
        std::vector<size_t> order (parameterSpecs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort (order.begin(), order.end(), [] (size_t a, size_t b) {
            return juce::String (parameterSpecs[a].id).compare (parameterSpecs[b].id) < 0;
        });

        juce::XmlElement document (StateDocument::stateType);
        for (const auto i : order)
        {
            auto* param = document.createNewChildElement (paramTag);
            param->setAttribute (idAttribute, parameterSpecs[i].id);
            param->setAttribute (valueAttribute, juce::var ((double) values[i]).toString());
        }
        return document.toString();
    }
}
