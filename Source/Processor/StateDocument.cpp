#include "StateDocument.h"

namespace
{
    const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    // A document that leaves parameters out must not move them: each missing
    // one gets a child holding its current value, in ID order after the rest.
    void addMissingParameters (juce::ValueTree& document, juce::AudioProcessorValueTreeState& parameters)
    {
        juce::StringArray ids;
        for (auto* parameter : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ids.add (ranged->getParameterID());
        ids.sort (false);

        for (const auto& id : ids)
        {
            if (document.getChildWithProperty (idProperty, id).hasType (paramType))
                continue;
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, (double) parameters.getRawParameterValue (id)->load(), nullptr);
            document.appendChild (child, nullptr);
        }
    }
}

namespace StateDocument
{
    juce::ValueTree capture (juce::AudioProcessorValueTreeState& parameters)
    {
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

        auto tree = juce::ValueTree::fromXml (document);
        addMissingParameters (tree, parameters);
        parameters.replaceState (tree);
        return true;
    }
}
