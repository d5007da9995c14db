/*
 * Turns the parameter values into a storable string and back, and reads factory presets by the
 * same rules. Writing builds an XML document, packs it into a chunk and encodes that as base64;
 * fromStateString undoes these steps in reverse, checking the text before it decodes. Both ways of
 * reading end in valuesFrom, which lays the document's values over the current ones. Nothing is
 * applied here: callers get a new set of values, or none when the input is refused.
 */
#include "Lv2State.h"

#include "Lv2Protocol.h"
#include "Presets/FactoryPresets.h"
#include "Processor/StateChunk.h"

#include <algorithm>

namespace
{
    // Used for both writing and reading, so the two sides agree on the names.
    const juce::String paramTag ("PARAM"), idAttribute ("id"), valueAttribute ("value");

    // The parameter is bound to the last PARAM child naming it, as in the
    // processor, whose tree tells element types apart by case: JUCE's own
    // tag-name search would take a "Param" element for one.
    const juce::XmlElement* lastParamNaming (const juce::XmlElement& document, const char* id)
    {
        const juce::XmlElement* last = nullptr;
        // There is no early exit, so of two PARAM children with the same id the second is
        // returned.
        for (auto* child : document.getChildIterator())
            if (child->getTagName() == paramTag && child->getStringAttribute (idAttribute) == id)
                last = child;
        return last;
    }

    // JUCE's encoding is "<byte count>.<six bits per character>". Its decoder
    // sizes the block by the count before reading a character, so a count the
    // characters cannot fill (a damaged or hostile session) is refused here.
    bool holdsEncodedBlock (const char* text, const char* end)
    {
        // With ASCII alone one byte is one character, so pointer differences count characters.
        const auto isAscii = [] (char c) { return (unsigned char) c < 0x80; };
        const auto* dot = std::find (text, end, '.');
        if (dot == end || dot == text || ! std::all_of (text, end, isAscii)
            || ! std::all_of (text, dot, [] (char c) { return c >= '0' && c <= '9'; }) || dot - text > 9)
            return false;

        // At most nine digits reach this point, so the count stays below a thousand million. Four
        // characters carry 24 bits, or 3 bytes: "3.abcd" passes and "4.abcd" is refused, as is a
        // count of zero.
        const auto byteCount = juce::String (text, (size_t) (dot - text)).getLargeIntValue();
        const auto encodedBytes = (end - dot - 1) * 6 / 8;
        return byteCount > 0 && byteCount <= encodedBytes;
    }

    std::optional<Lv2State::Values> valuesFrom (const juce::String& text, const Lv2State::Values& current)
    {
        const auto document = StateDocument::parse (text);
        if (document == nullptr || ! StateDocument::isStateDocument (*document))
            return std::nullopt;

        // Starting from a copy means that a parameter with no element, or with a value legalValue
        // refuses, keeps its current value while the others are still read.
        auto values = current;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            const auto* param = lastParamNaming (*document, spec.id);
            if (param == nullptr)
                continue;
            const double stored = param->hasAttribute (valueAttribute)
                                    ? param->getStringAttribute (valueAttribute).getDoubleValue()
                                    : (double) spec.defaultValue;
            if (const auto legal = Lv2Protocol::legalValue (spec, stored))
                values[i] = *legal;
        }
        return values;
    }
}

namespace Lv2State
{
    juce::String stateString (const Values& values)
    {
        juce::XmlElement document (StateDocument::stateType);
        // Every parameter is written, even at its default, so the string does not rely on the
        // reader's current values to fill gaps.
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            auto* param = document.createNewChildElement (paramTag);
            param->setAttribute (idAttribute, parameterSpecs[i].id);
            param->setAttribute (valueAttribute, juce::var ((double) values[i]).toString());
        }

        juce::MemoryBlock chunk;
        StateDocument::writeChunk (document, chunk);
        return chunk.toBase64Encoding();
    }

    std::optional<Values> fromStateString (const char* text, size_t size, const Values& current)
    {
        // The text ends at the first null or after size bytes, so it may come with or without a
        // terminator.
        const auto* end = std::find (text, text + size, '\0');
        juce::MemoryBlock chunk;
        // The order matters: the decoder runs only on text that has passed the check.
        if (! holdsEncodedBlock (text, end) || ! chunk.fromBase64Encoding (juce::String (text, (size_t) (end - text))))
            return std::nullopt;

        const auto documentText = StateDocument::chunkText (chunk.getData(), (int) chunk.getSize());
        return documentText ? valuesFrom (*documentText, current) : std::nullopt;
    }

    std::optional<Values> factoryPreset (int index, const Values& current)
    {
        // Index 0 is the first preset; a negative index or one equal to the number of presets is
        // refused before the cast to size_t.
        if (! juce::isPositiveAndBelow (index, (int) factoryPresets().size()))
            return std::nullopt;
        const auto& preset = factoryPresets()[(size_t) index];
        return valuesFrom (juce::String::fromUTF8 (preset.data, preset.size), current);
    }
}
