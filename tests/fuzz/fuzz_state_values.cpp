// Any bytes as the text of a state document, read as the nine values: the
// one reading the processor, the editor's preset bar and the LV2 bundle's
// presets share. What is accepted holds only values the parameters can take,
// written back as a document it reads the same, and comes out of the
// processor's parameters exactly as read.
#include "FuzzSupport.h"

#include "State/StateChunk.h"

#include <algorithm>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

namespace
{
    void requireLegal (const ParameterValues& values)
    {
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            require (std::isfinite (values[i]), "a value read is finite");
            require (values[i] >= spec.minimum && values[i] <= spec.maximum, "a value read is in its range");
            require (! spec.isSwitch() || values[i] == 0.0f || values[i] == 1.0f, "a switch is off or on");
        }
    }

    std::optional<ParameterValues> valuesOf (const juce::String& text)
    {
        const auto document = StateDocument::parse (text);
        return document != nullptr ? StateDocument::valuesIn (*document, defaultParameterValues()) : std::nullopt;
    }

    // The processor starts from its defaults for every input, as the reading here does.
    void requireSameAsProcessor (const juce::MemoryBlock& chunk, const std::optional<ParameterValues>& read)
    {
        CrumbotronAudioProcessor fresh;
        const bool accepted = fresh.restoreState (chunk.getData(), (int) chunk.getSize());
        require (accepted == read.has_value(), "the processor takes the documents the values are read from");
        if (! accepted)
            return;
        const auto held = parameterValues (fresh);
        require (std::equal (held.begin(), held.end(), read->begin(), read->end()),
                 "the parameters hold exactly the values read");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    const auto chunk = wrappedAsChunk (data, size);

    const auto text = StateDocument::chunkText (chunk.getData(), (int) chunk.getSize());
    const auto read = text ? valuesOf (*text) : std::nullopt;
    requireSameAsProcessor (chunk, read);
    if (! read)
        return 0;

    requireLegal (*read);
    const auto again = StateDocument::valuesIn (*StateDocument::documentWith (*read), defaultParameterValues());
    require (again.has_value() && *again == *read, "the values written as a document read back the same");
    return 0;
}
