/*
 * Turns parameter values and a controller map into a state chunk and back, through StateDocument.
 * The object carries one thing between calls: the foreign children of the last chunk that loaded,
 * which each later save hands to the new document.
 */
#include "SavedSound.h"


juce::MemoryBlock SavedSound::save (const ParameterValues& values, const ControllerMap& controllers) const
{
    const auto document = StateDocument::documentWith (values, foreignChildren);
    StateDocument::setControllers (*document, controllers.toText());
    juce::MemoryBlock chunk;
    StateDocument::writeChunk (*document, chunk);
    return chunk;
}

std::optional<SavedSound::Restored> SavedSound::load (const void* data, size_t size, const ParameterValues& current)
{
    if (size > StateDocument::largestFileBytes)
        return std::nullopt;
    const auto text = StateDocument::chunkText (data, (int) size);
    const auto document = text ? StateDocument::parse (*text) : nullptr;
    if (document == nullptr)
        return std::nullopt;
    const auto values = StateDocument::valuesIn (*document, current);
    if (! values)
        return std::nullopt;
    // Reached only once the parse and the values have succeeded, so a refused chunk leaves the
    // earlier children in place.
    foreignChildren = StateDocument::foreignChildrenOf (*document);
    const auto controllers = StateDocument::controllersIn (*document);
    return Restored { *values, controllers ? std::optional<ControllerMap> (ControllerMap::fromText (*controllers)) : std::nullopt };
}
