#include "SavedSound.h"


juce::MemoryBlock SavedSound::save (const ParameterValues& values) const
{
    juce::MemoryBlock chunk;
    StateDocument::writeChunk (*StateDocument::documentWith (values, foreignChildren), chunk);
    return chunk;
}

std::optional<ParameterValues> SavedSound::load (const void* data, size_t size, const ParameterValues& current)
{
    if (size > StateDocument::largestFileBytes)
        return std::nullopt;
    const auto text = StateDocument::chunkText (data, (int) size);
    const auto document = text ? StateDocument::parse (*text) : nullptr;
    if (document == nullptr)
        return std::nullopt;
    const auto values = StateDocument::valuesIn (*document, current);
    if (values)
        foreignChildren = StateDocument::foreignChildrenOf (*document);
    return values;
}
