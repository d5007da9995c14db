/*
 * Saves and restores the synthesiser's sound as a binary chunk, and checks what comes back, what
 * is refused and what is kept unread. A test builds a chunk by hand from XML text or takes one
 * from a processor, feeds it to a processor through restoreState or setStateInformation, then
 * compares parameter values or parses what that processor saves next. The helpers at the top agree
 * on one chunk layout and one order of parameter ids, and later tests index into that order.
 * StateText and StateControllers tests call StateDocument directly for the byte, text and XML
 * rules beneath the processor.
 */
#include "Processor/PluginProcessor.h"
#include "State/StateChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string_view>

namespace
{
    // The order matters: valuesOf returns its values in this order, failure messages look names up
    // by the same index, and one test writes to positions 0 (masterTune) and 3 (resonance)
    // directly.
    const char* const ids[] { "masterTune", "pulseWidth", "filterCutoff", "resonance", "lfoRate",
                              "glitchAmount", "release", "waveSelect", "chaosMode", "noteMemory", "legato",
                              "glide", "glideTime", "glideMode", "bendRange", "pressureTarget", "pressureAmount", "mpe",
                              "lfoSync", "lfoNote" };

    // Any bytes as a chunk's text, well-formed UTF-8 or not.
    juce::MemoryBlock chunkForBytes (std::string_view text, std::optional<juce::int32> lengthField = {})
    {
        // The layout is four magic bytes, a 32-bit little-endian length, the text and a closing
        // zero, so a chunk is nine bytes longer than its text. A given lengthField changes just
        // the number in the header, not the bytes that follow, which lets a test make the two
        // disagree.
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt (lengthField.value_or ((juce::int32) text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock chunkFor (const juce::String& text, std::optional<juce::int32> lengthField = {})
    {
        // The temporary std::string lives until the whole return expression is done, and by then
        // the bytes have been copied into the stream, so the string_view into it does not dangle.
        return chunkForBytes (text.toStdString(), lengthField);
    }

    // Goes through getStateInformation, the call a host makes to save a session.
    juce::MemoryBlock stateOf (CrumbotronAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }

    // Reads the plain values, not the normalised 0 to 1 ones, in the order of ids. Two results can
    // therefore be compared place by place.
    std::vector<float> valuesOf (CrumbotronAudioProcessor& processor)
    {
        std::vector<float> values;
        for (const char* id : ids)
            values.push_back (processor.parameters.getRawParameterValue (id)->load());
        return values;
    }

    // The size check comes first because the loop indexes both vectors and ids. A failed ASSERT
    // leaves this helper, not the test that called it.
    void expectValuesNear (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << ids[i];
    }

    // Takes a value in the parameter's own range, such as 12 for bendRange. setValueNotifyingHost
    // expects 0 to 1, so it is converted first, and JUCE snaps it to a legal value on the way.
    void set (CrumbotronAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Non-default values everywhere, so an accidental reset shows.
    void setDistinctValues (CrumbotronAudioProcessor& processor)
    {
        // These differ from the values in newInstanceDocument, which is why glideMode goes to 0:
        // its default is 1. A parameter added to ids needs a line here too, or a reset of it would
        // pass unseen.
        set (processor, "masterTune", -0.387f);
        set (processor, "pulseWidth", 0.123f);
        set (processor, "filterCutoff", 0.827f);
        set (processor, "resonance", 0.563f);
        set (processor, "lfoRate", 0.087f);
        set (processor, "glitchAmount", 0.591f);
        set (processor, "release", 0.004f);
        set (processor, "waveSelect", 1.0f);
        set (processor, "chaosMode", 1.0f);
        set (processor, "noteMemory", 2.0f);
        set (processor, "legato", 1.0f);
        set (processor, "glide", 1.0f);
        set (processor, "glideTime", 0.213f);
        set (processor, "glideMode", 0.0f);
        set (processor, "bendRange", 12.0f);
        set (processor, "pressureTarget", 3.0f);
        set (processor, "pressureAmount", 0.777f);
        set (processor, "mpe", 1.0f);
        set (processor, "lfoSync", 1.0f);
        set (processor, "lfoNote", 12.0f);
    }

    // The parameters stand in alphabetical order of id, and the long decimals are floats printed
    // at double precision: 0.8f comes out as 0.800000011920929. The single space after the XML
    // declaration is part of the expected bytes as well.
    const juce::String newInstanceDocument =
        R"(<?xml version="1.0" encoding="UTF-8"?> <GrittleState>)"
        R"(<PARAM id="bendRange" value="2.0"/>)"
        R"(<PARAM id="chaosMode" value="0.0"/><PARAM id="filterCutoff" value="0.800000011920929"/>)"
        R"(<PARAM id="glide" value="0.0"/><PARAM id="glideMode" value="1.0"/><PARAM id="glideTime" value="0.3700000047683716"/>)"
        R"(<PARAM id="glitchAmount" value="0.0"/><PARAM id="legato" value="0.0"/><PARAM id="lfoNote" value="8.0"/>)"
        R"(<PARAM id="lfoRate" value="0.1000000014901161"/><PARAM id="lfoSync" value="0.0"/>)"
        R"(<PARAM id="masterTune" value="0.0"/><PARAM id="mpe" value="0.0"/><PARAM id="noteMemory" value="0.0"/>)"
        R"(<PARAM id="pressureAmount" value="0.5"/><PARAM id="pressureTarget" value="0.0"/><PARAM id="pulseWidth" value="0.5"/>)"
        R"(<PARAM id="release" value="0.5"/><PARAM id="resonance" value="0.0"/>)"
        R"(<PARAM id="waveSelect" value="0.0"/></GrittleState>)";
}

// Pins both the defaults and the way they are written. Changing a default, the order of
// parameters, the number format or the header makes this fail.
TEST (HostState, NewInstanceSavesTheDefaultDocumentByteForByte)
{
    CrumbotronAudioProcessor processor;
    const auto chunk = stateOf (processor);
    const auto expected = chunkFor (newInstanceDocument);
    // Nine is the four magic bytes, the length field's four and the closing zero. The messages
    // skip the eight header bytes and leave out that zero, so a failure prints the XML itself.
    ASSERT_EQ (chunk.getSize(), newInstanceDocument.getNumBytesAsUTF8() + 9) << juce::String::fromUTF8 ((const char*) chunk.getData() + 8, (int) chunk.getSize() - 9);
    EXPECT_EQ (chunk, expected) << juce::String::fromUTF8 ((const char*) chunk.getData() + 8, (int) chunk.getSize() - 9);
}

// The second processor starts at the defaults and the source holds other values, so a match can
// come just from the chunk.
TEST (HostState, RoundTripRestoresEveryValueBitForBit)
{
    CrumbotronAudioProcessor source;
    setDistinctValues (source);
    const auto chunk = stateOf (source);

    CrumbotronAudioProcessor restored;
    ASSERT_TRUE (restored.restoreState (chunk.getData(), (int) chunk.getSize()));
    const auto want = valuesOf (source), got = valuesOf (restored);
    // Compares bytes because == is looser for floats: it takes 0.0 and -0.0 as equal, though their
    // bits differ.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ (std::memcmp (&want[i], &got[i], sizeof (float)), 0) << ids[i] << ": " << want[i] << " vs " << got[i];
}

// A refusal must be all or nothing: restoreState returns false and leaves the values and the saved
// state as they were.
TEST (HostState, RejectedChunksChangeNothing)
{
    const auto good = chunkFor (newInstanceDocument);
    auto wrongMagic = good;
    // Index 3 is the '!' that ends the magic, so a reader that checked just the first three bytes
    // would let this chunk through.
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    struct Row { const char* name; juce::MemoryBlock chunk; };
    juce::MemoryOutputStream cutShort;
    cutShort.write ("VC2!", 4);
    cutShort.writeInt (40);
    cutShort << R"(<GrittleState><PARAM id="resonance" value=")";
    cutShort.writeByte ((char) 0xcf);

    // Rows break the header, the encoding, the XML or the content. In the overlong row the bytes
    // c1 81 carry the bits 00001 000001, which is 0x41 or 'A', so a lenient decoder would read a
    // good PARAM tag and accept the chunk. PArAM names no parameter, since the case of that tag
    // counts. The overlong exponents are refused even in an element that is not a parameter.
    const Row rows[] {
        { "fourth magic byte", wrongMagic },
        { "text ending inside a UTF-8 sequence", cutShort.getMemoryBlock() },
        { "a processing instruction inside the root", chunkFor ("<GrittleState><?x?>text</GrittleState>") },
        { "length 0", chunkFor (newInstanceDocument, 0) },
        { "negative length", chunkFor (newInstanceDocument, -5) },
        { "malformed XML", chunkFor ("<GrittleState><PARAM id=\"resonance\" value=\"0.5\"") },
        { "another root tag", chunkFor (R"(<Other><PARAM id="resonance" value="0.5"/></Other>)") },
        { "an attribute given twice", chunkFor (R"(<GrittleState><PARAM id="pulseWidth" value="0.4" value="0.0"/></GrittleState>)") },
        { "an overlong form of 'A' in a tag name",
          chunkForBytes ("<GrittleState><P\xc1\x81RAM id=\"resonance\" value=\"0.5\"/></GrittleState>") },
        { "a surrogate in a value", chunkForBytes ("<GrittleState><NOTE text=\"\xed\xa0\x80\"/></GrittleState>") },
        { "a code point past U+10FFFF", chunkForBytes ("<GrittleState><NOTE text=\"\xf4\x90\x80\x80\"/></GrittleState>") },
        { "an exponent too long to read", chunkFor (R"(<GrittleState><PARAM id="resonance" value="0.3e-000530000150203705"/></GrittleState>)") },
        { "no element at all", chunkFor ("<GrittleState/>") },
        { "naming none of the parameters",
          chunkFor (R"(<GrittleState><PARAM id="futureKnob" value="0.3"/><NOTE/><PArAM id="resonance" value="0.5"/></GrittleState>)") },
        { "an exponent too long to read in another element",
          chunkFor (R"(<GrittleState><PArAM id="resonance" value="0.3e530000150203705"/></GrittleState>)") },
        { "only a header", juce::MemoryBlock (good.getData(), 8) },
        { "empty", juce::MemoryBlock() },
    };

    for (const auto& row : rows)
    {
        // A new processor for each row keeps one row's wrongly accepted chunk from colouring the
        // next.
        CrumbotronAudioProcessor processor;
        setDistinctValues (processor);
        const auto before = valuesOf (processor);
        // The saved chunk is compared as well as the values, because it also holds unknown
        // elements. A refused document that left one of those behind would not show in valuesOf.
        const auto stateBefore = stateOf (processor);
        EXPECT_FALSE (processor.restoreState (row.chunk.getData(), (int) row.chunk.getSize())) << row.name;
        EXPECT_EQ (valuesOf (processor), before) << row.name;
        EXPECT_EQ (stateOf (processor), stateBefore) << row.name;
    }
}

// The rows sit on both sides of each limit. For example e0 9f bf carries the bits 0000 011111
// 111111, which is U+07FF; that fits in the two bytes df bf, so the three-byte form is refused,
// while e0 a0 80, one higher at U+0800, is the first that needs three.
TEST (StateText, Utf8IsTakenOnlyInItsShortestFormAndWithinUnicode)
{
    // A string_view made from a literal ends at the first zero byte, so no row may contain one. In
    // the row that ends in 'z', that letter is no hex digit and therefore closes the escape before
    // it.
    struct Row { std::string_view bytes; bool wellFormed; };
    const Row rows[] {
        { "plain ASCII", true },
        { "\xc2\x80", true },               // U+0080, the first two-byte character
        { "\xdf\xbf", true },               // U+07FF
        { "\xe0\xa0\x80", true },           // U+0800
        { "\xed\x9f\xbf", true },           // U+D7FF, just below the surrogates
        { "\xee\x80\x80", true },           // U+E000, just above them
        { "\xef\xbf\xbf", true },           // U+FFFF
        { "\xf0\x90\x80\x80", true },       // U+10000
        { "\xf4\x8f\xbf\xbf", true },       // U+10FFFF, the last code point
        { "\xc0\x80", false },              // overlong zero
        { "\xc1\xad", false },              // overlong 'm'
        { "\xe0\x9f\xbf", false },          // overlong U+07FF
        { "\xf0\x8f\xbf\xbf", false },      // overlong U+FFFF
        { "\xed\xa0\x80", false },          // U+D800, a surrogate
        { "\xed\xbf\xbf", false },          // U+DFFF
        { "\xf4\x90\x80\x80", false },      // U+110000
        { "\xf5\x80\x80\x80", false },
        { "\xff", false },
        { "\x80", false },                  // a continuation byte alone
        { "\xe2\x82", false },              // cut short at the end
        { "\xe2\x82z", false },             // cut short before ASCII
        { "\xf0\x90\x80", false },
    };

    // The bytes are shown in hex because a malformed row could not be printed as text.
    for (const auto& row : rows)
        EXPECT_EQ (StateDocument::isWellFormedUtf8 (row.bytes.data(), row.bytes.size()), row.wellFormed)
            << juce::String::toHexString (row.bytes.data(), (int) row.bytes.size());
}

// A chunk kept as text by JUCE's LV2 wrapper reads back as JUCE's own
// decoder reads it, every bit of every byte value, at every length (so
// whichever bits the last character carries).
TEST (StateText, JucesTextOfAChunkReadsBackAsJucesDecoderReadsIt)
{
    // The fixed seed gives the same bytes on each run, so a failing size can be looked into again.
    juce::Random random (7);
    // A character carries six bits, so the bits left for the last one follow from the size: one
    // byte is 8 bits and leaves 2, two bytes are 16 and leave 4, three bytes are 24 and come out
    // even. Sizes 1 to 64 go through all three cases many times.
    for (size_t size = 1; size <= 64; ++size)
    {
        juce::MemoryBlock chunk (size);
        for (size_t i = 0; i < size; ++i)
            chunk[i] = (char) random.nextInt (256);
        // The encoder must give JUCE's text exactly, since the wrapper's text is what the decoder
        // below has to read.
        const auto text = StateDocument::encodedChunk (chunk);
        EXPECT_EQ (text, chunk.toBase64Encoding()) << size;

        juce::MemoryBlock readByJuce;
        ASSERT_TRUE (readByJuce.fromBase64Encoding (text)) << size;
        // The size passed counts the closing zero, hence the + 1.
        const auto read = StateDocument::chunkFromEncoded (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8() + 1);
        ASSERT_TRUE (read.has_value()) << text;
        // Checked against both JUCE's reading and the original bytes: the first shows the two
        // decoders agree, the second that neither lost anything.
        EXPECT_EQ (*read, readByJuce) << text;
        EXPECT_EQ (*read, chunk) << text;
    }
}

// The header claims 100000 bytes while far fewer follow. The length is held to the data at hand
// instead of being refused, unlike a length of zero or below.
TEST (HostState, LengthBeyondTheDataUsesTheBytesPresent)
{
    CrumbotronAudioProcessor processor;
    const auto chunk = chunkFor (R"(<?xml version="1.0" encoding="UTF-8"?> <GrittleState><PARAM id="resonance" value="0.25"/></GrittleState>)", 100000);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("resonance")->load(), 0.25f);
}

// A NaN is no value at all: the parameter keeps the one it had.
TEST (HostState, ValuesAreLimitedAndSnappedToTheirRanges)
{
    CrumbotronAudioProcessor processor;
    // Moves release off its default of 0.5, so the last check can tell a value that was kept (0.3)
    // from one that was reset.
    set (processor, "release", 0.3f);
    const auto chunk = chunkFor (R"(<GrittleState><PARAM id="resonance" value="7"/><PARAM id="pulseWidth" value="-2"/>)"
                                 R"(<PARAM id="masterTune" value="0.12345"/><PARAM id="release" value="nan"/></GrittleState>)");
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // 7 is held to the maximum of 1, -2 to pulseWidth's minimum of 0.05, and 0.12345 is snapped to
    // 0.123. The limits are compared exactly, the snapped value with a small tolerance for
    // rounding.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("resonance")->load(), 1.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("pulseWidth")->load(), 0.05f);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("masterTune")->load(), 0.123f, 1.0e-6f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("release")->load(), 0.3f);
}

// A document holds a whole sound: one written before a parameter existed
// restores it at its default, not at what the previous sound left it. The
// save that follows carries every value, so the next restore gives the same.
TEST (HostState, ADocumentMissingSomeParametersLoadsThemAtTheirDefaults)
{
    CrumbotronAudioProcessor processor;
    setDistinctValues (processor);
    CrumbotronAudioProcessor fresh;
    // An untouched processor supplies the defaults, so this test needs no change when one of them
    // does. Positions 0 and 3 are masterTune and resonance in ids, the two the document names.
    auto expected = valuesOf (fresh);
    expected[0] = 0.5f;
    expected[3] = 0.25f;

    const auto partial = chunkFor (R"(<GrittleState><PARAM id="masterTune" value="0.5"/><PARAM id="resonance" value="0.25"/></GrittleState>)");
    processor.setStateInformation (partial.getData(), (int) partial.getSize());
    expectValuesNear (valuesOf (processor), expected);

    const auto saved = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // The count leaves no room for extra or doubled elements, and the loop then finds each id by
    // name.
    EXPECT_EQ (xml->getNumChildElements(), (int) parameterSpecs.size());
    for (const char* id : ids)
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_TRUE (param->hasAttribute ("value")) << id;
    }

    // Fresh is moved off its defaults first. Otherwise a restore that did nothing would still
    // match in all but the two named values.
    setDistinctValues (fresh);
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    expectValuesNear (valuesOf (fresh), expected);
}

// A later version's document names a parameter this one lacks, first among
// them: every one this version knows loads all the same (the unknown one is
// kept, see UnknownChildrenSurviveARoundTrip).
TEST (HostState, ADocumentWithAnUnknownParameterLoadsTheKnownOnes)
{
    CrumbotronAudioProcessor source;
    setDistinctValues (source);
    const auto state = stateOf (source);
    auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (document, nullptr);
    // Made with a plain new because insertChildElement takes ownership: the document deletes it.
    // Index 0 puts it ahead of the known parameters, so a reader that stopped at the first unknown
    // id would load none of them.
    auto* later = new juce::XmlElement ("PARAM");
    later->setAttribute ("id", "laterKnob");
    later->setAttribute ("value", 0.7);
    document->insertChildElement (later, 0);
    const auto chunk = chunkFor (document->toString (juce::XmlElement::TextFormat().singleLine()));

    CrumbotronAudioProcessor processor;
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Compared exactly, since the values went through the same text as in a plain round trip.
    EXPECT_EQ (valuesOf (processor), valuesOf (source));
}

TEST (HostState, UnknownChildrenSurviveARoundTrip)
{
    CrumbotronAudioProcessor processor;
    // Built from raw bytes because juce::String's constructor from a plain char pointer is meant
    // for ASCII. The note's text has characters of two, three and four UTF-8 bytes.
    const auto chunk = chunkForBytes (R"(<GrittleState><PARAM id="futureKnob" value="0.3"/><NOTE text="héllo ✓ 𝄞"/>)"
                                      R"(<PARAM id="resonance" value="0.25"/></GrittleState>)");
    ASSERT_TRUE (processor.restoreState (chunk.getData(), (int) chunk.getSize()));

    // Text beyond ASCII is written back whole, save after save.
    const auto saved = stateOf (processor);
    // Restoring a processor's own save and saving again must give the same bytes. Unknown elements
    // that were added to those already held, instead of replacing them, would pile up here.
    ASSERT_TRUE (processor.restoreState (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (stateOf (processor), saved);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    auto* future = xml->getChildByAttribute ("id", "futureKnob");
    ASSERT_NE (future, nullptr);
    // The value comes back as the text that was read. Had it gone through a float it would be
    // written with more digits, as 0.3f is not exactly 0.3.
    EXPECT_EQ (future->getStringAttribute ("value"), "0.3");
    const auto* note = xml->getChildByName ("NOTE");
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getStringAttribute ("text"), juce::String (juce::CharPointer_UTF8 ("héllo ✓ 𝄞")));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("resonance")->load(), 0.25f);
}

// Text between elements is not a state's: it is dropped, and the elements
// around it are kept. JUCE writes an element that follows text, in a one-line
// document, by taking the length of a null line ending.
TEST (HostState, TextBetweenUnknownElementsIsDroppedAndTheElementsKept)
{
    CrumbotronAudioProcessor processor;
    // Long enough that JUCE's XML writer may want to break the line between attributes, which is
    // another place where it uses the line ending.
    const juce::String longValue = juce::String::repeatedString ("x", 80);
    const auto chunk = chunkFor ("<GrittleState><PARAM id=\"glitchAmount\" value=\"0.5\"/>loose text<NOTE a=\"" + longValue
                                 + "\" b=\"" + longValue + "\"/><BOX>words<INNER c=\"" + longValue + "\"/></BOX></GrittleState>");
    ASSERT_TRUE (processor.restoreState (chunk.getData(), (int) chunk.getSize()));

    const auto saved = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("NOTE")->getStringAttribute ("b"), longValue);
    ASSERT_NE (xml->getChildByName ("BOX"), nullptr);
    EXPECT_EQ (xml->getChildByName ("BOX")->getChildByName ("INNER")->getStringAttribute ("c"), longValue);
    // getAllSubText gathers text at all depths, so these two checks cover text directly under the
    // root and text inside BOX, which has to be dropped while its INNER stays.
    EXPECT_FALSE (xml->getAllSubText().contains ("text")) << "loose text is not kept";
    EXPECT_FALSE (xml->getAllSubText().contains ("words"));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("glitchAmount")->load(), 0.5f);
}

