#pragma once

#include "Controllers/ControllerMap.h"
#include "Parameters/ParameterValues.h"

#include "State/StateChunk.h"

#include <juce_core/juce_core.h>

#include <optional>

// What the CLAP saves of an instance and reads back: the same chunk the VST3
// and the stand-alone app write (StateChunk.h), read through the same checks,
// so a sound moves between formats. Whatever else an instance comes to keep
// in its state belongs here, beside the children a later version wrote.
// Main thread only.
class SavedSound
{
public:
    // A session keeps its controllers, as the VST3's does.
    juce::MemoryBlock save (const ParameterValues& values, const ControllerMap& controllers) const;

    struct Restored
    {
        ParameterValues values;
        std::optional<ControllerMap> controllers;   // nothing when the chunk holds no map
    };

    // The sound a chunk holds (a value it leaves out at its default, see
    // StateDocument::valuesIn) and its map, or nothing, and nothing changed,
    // when it is not a state chunk.
    std::optional<Restored> load (const void* data, size_t size, const ParameterValues& current);

private:
    juce::XmlElement foreignChildren { StateDocument::stateType };
};
