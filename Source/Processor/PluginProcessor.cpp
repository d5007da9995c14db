#include "PluginProcessor.h"

#include "Controllers/UserControllerDefaults.h"
#include "Parameters/ParameterText.h"
#include "PluginEditor.h"
#include "Presets/FactoryPresets.h"
#include "Recordings/EmbeddedRecordings.h"
#include "State/StateChunk.h"

#include <cmath>
#include <optional>

namespace
{
    using StringFromValue = std::function<juce::String (float, int)>;
    using ValueFromString = std::function<float (const juce::String&)>;

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const ParameterSpec& spec)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, 1 }, spec.name,
            juce::NormalisableRange<float> (spec.minimum, spec.maximum, parameterStep), spec.defaultValue,
            juce::String(), juce::AudioProcessorParameter::genericParameter,
            StringFromValue ([&spec] (float v, int) { return ParameterText::of (spec, v); }),
            ValueFromString ([&spec] (const juce::String& text) { return ParameterText::valueOf (spec, text); }));
    }

    std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    }

    // A factory preset's values, read from the copy compiled in, so a program
    // sounds the same whatever the user has done to the preset files on disk.
    ParameterValues valuesOf (const FactoryPreset& preset)
    {
        const auto defaults = defaultParameterValues();
        const auto document = StateDocument::parse (juce::String::fromUTF8 (preset.data, preset.size));
        const auto values = document != nullptr ? StateDocument::valuesIn (*document, defaults) : std::nullopt;
        return values.value_or (defaults);
    }

    bool sameSound (const ParameterValues& a, const ParameterValues& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i] - b[i]) > 0.5f * parameterStep)
                return false;
        return true;
    }

    // Only a plug-in host lists programs; the app and the renderer have no one to tell.
    bool hostListsPrograms (juce::AudioProcessor::WrapperType wrapper)
    {
        return wrapper == juce::AudioProcessor::wrapperType_VST3 || wrapper == juce::AudioProcessor::wrapperType_AudioUnit;
    }

    constexpr int programCheckHz = 5;

    // The renderer makes its processor itself, with no wrapper; it renders
    // what its command line says, whatever a player taught an instrument.
    bool playerTeachesControllers (juce::AudioProcessor::WrapperType wrapper)
    {
        return wrapper != juce::AudioProcessor::wrapperType_Undefined;
    }
}

CrumbotronAudioProcessor::CrumbotronAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (StateDocument::stateType), createParameterLayout())
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        parameterValues[i] = rawValue (parameters, parameterSpecs[i].id);

    loadEmbeddedRecordings (engine);

    for (const auto& preset : factoryPresets())
        factoryProgramValues.push_back (valuesOf (preset));

    presetManager = std::make_unique<PresetManager>();

    if (playerTeachesControllers (wrapperType))
    {
        controllers.useMap (UserControllerDefaults::read (userSettings));
        HostControllerGestures::Parameters hostParameters {};
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            hostParameters[i] = parameters.getParameter (parameterSpecs[i].id);
        controllerGestures = std::make_unique<HostControllerGestures> (
            controllers, hostParameters, [this] { UserControllerDefaults::keep (userSettings, controllers.map()); });
    }

    // Host automation moves parameters on the audio thread, where the host
    // may not be told anything, so the program it shows is checked from here.
    if (hostListsPrograms (wrapperType))
        startTimerHz (programCheckHz);
}

CrumbotronAudioProcessor::~CrumbotronAudioProcessor()
{
    stopTimer();
    controllerGestures.reset();
}

juce::AudioProcessorValueTreeState::ParameterLayout CrumbotronAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    for (const auto& spec : parameterSpecs)
    {
        if (spec.isSwitch())
            list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, 1 }, spec.name,
                                                                        spec.defaultValue > 0.5f));
        else
            list.push_back (makeFloat (spec));
    }
    return { list.begin(), list.end() };
}

void CrumbotronAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock);
}

void CrumbotronAudioProcessor::releaseResources()
{
    engine.reset();
}

bool CrumbotronAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void CrumbotronAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The engine flushes denormals for whatever it renders of the block.
    if (answersControllers())
        respondToControllers (midi);
    takeParameterSnapshot();
    playEditorEvents();
    engine.renderBlock (buffer, midi);
}

// Bypassed, the instrument is silent but still follows the player, so a note
// let go meanwhile does not come back when the host turns it on again.
void CrumbotronAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi);
    buffer.clear();
}

// A host may send anything, NaN included: a value that is not finite keeps
// the previous block's value, and every value stays inside its range.
void CrumbotronAudioProcessor::takeParameterSnapshot()
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        const auto& spec = parameterSpecs[i];
        const float raw = parameterValues[i]->load (std::memory_order_relaxed);
        if (std::isfinite (raw))
            snapshotValues[i] = juce::jlimit (spec.minimum, spec.maximum, raw);
    }
    engine.params = EngineParams::from (snapshotValues);
}

// A controller's move changes the sound from this block on; the host hears
// of it from the message thread (HostControllerGestures). The parameter takes
// the value without telling any listener, so the parameter tree's copy, which
// the snapshot reads, is set beside it; the tree's own listeners hear of it
// when the host does, and find it already there.
void CrumbotronAudioProcessor::respondToControllers (const juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        const auto* bytes = metadata.data;
        if (metadata.numBytes != 3 || (bytes[0] & 0xf0) != 0xb0)
            continue;

        const auto current = currentValues();
        if (const auto move = controllers.respond (bytes[1], bytes[2], current))
        {
            auto* parameter = parameters.getParameter (parameterSpecs[move->parameter].id);
            parameter->setValue (parameter->convertTo0to1 (move->value));
            parameterValues[move->parameter]->store (move->value, std::memory_order_relaxed);
        }
    }
}

