#include "PluginProcessor.h"

#include "Editor/GrittleAudioProcessorEditor.h"
#include "Parameters.h"
#include "Presets/FactoryPresets.h"
#include "StateDocument.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
    using StringFromValue = std::function<juce::String (float, int)>;
    using ValueFromString = std::function<float (const juce::String&)>;

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float minimum, float maximum, float defaultValue,
                                                          juce::String (*toText) (float),
                                                          float (*fromText) (const juce::String&))
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (minimum, maximum, 0.001f),
            defaultValue, juce::String(), juce::AudioProcessorParameter::genericParameter,
            StringFromValue ([toText] (float v, int) { return toText (v); }),
            ValueFromString (fromText));
    }

    std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    }
}

GrittleAudioProcessor::GrittleAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (StateDocument::stateType), createParameterLayout())
{
    namespace ID = ParameterIDs;
    const auto source = [this] (const char* id, float EngineParams::*field) {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id));
        jassert (parameter != nullptr);
        return FloatSource { rawValue (parameters, id), field, parameter->range.start, parameter->range.end };
    };
    floatSources = { source (ID::masterTune, &EngineParams::masterTune),
                     source (ID::pulseWidth, &EngineParams::pulseWidth),
                     source (ID::filterCutoff, &EngineParams::filterCutoff),
                     source (ID::resonance, &EngineParams::resonance),
                     source (ID::lfoRate, &EngineParams::lfoRate),
                     source (ID::glitchAmount, &EngineParams::glitchAmount),
                     source (ID::release, &EngineParams::release) };
    waveSelectValue = rawValue (parameters, ID::waveSelect);
    chaosModeValue = rawValue (parameters, ID::chaosMode);

    presetManager = std::make_unique<PresetManager> (parameters);
}

GrittleAudioProcessor::~GrittleAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout GrittleAudioProcessor::createParameterLayout()
{
    namespace ID = ParameterIDs;
    namespace Text = ParameterText;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    list.push_back (makeFloat (ID::masterTune, "Master Tune", -1.0f, 1.0f, 0.0f, Text::semitones, Text::semitonesToValue));
    list.push_back (makeFloat (ID::pulseWidth, "Pulse Width", 0.05f, 0.95f, 0.5f, Text::percent, Text::percentToValue));
    list.push_back (makeFloat (ID::filterCutoff, "Filter Cutoff", 0.0f, 1.0f, 0.8f, Text::cutoff, Text::cutoffToValue));
    list.push_back (makeFloat (ID::resonance, "Resonance", 0.0f, 1.0f, 0.0f, Text::percent, Text::percentToValue));
    list.push_back (makeFloat (ID::lfoRate, "LFO Rate", 0.0f, 1.0f, 0.1f, Text::lfoRate, Text::lfoRateToValue));
    list.push_back (makeFloat (ID::glitchAmount, "Glitch Amount", 0.0f, 1.0f, 0.0f, Text::percent, Text::percentToValue));
    list.push_back (makeFloat (ID::release, "Release", 0.0f, 1.0f, 0.5f, Text::percent, Text::percentToValue));
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ID::waveSelect, 1 }, "Wave Select", false));
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ID::chaosMode, 1 }, "Chaos Mode", false));
    return { list.begin(), list.end() };
}

void GrittleAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock);
}

void GrittleAudioProcessor::releaseResources()
{
    engine.reset();
}

bool GrittleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void GrittleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The engine flushes denormals for whatever it renders of the block.
    takeParameterSnapshot();
    engine.renderBlock (buffer, midi);
}

// A host may send anything, NaN included: a value that is not finite keeps
// the previous block's value, and every value stays inside its range.
void GrittleAudioProcessor::takeParameterSnapshot()
{
    auto& snapshot = engine.params;
    for (const auto& source : floatSources)
    {
        const float raw = source.value->load (std::memory_order_relaxed);
        if (std::isfinite (raw))
            snapshot.*source.field = juce::jlimit (source.minimum, source.maximum, raw);
    }
    snapshot.waveSelect = waveSelectValue->load (std::memory_order_relaxed) > 0.5f;
    snapshot.chaosMode = chaosModeValue->load (std::memory_order_relaxed) > 0.5f;
}

int GrittleAudioProcessor::getNumPrograms()
{
    return (int) factoryPresets().size();
}

// Loaded from the copy compiled in, so a program sounds the same whatever
// the user has done to the preset files on disk.
void GrittleAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    const auto& preset = factoryPresets()[(size_t) index];
    const auto document = juce::parseXML (juce::String::fromUTF8 (preset.data, preset.size));
    if (document != nullptr && StateDocument::apply (parameters, *document))
        currentProgram = index;
}

const juce::String GrittleAudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return {};
    return factoryPresets()[(size_t) index].displayName;
}

juce::AudioProcessorEditor* GrittleAudioProcessor::createEditor()
{
    return new GrittleAudioProcessorEditor (*this);
}

void GrittleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = StateDocument::capture (parameters).createXml())
        copyXmlToBinary (*xml, destData);
}

void GrittleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

namespace
{
    // The chunk as JUCE writes it: a magic number, the text's length, the
    // text and a zero byte. It is read here rather than by JUCE, whose XML
    // reader runs past the end of text that is not valid UTF-8 (a sequence
    // cut short at the end is enough) and loops on some malformed documents.
    std::optional<juce::String> chunkText (const void* data, int sizeInBytes)
    {
        constexpr int headerBytes = 8;
        constexpr juce::uint32 magic = 0x21324356;
        if (data == nullptr || sizeInBytes <= headerBytes)
            return std::nullopt;

        const auto* bytes = static_cast<const char*> (data);
        const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (juce::ByteOrder::littleEndianInt (bytes) != magic || declaredLength <= 0)
            return std::nullopt;

        const auto* text = bytes + headerBytes;
        const int available = juce::jmin (sizeInBytes - headerBytes, declaredLength);
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) available));
        const int length = zero != nullptr ? (int) (zero - text) : available;

        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return std::nullopt;
        return juce::String::fromUTF8 (text, length);
    }
}

bool GrittleAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto text = chunkText (data, sizeInBytes);
    if (! text)
        return false;

    const auto xml = StateDocument::parse (*text);
    return xml != nullptr && StateDocument::apply (parameters, *xml);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GrittleAudioProcessor();
}