// A chunk with the tag in lower case is taken, but what is saved afterwards,
// as a chunk or as a preset, carries the instrument's own tag, and the
// instrument still takes its own chunks.
TEST (HostState, LowerCaseRootTagIsReadAndWrittenBackInItsOwnCase)
{
    CrumbotronAudioProcessor processor;
    const auto chunk = chunkFor (R"(<grittlestate><PARAM id="glitchAmount" value="0.75"/></grittlestate>)");
    ASSERT_TRUE (processor.restoreState (chunk.getData(), (int) chunk.getSize()));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("glitchAmount")->load(), 0.75f);

    const auto saved = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "GrittleState");

    // The preset is written to this processor's own preset folder, so the file is deleted as soon
    // as it is parsed, before the checks that could leave the test early.
    ASSERT_TRUE (processor.savePreset ("lower case test"));
    const auto file = processor.presetManager->getFolder().getChildFile ("lower case test.xml");
    const auto preset = juce::XmlDocument::parse (file);
    file.deleteFile();
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getTagName(), "GrittleState");

    // Now a chunk with the usual tag goes to the processor that took the lower-case one. Had it
    // adopted that spelling as its own, it could refuse this one.
    CrumbotronAudioProcessor other;
    set (other, "release", 0.9f);
    const auto next = stateOf (other);
    EXPECT_TRUE (processor.restoreState (next.getData(), (int) next.getSize()));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("release")->load(), 0.9f);
}

