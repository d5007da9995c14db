#pragma once

#include "Controllers/ControllerMap.h"
#include "Parameters/ParameterValues.h"
#include "State/StateChunk.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// What an instance saves of its sound and reads back, in every format that
// keeps a chunk (the VST3, the stand-alone app, the CLAP, and the LV2 for a
// sound a state held beyond its ports, as JUCE's text of the chunk): the state
// document with the values, the children a later version wrote (kept and
// written back as they were read), and, in a session, the controllers' map
// and the editor's A/B comparison.
// Every document is read through the one hardened reader (StateChunk.h).
// Hosts save and restore from threads of their own, never the audio thread.
class SoundState
{
public:
    // The document of these values with the children kept from the last one read.
    std::unique_ptr<juce::XmlElement> documentOf (const ParameterValues& values) const;

    // A session's chunk: the document, with the controllers' map when given
    // (a preset never holds one).
    juce::MemoryBlock save (const ParameterValues& values, const ControllerMap* controllers) const;

    struct Restored
    {
        ParameterValues values;
        std::optional<ControllerMap> controllers;   // nothing when the chunk holds no map
    };

    // The sound a chunk or a document holds, or nothing, and nothing kept,
    // when it is not a state this instrument takes. A value that is no
    // number (NaN) keeps the one the instance holds now.
    std::optional<Restored> load (const void* data, size_t size, const ParameterValues& current = defaultParameterValues());
    std::optional<Restored> read (const juce::XmlElement& document, const ParameterValues& current = defaultParameterValues());

    // The editor's A/B comparison, which a session's chunk keeps and a
    // restored one replaces (by none when it holds none). Any thread.
    std::optional<Comparison> comparison() const;
    void keepComparison (const std::optional<Comparison>& comparison);

    // The chunk as text, as JUCE's LV2 wrapper kept a session's state
    // (StateDocument::encodedChunk), and the sound such text holds.
    juce::String saveEncoded (const ParameterValues& values, const ControllerMap* controllers) const;
    std::optional<Restored> loadEncoded (const char* text, size_t size, const ParameterValues& current = defaultParameterValues());

private:
    mutable juce::CriticalSection lock;
    juce::XmlElement foreignChildren { StateDocument::stateType };
    std::optional<Comparison> keptComparison;
};
