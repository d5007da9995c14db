/*
 * Carries the instrument's state between XML, a binary chunk with a short header, and that chunk
 * as text. On the way in, chunkFromEncoded() gives the bytes that chunkText() unpacks for parse();
 * valuesIn(), controllersIn() and comparisonIn() then each test the document before they read from
 * it. On the way out, documentWith() builds the parameters, setControllers() and setComparison()
 * replace their own elements, and writeChunk() writes the result. Input that fails a check gives
 * null or an empty optional, so a caller can keep the state it has.
 */
#include "StateChunk.h"

#include <algorithm>
#include <cstring>

namespace
{
    // An element and its elements, without the text between them. JUCE
    // writes an element that follows text as if on a new line, and in a
    // one-line document there is no line ending to write: a null string it
    // takes the length of. A state keeps nothing in text.
    juce::XmlElement* copyWithoutText (const juce::XmlElement& element)
    {
        // The caller owns the copy; the nested copies pass to their parent through
        // addChildElement().
        auto* copy = new juce::XmlElement (element.getTagName());
        for (int i = 0; i < element.getNumAttributes(); ++i)
            copy->setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                copy->addChildElement (copyWithoutText (*child));
        return copy;
    }

    constexpr juce::uint32 chunkMagic = 0x21324356;   // "VC2!"
    constexpr int chunkHeaderBytes = 8;

    // An element that names an attribute twice is not well-formed XML. The
    // parser keeps both, and one reader would take one value and a writer the
    // other, so a save would not restore what was playing.
    bool repeatsAnAttribute (const juce::XmlElement& element)
    {
        juce::StringArray names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (names.contains (element.getAttributeName (i)))
                return true;
            names.add (element.getAttributeName (i));
        }

        for (auto* child : element.getChildIterator())
            if (repeatsAnAttribute (*child))
                return true;
        return false;
    }

    // JUCE's number reader adds up an exponent's digits in an int: ten or
    // more (after leading zeros) overflow it, which is undefined and reads
    // as any number at all. No value the instrument writes has more than three.
    bool hasOverlongExponent (const juce::String& number)
    {
        auto text = number.getCharPointer();
        while (! text.isEmpty())
        {
            const auto c = text.getAndAdvance();
            if (c != 'e' && c != 'E')
                continue;
            if (*text == '+' || *text == '-')
                ++text;
            // Leading zeros add nothing to the sum, so they are not counted: 1e0000000005 has one
            // digit and passes, 1e1234567890 has ten and is refused.
            while (*text == '0')
                ++text;
            int digits = 0;
            while (text.isDigit())
            {
                ++digits;
                ++text;
            }
            if (digits >= 10)
                return true;
        }
        return false;
    }

    // The parameter tree reads the value of every child that names a
    // parameter, whatever the child's type, as a number.
    const juce::String paramTag ("PARAM"), idAttribute ("id"), valueAttribute ("value");

    // The parameter tree tells element types apart by case, so only "PARAM"
    // names a parameter: JUCE's own tag-name search would take "Param" too.
    const juce::XmlElement* lastParamNaming (const juce::XmlElement& document, const char* id)
    {
        // The search runs on to the end instead of stopping at a match, so where an id is repeated
        // the last child wins.
        const juce::XmlElement* last = nullptr;
        for (auto* child : document.getChildIterator())
            if (child->getTagName() == paramTag && child->getStringAttribute (idAttribute) == id)
                last = child;
        return last;
    }

    bool namesAParameter (const juce::XmlElement& child)
    {
        // A PARAM whose id is unknown is not one of the instrument's parameters, so
        // foreignChildrenOf() keeps it.
        return child.getTagName() == paramTag
            && parameterIndexOf (child.getStringAttribute (idAttribute).toRawUTF8()).has_value();
    }

    const juce::String mapAttribute ("map");

    bool holdsControllers (const juce::XmlElement& child)
    {
        return child.getTagName() == StateDocument::controllersTag;
    }

    bool holdsComparison (const juce::XmlElement& child)
    {
        return child.getTagName() == StateDocument::comparisonTag;
    }

    const juce::Identifier shownAttribute ("shown");

    void removeChildrenWhere (juce::XmlElement& document, bool (*matches) (const juce::XmlElement&))
    {
        // Matches are gathered first and deleted afterwards, because deleting a child during the
        // walk would leave the iterator on freed memory.
        juce::Array<juce::XmlElement*> old;
        for (auto* child : document.getChildIterator())
            if (matches (*child))
                old.add (child);
        for (auto* child : old)
            document.removeChildElement (child, true);
    }

    // JUCE's alphabet for a memory block as text, its index the six bits.
    constexpr char encodingAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    std::optional<uint32_t> sixBitsOf (char c)
    {
        // strchr() also finds the string's closing zero, which would give 64, one more than six
        // bits hold, so a zero character is refused separately. Otherwise '.' gives 0, 'A' gives 1
        // and '+' gives 63.
        const auto* found = std::strchr (encodingAlphabet, c);
        if (c == 0 || found == nullptr)
            return std::nullopt;
        return (uint32_t) (found - encodingAlphabet);
    }

    bool holdsAnUnreadableValue (const juce::XmlElement& document)
    {
        // Looks at direct children only, whatever their tag. The sound nested in a comparison gets
        // the same check when valuesIn() reads it.
        for (auto* child : document.getChildIterator())
            if (hasOverlongExponent (child->getStringAttribute ("value")))
                return true;
        return false;
    }
}