// The last PARAM naming a parameter is the one that counts; other elements
// carrying the same id are not parameters and come back as they were read;
// a save writes each parameter once and restores to the same values.
TEST (HostState, RepeatedOrForeignChildrenNamingAParameter)
{
    // Resonance is the value expected after the restore. In the last row the PARAMs give 0.1, 0.2
    // and 0.3, and 0.3 wins; the NOTE's 0.9 counts for nothing wherever it stands.
    struct Row { const char* name; const char* children; float resonance; };
    const Row rows[] {
        { "named twice", R"(<PARAM id="resonance" value="0.25"/><PARAM id="resonance" value="0.75"/>)", 0.75f },
        { "foreign element first", R"(<NOTE id="resonance" value="0.9"/><PARAM id="resonance" value="0.25"/>)", 0.25f },
        { "foreign element last", R"(<PARAM id="resonance" value="0.25"/><NOTE id="resonance" value="0.9"/>)", 0.25f },
        { "foreign element without a value", R"(<PARAM id="resonance" value="0.25"/><NOTE id="resonance"/>)", 0.25f },
        { "three times around a foreign one",
          R"(<PARAM id="resonance" value="0.1"/><NOTE id="resonance" value="0.9"/><PARAM id="resonance" value="0.2"/>)"
          R"(<PARAM id="resonance" value="0.3"/>)", 0.3f },
    };

    for (const auto& row : rows)
    {
        CrumbotronAudioProcessor processor;
        const auto chunk = chunkFor (juce::String ("<GrittleState>") + row.children + "</GrittleState>");
        ASSERT_TRUE (processor.restoreState (chunk.getData(), (int) chunk.getSize())) << row.name;
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("resonance")->load(), row.resonance) << row.name;

        const auto saved = stateOf (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr) << row.name;
        // One element for each parameter, plus the NOTE where the row has one. Repeated PARAMs
        // must have been folded together, so "named twice" gives no more than the plain count.
        EXPECT_EQ (xml->getNumChildElements(), (int) parameterSpecs.size() + (juce::String (row.children).contains ("NOTE") ? 1 : 0)) << row.name;
        for (const char* id : ids)
        {
            // The total alone would not show one parameter missing and another written twice, so
            // each id is counted too.
            int params = 0;
            for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                params += child->getStringAttribute ("id") == id ? 1 : 0;
            EXPECT_EQ (params, 1) << row.name << ": " << id;
        }
        if (auto* note = xml->getChildByName ("NOTE"))
        {
            // The row's children have no common root, so they are wrapped in one to be parsed. The
            // false makes the order of attributes count in the comparison.
            const auto original = juce::parseXML (juce::String ("<a>") + row.children + "</a>");
            EXPECT_TRUE (note->isEquivalentTo (original->getChildByName ("NOTE"), false)) << row.name;
        }

        CrumbotronAudioProcessor again;
        ASSERT_TRUE (again.restoreState (saved.getData(), (int) saved.getSize())) << row.name;
        EXPECT_EQ (valuesOf (again), valuesOf (processor)) << row.name;
    }
}

