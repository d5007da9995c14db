#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The state document as text and as the host's chunk, with nothing but
// juce_core: the processor and the LV2 shell read and write the same bytes.
namespace StateDocument
{
    inline constexpr const char* stateType = "GrittleState";

    // Parses the text of a state document. Refuses, as malformed, text with a
    // processing instruction inside the root element: JUCE's reader loops
    // forever on one followed by text, and no state document holds one.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // A "GrittleState" root (tag compared without case) in which no element
    // names an attribute twice and no child's value has an exponent too long
    // for JUCE's number reader. Only such a document is ever applied.
    bool isStateDocument (const juce::XmlElement& document);

    // The chunk as JUCE writes it: the "VC2!" magic, the text's length (32-bit
    // little-endian), the one-line text and a zero byte.
    void writeChunk (const juce::XmlElement& document, juce::MemoryBlock& destination);

    // The text of a chunk, or nothing when it is not one or its text is not
    // valid UTF-8. JUCE's own reader runs past the end of text that is not
    // valid UTF-8 (a sequence cut short at the end is enough).
    std::optional<juce::String> chunkText (const void* data, int sizeInBytes);
}