namespace StateDocument
{
    bool isWellFormedUtf8 (const char* text, size_t size)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text);
        const auto isContinuation = [] (unsigned char c) { return (c & 0xc0) == 0x80; };

        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];
            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // The range of the second byte is where overlong forms, surrogates
            // and code points past U+10FFFF are told apart.
            size_t extra = 0;
            unsigned char low = 0x80, high = 0xbf;
            // Lead bytes 0xc0, 0xc1 and those above 0xf4 match no branch and are refused, as is a
            // continuation byte with no lead before it.
            if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
            else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
            else if (lead == 0xed)                 { extra = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef) extra = 2;
            else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
            else if (lead == 0xf4)                 { extra = 3; high = 0x8f; }
            else if (lead >= 0xf1 && lead <= 0xf3) extra = 3;
            else                                   return false;

            // The size test must come first, so that no byte past the end is read: a three-byte
            // form with two bytes left has 2 <= 2 and fails. The second byte is checked here
            // against its own range, the rest in the loop below.
            if (size - i <= extra || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;
            for (size_t k = 2; k <= extra; ++k)
                if (! isContinuation (bytes[i + k]))
                    return false;
            i += extra + 1;
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        // Goes from one '<' to the next, past those that open a declaration, a comment or a
        // doctype, to find where the elements begin. With no '<' at all it is -1, and the parser
        // is left to decide.
        int rootStart = text.indexOfChar ('<');
        while (rootStart >= 0 && (text[rootStart + 1] == '?' || text[rootStart + 1] == '!'))
            rootStart = text.indexOfChar (rootStart + 1, '<');

        // A "<?" anywhere after that point refuses the whole text, while the usual XML declaration
        // lies before it and is let through.
        if (rootStart >= 0 && text.indexOf (rootStart, "<?") >= 0)
            return nullptr;

        return juce::parseXML (text);
    }

    bool isStateDocument (const juce::XmlElement& document)
    {
        // The root's tag is matched without regard to case, unlike PARAM. Repeated attributes are
        // looked for through the whole tree.
        return document.getTagName().equalsIgnoreCase (stateType) && ! repeatsAnAttribute (document)
            && ! holdsAnUnreadableValue (document);
    }

    void writeChunk (const juce::XmlElement& document, juce::MemoryBlock& destination)
    {
        {
            // The inner scope matters: the stream trims the block to the bytes written only when
            // it is destroyed, and the length below is taken from the block's size.
            juce::MemoryOutputStream out (destination, false);
            out.writeInt ((int) chunkMagic);
            // Holds the place of the text's length, which is filled in once it is known.
            out.writeInt (0);
            document.writeTo (out, juce::XmlElement::TextFormat().singleLine());
            out.writeByte (0);
        }

        // Leaves out the header and the closing zero, so a block of 109 bytes declares 100.
        const auto textLength = (juce::uint32) destination.getSize() - (juce::uint32) chunkHeaderBytes - 1;
        auto* bytes = static_cast<juce::uint8*> (destination.getData());
        // Low byte first on any machine, as chunkText() reads it: 300 is stored as 44, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (textLength >> (8 * i));
    }

    std::optional<juce::String> chunkText (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= chunkHeaderBytes)
            return std::nullopt;

        const auto* bytes = static_cast<const char*> (data);
        // A length too large for an int turns negative here and is refused below together with
        // zero.
        const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic || declaredLength <= 0)
            return std::nullopt;

        const auto* text = bytes + chunkHeaderBytes;
        // The smaller of the declared length and the bytes at hand bounds the search, and a zero
        // within it ends the text sooner. A chunk that was cut short still gives the text it has,
        // for the parser to judge.
        const int available = juce::jmin (sizeInBytes - chunkHeaderBytes, declaredLength);
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) available));
        const int length = zero != nullptr ? (int) (zero - text) : available;

        if (! isWellFormedUtf8 (text, (size_t) length))
            return std::nullopt;
        return juce::String::fromUTF8 (text, length);
    }

    juce::String encodedChunk (const juce::MemoryBlock& chunk)
    {
        // JUCE writes the byte count in decimal, a point, then six bits a character, the form that
        // chunkFromEncoded() reads back.
        return chunk.toBase64Encoding();
    }

    std::optional<juce::MemoryBlock> chunkFromEncoded (const char* text, size_t size)
    {
        if (text == nullptr)
            return std::nullopt;
        const auto* end = static_cast<const char*> (std::memchr (text, 0, size));
        const size_t length = end != nullptr ? (size_t) (end - text) : size;
        // The first point ends the count. The point is also a character of the alphabet, so later
        // ones belong to the data.
        const auto* dot = static_cast<const char*> (std::memchr (text, '.', length));
        if (dot == nullptr || dot == text)
            return std::nullopt;

        size_t count = 0;
        for (const auto* digit = text; digit < dot; ++digit)
        {
            if (*digit < '0' || *digit > '9')
                return std::nullopt;
            count = count * 10 + (size_t) (*digit - '0');
            // Tested after each digit, which bounds count before the next multiplication and caps
            // the block allocated below.
            if (count > largestFileBytes)
                return std::nullopt;
        }

        const auto* characters = dot + 1;
        const auto numCharacters = (size_t) (text + length - characters);
        // Three bytes are 24 bits and need four characters: 4 * 6 is enough, 3 * 6 is not. Passing
        // this test also means the loop below fills the whole block, whose memory starts
        // uninitialised.
        if (numCharacters * 6 < count * 8)
            return std::nullopt;

        juce::MemoryBlock chunk (count);
        auto* bytes = static_cast<uint8_t*> (chunk.getData());
        uint32_t bits = 0;
        int numBits = 0;
        size_t written = 0;
        for (size_t i = 0; i < numCharacters; ++i)
        {
            const auto six = sixBitsOf (characters[i]);
            if (! six)
                return std::nullopt;
            // Characters beyond the last byte are still checked against the alphabet, but add
            // nothing.
            if (written == count)
                continue;
            // Each character's bits go in above those still waiting, and the lowest eight leave as
            // a byte once they are there. For "AA", 1 and then 1 << 6 make 65 in twelve bits: the
            // byte 65 is written and four zero bits wait.
            bits |= *six << numBits;
            numBits += 6;
            if (numBits >= 8)
            {
                bytes[written++] = (uint8_t) bits;
                bits >>= 8;
                numBits -= 8;
            }
        }
        return chunk;
    }

    std::optional<ParameterValues> valuesIn (const juce::XmlElement& document, const ParameterValues& current)
    {
        if (! isStateDocument (document))
            return std::nullopt;

        // A parameter the document does not name takes its default, not its current value. The
        // current value is used only where legalValue() has none to give for the stored number.
        auto values = defaultParameterValues();
        bool namesAny = false;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            const auto* param = lastParamNaming (document, spec.id);
            if (param == nullptr)
                continue;
            namesAny = true;
            // A child without a value also means the default, yet it still counts as naming a
            // parameter.
            const double stored = param->hasAttribute (valueAttribute)
                                    ? param->getStringAttribute (valueAttribute).getDoubleValue()
                                    : (double) spec.defaultValue;
            values[i] = legalValue (spec, stored).value_or (current[i]);
        }
        // Without this, a document that names no parameter would pass for a sound made of
        // defaults.
        if (! namesAny)
            return std::nullopt;
        return values;
    }

    juce::XmlElement foreignChildrenOf (const juce::XmlElement& document)
    {
        // These are deep copies, so the result does not depend on the document's lifetime. Only
        // children are carried over, not the root's own attributes.
        juce::XmlElement foreign (stateType);
        for (auto* child : document.getChildIterator())
            if (! child->isTextElement() && ! namesAParameter (*child) && ! holdsControllers (*child)
                && ! holdsComparison (*child))
                foreign.addChildElement (copyWithoutText (*child));
        return foreign;
    }

    std::optional<juce::String> controllersIn (const juce::XmlElement& document)
    {
        if (! isStateDocument (document))
            return std::nullopt;

        const juce::XmlElement* last = nullptr;
        for (auto* child : document.getChildIterator())
            if (holdsControllers (*child))
                last = child;
        if (last == nullptr)
            return std::nullopt;
        // An element without the attribute gives an empty string, which a caller can tell from the
        // empty optional of a document with no such element.
        return last->getStringAttribute (mapAttribute);
    }

    void setControllers (juce::XmlElement& document, const juce::String& controllers)
    {
        // Clears out earlier elements, repeated ones included, so exactly one is left to read
        // back.
        removeChildrenWhere (document, holdsControllers);
        document.createNewChildElement (controllersTag)->setAttribute (mapAttribute, controllers);
    }

    std::optional<Comparison> comparisonIn (const juce::XmlElement& document)
    {
        if (! isStateDocument (document))
            return std::nullopt;

        const juce::XmlElement* last = nullptr;
        for (auto* child : document.getChildIterator())
            if (holdsComparison (*child))
                last = child;
        // The other sound is a state document of its own inside the element. If it is absent, or
        // valuesIn() refuses it, there is no comparison at all, whatever slot was shown.
        const auto* other = last != nullptr ? last->getChildByName (stateType) : nullptr;
        const auto sound = other != nullptr ? valuesIn (*other, defaultParameterValues()) : std::nullopt;
        if (! sound)
            return std::nullopt;
        // Anything but exactly "B" counts as A, a missing attribute included.
        return Comparison { last->getStringAttribute (shownAttribute) == "B", *sound };
    }

    void setComparison (juce::XmlElement& document, const Comparison& comparison)
    {
        removeChildrenWhere (document, holdsComparison);
        auto* element = document.createNewChildElement (comparisonTag);
        element->setAttribute (shownAttribute, comparison.showingB ? "B" : "A");
        // addChildElement() takes ownership, hence the release().
        element->addChildElement (documentWith (comparison.otherSound).release());
    }

    std::unique_ptr<juce::XmlElement> documentWith (const ParameterValues& values, const juce::XmlElement& foreignChildren)
    {
        auto document = documentWith (values);
        // Each child is copied because the document will delete its own children, and
        // foreignChildren still owns these. They follow after the parameters.
        for (auto* child : foreignChildren.getChildIterator())
            document->addChildElement (new juce::XmlElement (*child));
        return document;
    }

    std::unique_ptr<juce::XmlElement> documentWith (const ParameterValues& values)
    {
        // Indices are sorted rather than the specs, so each id stays paired with its value.
        // Ordering by id makes the parameters' order in the document independent of their order in
        // the table.
        std::array<size_t, parameterSpecs.size()> idOrder {};
        for (size_t i = 0; i < idOrder.size(); ++i)
            idOrder[i] = i;
        std::sort (idOrder.begin(), idOrder.end(),
                   [] (size_t a, size_t b) { return std::strcmp (parameterSpecs[a].id, parameterSpecs[b].id) < 0; });

        auto document = std::make_unique<juce::XmlElement> (stateType);
        for (const auto i : idOrder)
        {
            auto* param = document->createNewChildElement (paramTag);
            param->setAttribute (idAttribute, parameterSpecs[i].id);
            param->setAttribute (valueAttribute, juce::var ((double) values[i]).toString());
        }
        return document;
    }
}
