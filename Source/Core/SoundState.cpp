/*
 * Turns values, a controller map and the A/B comparison into a state document or chunk and back.
 * Saving builds on documentOf, loading ends in read, and the encoded pair wraps these two paths.
 * The lock guards the foreign children and the comparison, which a successful read replaces and
 * later saves write out again.
 */
#include "SoundState.h"

std::unique_ptr<juce::XmlElement> SoundState::documentOf (const ParameterValues& values) const
{
    const juce::ScopedLock hold (lock);
    return StateDocument::documentWith (values, foreignChildren);
}

juce::MemoryBlock SoundState::save (const ParameterValues& values, const ControllerMap* controllers) const
{
    const auto document = documentOf (values);
    if (controllers != nullptr)
        StateDocument::setControllers (*document, controllers->toText());
    if (const auto kept = comparison())
        StateDocument::setComparison (*document, *kept);
    juce::MemoryBlock chunk;
    StateDocument::writeChunk (*document, chunk);
    return chunk;
}

std::optional<SoundState::Restored> SoundState::load (const void* data, size_t size, const ParameterValues& current)
{
    // The size is checked before the cast to int below, so an oversized length is refused rather
    // than narrowed.
    if (data == nullptr || size > StateDocument::largestFileBytes)
        return std::nullopt;
    const auto text = StateDocument::chunkText (data, (int) size);
    const auto document = text ? StateDocument::parse (*text) : nullptr;
    return document != nullptr ? read (*document, current) : std::nullopt;
}

std::optional<SoundState::Restored> SoundState::read (const juce::XmlElement& document, const ParameterValues& current)
{
    // The values are read before anything is stored, so a refused document leaves the kept
    // children and comparison as they were.
    const auto values = StateDocument::valuesIn (document, current);
    if (! values)
        return std::nullopt;

    {
        const juce::ScopedLock hold (lock);
        foreignChildren = StateDocument::foreignChildrenOf (document);
        keptComparison = StateDocument::comparisonIn (document);
    }
    // The map is not kept here: the caller receives it and passes one to save.
    const auto controllers = StateDocument::controllersIn (document);
    return Restored { *values, controllers ? std::optional<ControllerMap> (ControllerMap::fromText (*controllers))
                                           : std::nullopt };
}

juce::String SoundState::saveEncoded (const ParameterValues& values, const ControllerMap* controllers) const
{
    return StateDocument::encodedChunk (save (values, controllers));
}

std::optional<SoundState::Restored> SoundState::loadEncoded (const char* text, size_t size, const ParameterValues& current)
{
    const auto chunk = StateDocument::chunkFromEncoded (text, size);
    // The decoded bytes go through load, so its size limit holds for them too.
    return chunk ? load (chunk->getData(), chunk->getSize(), current) : std::nullopt;
}

std::optional<Comparison> SoundState::comparison() const
{
    const juce::ScopedLock hold (lock);
    return keptComparison;
}

void SoundState::keepComparison (const std::optional<Comparison>& comparison)
{
    const juce::ScopedLock hold (lock);
    keptComparison = comparison;
}