// A host's automation may leave a switch anywhere between off and on (it
// reads as the nearer end). Whatever restores the sound sets every parameter,
// so a switch reads exactly off or on afterwards, as the restored sound says.
TEST (HostState, EveryRestoreLeavesTheSwitchesExactlyOffOrOn)
{
    // Holding the restore as a function lets chunks and factory programs run through the same
    // checks.
    struct Row
    {
        const char* what;
        float leftAt;          // where automation left both switches
        float expected;        // what the restored sound holds for both
        std::function<void (CrumbotronAudioProcessor&)> restore;
    };

    // Returns a function that the row calls later, when this outer call is long over, so value is
    // captured by copy.
    const auto restoreChunkWithSwitches = [] (float value) {
        return [value] (CrumbotronAudioProcessor& processor) {
            CrumbotronAudioProcessor source;
            set (source, "waveSelect", value);
            set (source, "chaosMode", value);
            const auto chunk = stateOf (source);
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        };
    };
    // Program 5 is one with both switches off. The test checks its name first, so a reordered
    // program list fails there and not with a puzzling switch value.
    const auto chooseKillerLead = [] (CrumbotronAudioProcessor& processor) {
        processor.setCurrentProgram (5);
    };

    // The switches are left on the side they are restored to, which is the hard case. At 0.18 a
    // switch already reads as off, so a restore that skipped parameters whose reading had not
    // changed would leave 0.18 in place of 0. The same goes for 0.82 and on.
    const Row rows[] {
        { "state chunk, both off, switches left near off", 0.18f, 0.0f, restoreChunkWithSwitches (0.0f) },
        { "state chunk, both on, switches left near on", 0.82f, 1.0f, restoreChunkWithSwitches (1.0f) },
        { "factory program with both off", 0.3f, 0.0f, chooseKillerLead },
    };

    for (const auto& row : rows)
    {
        CrumbotronAudioProcessor processor;
        ASSERT_EQ (processor.getProgramName (5), "Killer lead");
        // Writes the normalised value directly. The set helper would snap it to off or on, and the
        // in-between position would be lost.
        for (const char* id : { "waveSelect", "chaosMode" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (row.leftAt);

        row.restore (processor);

        for (const char* id : { "waveSelect", "chaosMode" })
        {
            // Both views are checked: the normalised value a host reads and the plain value behind
            // it. For a switch the two are the same number.
            EXPECT_EQ (processor.parameters.getParameter (id)->getValue(), row.expected) << row.what << ": " << id;
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), row.expected) << row.what << ": " << id;
        }
    }
}

