#include "StateDocument.h"

namespace
{
    const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    juce::StringArray parameterIds (juce::AudioProcessorValueTreeState& parameters)
    {
        juce::StringArray ids;
        for (auto* parameter : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ids.add (ranged->getParameterID());
        ids.sort (false);
        return ids;
    }

    bool names (const juce::ValueTree& child, const juce::String& id)
    {
        return child.hasProperty (idProperty) && child.getProperty (idProperty).toString() == id;
    }

    int lastParamNaming (const juce::ValueTree& document, const juce::String& id)
    {
        for (int i = document.getNumChildren(); --i >= 0;)
            if (document.getChild (i).hasType (paramType) && names (document.getChild (i), id))
                return i;
        return -1;
    }

    // The tree binds a parameter to the last child of any type carrying its id.
    // Only the last PARAM may count: earlier PARAMs for the same parameter go,
    // so a save writes it once, and other elements that happen to carry the id
    // are moved in front of it, kept as they were read.
    void keepOneParamFor (juce::ValueTree& document, const juce::String& id, int last)
    {
        for (int i = last; --i >= 0;)
        {
            if (document.getChild (i).hasType (paramType) && names (document.getChild (i), id))
            {
                document.removeChild (i, nullptr);
                --last;
            }
        }

        for (int i = last + 1; i < document.getNumChildren(); ++i)
        {
            if (names (document.getChild (i), id))
                document.moveChild (i, last++, nullptr);
        }
    }

    // A document that leaves parameters out must not move them: each missing
    // one gets a child holding its current value, in ID order after the rest.
    void addParamHoldingCurrentValue (juce::ValueTree& document, juce::AudioProcessorValueTreeState& parameters,
                                      const juce::String& id)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, (double) parameters.getRawParameterValue (id)->load(), nullptr);
        document.appendChild (child, nullptr);
    }

    // The tree leaves a parameter alone when the value restored is the one it
    // already reports, yet a host may have left the parameter itself between
    // two steps (a switch at 0.18 reports 0). Every parameter is set to the
    // value restored, so a switch reads exactly 0 or 1 afterwards.
    void setEveryParameterToItsValue (juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* parameter : parameters.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;
            const auto plain = parameters.getRawParameterValue (ranged->getParameterID())->load();
            const auto normalised = ranged->convertTo0to1 (plain);
            if (ranged->getValue() != normalised)
                ranged->setValueNotifyingHost (normalised);
        }
    }

    // Whatever the case of the tag that was read, the tree carries the
    // instrument's own, so every later save and preset writes it.
    juce::ValueTree canonicalCopyOf (const juce::XmlElement& document)
    {
        juce::ValueTree tree (StateDocument::stateType);
        tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (document), nullptr);
        return tree;
    }
}

namespace StateDocument
{
    juce::ValueTree capture (juce::AudioProcessorValueTreeState& parameters)
    {
        auto copy = parameters.copyState();
        for (auto child : copy)
        {
            if (! child.hasType (paramType))
                continue;
            if (auto* value = parameters.getRawParameterValue (child.getProperty (idProperty).toString()))
                child.setProperty (valueProperty, (double) value->load(), nullptr);
        }
        return copy;
    }

    bool apply (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& document)
    {
        if (! isStateDocument (document))
            return false;

        auto tree = canonicalCopyOf (document);
        for (const auto& id : parameterIds (parameters))
        {
            const int last = lastParamNaming (tree, id);
            if (last >= 0)
                keepOneParamFor (tree, id, last);
            else
                addParamHoldingCurrentValue (tree, parameters, id);
        }
        parameters.replaceState (tree);
        setEveryParameterToItsValue (parameters);
        return true;
    }
}
