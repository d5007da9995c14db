#pragma once

#include "State/StateChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The state document: a "GrittleState" root with one PARAM child (id, value)
// per parameter. It is the host state chunk's content and every preset file's.
namespace StateDocument
{
    // A copy of the tree with every parameter's current plain value written
    // into its PARAM child, so that nothing is lost after a partial restore.
    juce::ValueTree capture (juce::AudioProcessorValueTreeState& parameters);

    // Replaces the tree when the document is a state document; returns false
    // and changes nothing otherwise.
    bool apply (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& document);
}