// A session's state carries the MIDI controllers' map in one element of its
// own, which an older version keeps as an unknown element; a preset never
// holds one, and a document's copy of it is not kept as a foreign child, so
// a save writes it once.
TEST (StateControllers, TheMapHasOneElementOfItsOwnAndIsNoForeignChild)
{
    // The map is given twice, with a NOTE between, to show that the later one is read and that
    // both are left out of the foreign children.
    auto document = StateDocument::parse (R"(<GrittleState><PARAM id="resonance" value="0.5"/>)"
                                          R"(<MidiControllers map="1:resonance"/><NOTE/><MidiControllers map="20:filterCutoff"/></GrittleState>)");
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (StateDocument::controllersIn (*document), juce::String ("20:filterCutoff")) << "the last one counts";

    const auto foreign = StateDocument::foreignChildrenOf (*document);
    ASSERT_EQ (foreign.getNumChildElements(), 1);
    EXPECT_EQ (foreign.getChildElement (0)->getTagName(), "NOTE");

    // A document built from values and foreign children has no map until setControllers adds one.
    // The second call must replace the first's element, which the count and the final value
    // confirm.
    auto saved = StateDocument::documentWith (defaultParameterValues(), foreign);
    EXPECT_EQ (StateDocument::controllersIn (*saved), std::nullopt);
    StateDocument::setControllers (*saved, "74:filterCutoff");
    StateDocument::setControllers (*saved, "71:resonance");
    int elements = 0;
    for (auto* child : saved->getChildIterator())
        elements += child->getTagName() == StateDocument::controllersTag ? 1 : 0;
    EXPECT_EQ (elements, 1);
    EXPECT_EQ (StateDocument::controllersIn (*saved), juce::String ("71:resonance"));

    // The root tag decides: under another root the same element is not taken as a map.
    const auto notAState = StateDocument::parse (R"(<Other><MidiControllers map="20:filterCutoff"/></Other>)");
    EXPECT_EQ (StateDocument::controllersIn (*notAState), std::nullopt);
}

