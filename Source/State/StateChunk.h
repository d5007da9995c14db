#pragma once

#include "Comparison.h"
#include "Parameters/ParameterValues.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The state document as text, as the host's chunk and as the values it
// names, with nothing but juce_core: the processor, the presets, the editor
// and the tools read and write the same documents.
namespace StateDocument
{
    // The root's tag: every saved session and preset holds it, so it never changes.
    inline constexpr const char* stateType = "GrittleState";

    // A state document is a few hundred bytes: a preset or state file larger
    // than this is not one, and is refused unread.
    inline constexpr size_t largestFileBytes = 1 << 20;

    // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF,
    // no sequence cut short. JUCE's own check lets overlong forms through, and
    // a JUCE string holding one measures its bytes by re-encoding each
    // character, then writes that many: an element name holding one loses its
    // last byte at every save.
    bool isWellFormedUtf8 (const char* text, size_t size);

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
    // well-formed UTF-8. JUCE's own reader runs past the end of text that is
    // not valid UTF-8 (a sequence cut short at the end is enough).
    std::optional<juce::String> chunkText (const void* data, int sizeInBytes);

    // A chunk as text, the way JUCE's LV2 wrapper kept it in a host's
    // session (juce::MemoryBlock::toBase64Encoding): the byte count in
    // decimal, a dot, then six bits per character, least significant first,
    // from JUCE's own alphabet ".A-Za-z0-9+".
    juce::String encodedChunk (const juce::MemoryBlock& chunk);

    // The chunk such text holds, up to its end or its first zero byte, or
    // nothing when it is not one: a count that is not decimal digits or
    // larger than a state document can be, fewer characters than the count
    // needs, or a character outside the alphabet. JUCE's own decoder makes
    // room for whatever count it reads before it reads a character.
    std::optional<juce::MemoryBlock> chunkFromEncoded (const char* text, size_t size);

    // The whole sound a state document holds: a parameter it leaves out (one
    // added after the document was written) takes its default, as does a
    // PARAM without a value; a NaN is no value, and leaves the current one.
    // Of several PARAMs naming one parameter the last counts, as in the
    // processor's parameter tree, and PARAMs naming none of the table's (a
    // later version's) are no values here. Nothing when it is not a state
    // document or names none of the parameters, which would be no sound at all.
    std::optional<ParameterValues> valuesIn (const juce::XmlElement& document, const ParameterValues& current);

    // Copies of the children that are not a PARAM naming one of the
    // parameters nor the controllers' element (a later version's parameter,
    // a note a user wrote), in the
    // order read, held by an element of the document's own tag. Whoever keeps
    // a sound keeps these with it, so a save writes them back as they were read.
    juce::XmlElement foreignChildrenOf (const juce::XmlElement& document);

    // The element of a session's state that keeps which MIDI controller moves
    // which parameter, as the text of its "map" attribute (see
    // Controllers/ControllerMap.h). A preset never holds one. An older
    // version keeps it among the foreign children, and writes it back.
    inline constexpr const char* controllersTag = "MidiControllers";

    // The controllers' text in a state document (the last such element's),
    // or nothing when it has none or is not a state document.
    std::optional<juce::String> controllersIn (const juce::XmlElement& document);

    // Puts the controllers' text in a document in place of any it held.
    void setControllers (juce::XmlElement& document, const juce::String& controllers);

    // The element of a session's state that keeps the editor's A/B
    // comparison: the slot shown in its "shown" attribute ("A" or "B") and the
    // other slot's sound as a state document inside. A preset never holds
    // one; an older version keeps it among the foreign children.
    inline constexpr const char* comparisonTag = "Comparison";

    // The comparison in a state document (the last such element's), or
    // nothing when it has none that holds a sound.
    std::optional<Comparison> comparisonIn (const juce::XmlElement& document);

    // Puts a comparison in a document in place of any it held.
    void setComparison (juce::XmlElement& document, const Comparison& comparison);

    // A state document holding the values, PARAMs in ID order as the
    // processor writes them, then copies of the foreign children given.
    std::unique_ptr<juce::XmlElement> documentWith (const ParameterValues& values);
    std::unique_ptr<juce::XmlElement> documentWith (const ParameterValues& values, const juce::XmlElement& foreignChildren);
}
