#include "StateDocument.h"

namespace StateDocument
{
    juce::ValueTree capture (juce::AudioProcessorValueTreeState& parameters)
    {
        static const juce::Identifier idProperty ("id"), valueProperty ("value");

        auto copy = parameters.copyState();
        for (auto child : copy)
        {
            if (auto* value = parameters.getRawParameterValue (child.getProperty (idProperty).toString()))
                child.setProperty (valueProperty, (double) value->load(), nullptr);
        }
        return copy;
    }

    bool apply (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& document)
    {
        if (! document.getTagName().equalsIgnoreCase (stateType))
            return false;

        parameters.replaceState (juce::ValueTree::fromXml (document));
        return true;
    }
}
