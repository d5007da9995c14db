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

    // Replaces the tree when the root is a state document (tag compared without
    // case); returns false and changes nothing otherwise.
    bool apply (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& document);
}