namespace
{
    // Skips the eight header bytes and drops the closing zero, so it expects a whole chunk of at
    // least nine bytes.
    juce::String documentTextOf (const juce::MemoryBlock& chunk)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
    }
}

TEST (StateControllers, OnlyAPlugInsSessionCarriesThemAndAPresetSavedFromItDoesNot)
{
    // Made with no wrapper type set, as a processor is when no plug-in wrapper creates it.
    CrumbotronAudioProcessor renderers;
    EXPECT_FALSE (documentTextOf (stateOf (renderers)).contains (StateDocument::controllersTag))
        << "the renderer's state stays as it was";

    // JUCE hands this type to processors as they are constructed, so it has to be set before
    // plugIn is made. It is put back straight after, or processors made later on this thread would
    // count as standalone plug-ins too and save a map.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    CrumbotronAudioProcessor plugIn;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_TRUE (documentTextOf (stateOf (plugIn)).contains (R"(<MidiControllers map=")"));

    juce::TemporaryFile folder;
    // The preset manager is swapped for one on a temporary folder, so saving does not touch the
    // user's presets. The processor owns the new manager and the old one is destroyed.
    plugIn.presetManager = std::make_unique<PresetManager> (folder.getFile());
    ASSERT_TRUE (plugIn.savePreset ("Kept"));
    const auto presetText = folder.getFile().getChildFile ("Kept.xml").loadFileAsString();
    EXPECT_TRUE (presetText.contains ("GrittleState")) << presetText;
    EXPECT_FALSE (presetText.contains (StateDocument::controllersTag)) << presetText;
    // TemporaryFile removes a file or an empty folder, but this one holds a preset, so it is
    // cleared with its contents here.
    folder.getFile().deleteRecursively();
}
