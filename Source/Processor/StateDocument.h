#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The state document: a "GrittleState" root with one PARAM child (id, value)
// per parameter. It is the host state chunk's content and every preset file's.
namespace StateDocument
{
    inline constexpr const char* stateType = "GrittleState";

    // A copy of the tree with every parameter's current plain value written
    // into its PARAM child, so that nothing is lost after a partial restore.
    juce::ValueTree capture (juce::AudioProcessorValueTreeState& parameters);

    // Parses the text of a state document. Refuses, as malformed, text with a
    // processing instruction inside the root element: JUCE's reader loops
    // forever on one followed by text, and no state document holds one.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // Replaces the tree when the root is a state document (tag compared without
    // case); returns false and changes nothing otherwise.
    bool apply (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& document);
}
