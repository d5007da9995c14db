#include "PluginProcessor.h"

#include "Editor/GrittleAudioProcessorEditor.h"
#include "ParameterTable.h"
#include "Parameters.h"
#include "Presets/FactoryPresets.h"
#include "StateDocument.h"

#include <cmath>
#include <optional>

namespace
{
    using StringFromValue = std::function<juce::String (float, int)>;
    using ValueFromString = std::function<float (const juce::String&)>;

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const ParameterSpec& spec,
                                                          juce::String (*toText) (float),
                                                          float (*fromText) (const juce::String&))
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, 1 }, spec.name,
            juce::NormalisableRange<float> (spec.minimum, spec.maximum, parameterStep), spec.defaultValue,
            juce::String(), juce::AudioProcessorParameter::genericParameter,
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
    size_t knob = 0;
    for (const auto& spec : parameterSpecs)
    {
        if (spec.isSwitch())
            (spec.switchField == &EngineParams::waveSelect ? waveSelectValue : chaosModeValue) = rawValue (parameters, spec.id);
        else
            floatSources[knob++] = { rawValue (parameters, spec.id), spec.floatField, spec.minimum, spec.maximum };
    }
    jassert (knob == floatSources.size());

    presetManager = std::make_unique<PresetManager> (parameters);
}

GrittleAudioProcessor::~GrittleAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout GrittleAudioProcessor::createParameterLayout()
{
    namespace Text = ParameterText;
    using Kind = ParameterSpec::Text;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    for (const auto& spec : parameterSpecs)
    {
        if (spec.isSwitch())
        {
            list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, 1 }, spec.name,
                                                                        spec.defaultValue > 0.5f));
            continue;
        }

        const auto toText = spec.text == Kind::semitones ? Text::semitones
                          : spec.text == Kind::cutoff    ? Text::cutoff
                          : spec.text == Kind::lfoRate   ? Text::lfoRate
                                                         : Text::percent;
        const auto fromText = spec.text == Kind::semitones ? Text::semitonesToValue
                            : spec.text == Kind::cutoff    ? Text::cutoffToValue
                            : spec.text == Kind::lfoRate   ? Text::lfoRateToValue
                                                           : Text::percentToValue;
        list.push_back (makeFloat (spec, toText, fromText));
    }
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

// Bypassed, the instrument is silent but still follows the player, so a note
// let go meanwhile does not come back when the host turns it on again.
void GrittleAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi);
    buffer.clear();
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
        StateDocument::writeChunk (*xml, destData);
}

void GrittleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool GrittleAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto text = StateDocument::chunkText (data, sizeInBytes);
    if (! text)
        return false;

    const auto xml = StateDocument::parse (*text);
    return xml != nullptr && StateDocument::apply (parameters, *xml);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GrittleAudioProcessor();
}