int CrumbotronAudioProcessor::controllerOf (size_t parameter) const
{
    return controllers.map().controllerOf (parameter);
}

void CrumbotronAudioProcessor::learnController (size_t parameter)
{
    controllers.armLearning (parameter);
}

std::optional<size_t> CrumbotronAudioProcessor::parameterLearningController() const
{
    return controllers.parameterLearning();
}

void CrumbotronAudioProcessor::forgetController (size_t parameter)
{
    UserControllerDefaults::keep (userSettings, controllers.forget (parameter));
}

void CrumbotronAudioProcessor::restoreDefaultController (size_t parameter)
{
    UserControllerDefaults::keep (userSettings, controllers.restoreDefault (parameter));
}

void CrumbotronAudioProcessor::tellHostOfControllerMoves()
{
    if (controllerGestures != nullptr)
        controllerGestures->timerCallback();
}

void CrumbotronAudioProcessor::playEditorEvents()
{
    editorEvents.playInto (engine);
}

void CrumbotronAudioProcessor::postMidi (const juce::MidiMessage& message)
{
    editorEvents.postMidi (message);
}

void CrumbotronAudioProcessor::postPadHit (int pad)
{
    editorEvents.postPad (pad);
}

int CrumbotronAudioProcessor::getNumPrograms()
{
    return (int) factoryProgramValues.size() + 1;
}

ParameterValues CrumbotronAudioProcessor::currentValues() const
{
    ParameterValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterValues[i]->load (std::memory_order_relaxed);
    return values;
}

int CrumbotronAudioProcessor::getCurrentProgram()
{
    const auto values = currentValues();
    for (size_t i = 0; i < factoryProgramValues.size(); ++i)
        if (sameSound (values, factoryProgramValues[i]))
            return (int) i;
    return (int) factoryProgramValues.size();
}

// Choosing "Custom" keeps the sound as it is.
void CrumbotronAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    if (juce::isPositiveAndBelow (index, (int) factoryProgramValues.size()))
        applySound (factoryProgramValues[(size_t) index], juce::XmlElement (StateDocument::stateType));

    // The host set its program to the index chosen; if the sound says
    // otherwise (a preset chosen as "Custom"), the next check corrects it.
    programShownToHost = -1;
}

const juce::String CrumbotronAudioProcessor::getProgramName (int index)
{
    if (juce::isPositiveAndBelow (index, (int) factoryProgramValues.size()))
        return factoryPresets()[(size_t) index].displayName;
    return index == (int) factoryProgramValues.size() ? customProgramName : juce::String();
}

void CrumbotronAudioProcessor::timerCallback()
{
    if (getCurrentProgram() != programShownToHost)
        tellHostTheProgram();
}

void CrumbotronAudioProcessor::tellHostTheProgram()
{
    programShownToHost = getCurrentProgram();
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

juce::AudioProcessorEditor* CrumbotronAudioProcessor::createEditor()
{
    return new CrumbotronAudioProcessorEditor (*this, instrument, presetManager.get());
}

std::unique_ptr<juce::XmlElement> CrumbotronAudioProcessor::currentDocument() const
{
    const juce::ScopedLock lock (foreignChildrenLock);
    return StateDocument::documentWith (currentValues(), foreignChildren);
}

bool CrumbotronAudioProcessor::applyDocument (const juce::XmlElement& document)
{
    const auto values = StateDocument::valuesIn (document, currentValues());
    if (! values)
        return false;
    applySound (*values, StateDocument::foreignChildrenOf (document));
    return true;
}

// A host may have left a parameter between two steps (a switch at 0.18
// reports 0) that the value restored would not seem to change: every
// parameter is set unless it holds exactly its value, so a switch reads
// exactly 0 or 1 afterwards.
void CrumbotronAudioProcessor::applySound (const ParameterValues& values, juce::XmlElement foreign)
{
    {
        const juce::ScopedLock lock (foreignChildrenLock);
        foreignChildren = std::move (foreign);
    }

    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        auto* parameter = parameters.getParameter (parameterSpecs[i].id);
        const auto normalised = parameter->convertTo0to1 (values[i]);
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}

// A session keeps its controllers; a preset (savePreset) does not.
void CrumbotronAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto document = currentDocument();
    if (answersControllers())
        StateDocument::setControllers (*document, controllers.map().toText());
    StateDocument::writeChunk (*document, destData);
}

void CrumbotronAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool CrumbotronAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto text = StateDocument::chunkText (data, sizeInBytes);
    const auto document = text ? StateDocument::parse (*text) : nullptr;
    if (document == nullptr || ! applyDocument (*document))
        return false;

    if (const auto map = StateDocument::controllersIn (*document); map && answersControllers())
        controllers.useMap (ControllerMap::fromText (*map));
    return true;
}

bool CrumbotronAudioProcessor::loadPreset (const juce::String& name)
{
    const auto document = presetManager->loadPreset (name);
    return document != nullptr && applyDocument (*document);
}

bool CrumbotronAudioProcessor::savePreset (const juce::String& name)
{
    return presetManager->savePreset (name, *currentDocument());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CrumbotronAudioProcessor();
}
