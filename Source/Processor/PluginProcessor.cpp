#include "PluginProcessor.h"

#include "Controllers/UserControllerDefaults.h"
#include "Parameters/ParameterText.h"
#include "PluginEditor.h"
#include "Presets/FactoryPresets.h"
#include "Recordings/EmbeddedRecordings.h"
#include "State/StateChunk.h"

#include <cmath>
#include <limits>

namespace
{
    // A parameter that reads typed text through ParameterText. JUCE's VST3
    // wrapper tells the host every text named a value, so a text that names
    // none gives the value the parameter already has, which changes nothing.
    template <typename JuceParameter>
    class TypedTextParameter final : public JuceParameter
    {
    public:
        template <typename... Arguments>
        explicit TypedTextParameter (const ParameterSpec& parameterSpec, Arguments&&... arguments)
            : JuceParameter (std::forward<Arguments> (arguments)...), spec (parameterSpec)
        {
        }

        float getValueForText (const juce::String& text) const override
        {
            const auto plain = ParameterText::valueOf (spec, text);
            return plain ? this->convertTo0to1 (*plain) : currentValue();
        }

        // JUCE's VST3 wrapper tells the host a parameter's steps only when it
        // is discrete, and JUCE's float parameter counts none of its own.
        bool isDiscrete() const override { return spec.isStepped(); }
        int getNumSteps() const override
        {
            return spec.isStepped() ? spec.stepCount() : juce::AudioProcessor::getDefaultNumParameterSteps();
        }

    private:
        // JUCE's parameters keep getValue private, and public where it is declared.
        float currentValue() const { return static_cast<const juce::AudioProcessorParameter&> (*this).getValue(); }

        const ParameterSpec& spec;
    };

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        const juce::ParameterID id { spec.id, 1 };
        if (spec.isSwitch())
            return std::make_unique<TypedTextParameter<juce::AudioParameterBool>> (
                spec, id, spec.name, spec.defaultValue > 0.5f,
                juce::AudioParameterBoolAttributes().withStringFromValueFunction (
                    [&spec] (bool on, int) { return ParameterText::of (spec, on ? 1.0f : 0.0f); }));

        return std::make_unique<TypedTextParameter<juce::AudioParameterFloat>> (
            spec, id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step()), spec.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [&spec] (float plain, int) { return ParameterText::of (spec, plain); }));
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

    // Only JUCE's VST3 wrapper hands the processor a buffer that may hold fewer frames than the block.
    bool outputsMayBeShorterThanTheBlock (juce::AudioProcessor::WrapperType wrapper)
    {
        return wrapper == juce::AudioProcessor::wrapperType_VST3;
    }
}

CrumbotronAudioProcessor::CrumbotronAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (StateDocument::stateType), createParameterLayout()),
      instrument (core, sound, parameters, playerTeachesControllers (wrapperType) ? &userSettings : nullptr)
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        parameterValues[i] = rawValue (parameters, parameterSpecs[i].id);
        hostParameters[i] = parameters.getParameter (parameterSpecs[i].id);
    }

    loadEmbeddedRecordings (core.engine);

    for (const auto& preset : factoryPresets())
        factoryProgramValues.push_back (valuesOf (preset));

    presetManager = std::make_unique<PresetManager>();

    if (playerTeachesControllers (wrapperType))
    {
        core.controllers.useMap (UserControllerDefaults::read (userSettings));
        controllerGestures = std::make_unique<HostControllerGestures> (
            core.controllers, hostParameters, instrument, [this] { UserControllerDefaults::keep (userSettings, core.controllers.map()); });
    }

    // Host automation moves parameters on the audio thread, where the host
    // may not be told anything, so the program it shows is checked from here,
    // where a program chosen on another thread loads too.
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
        list.push_back (makeParameter (spec));
    return { list.begin(), list.end() };
}

void CrumbotronAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    core.prepare (sampleRate, samplesPerBlock);
    if (outputsMayBeShorterThanTheBlock (wrapperType))
        longBlocks.prepare (getTotalNumOutputChannels());
}

void CrumbotronAudioProcessor::releaseResources()
{
    core.reset();
}

bool CrumbotronAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void CrumbotronAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    play (buffer, midi, false);
}

// Bypassed, the instrument is silent but still follows the player, so a note
// let go meanwhile does not come back when the host turns it on again.
void CrumbotronAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    play (buffer, midi, true);
}

// The block starts from the values the host holds, and every MIDI message,
// a controller's move among them, sounds from its own frame.
void CrumbotronAudioProcessor::play (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool silent)
{
    auto* output = outputsMayBeShorterThanTheBlock (wrapperType) ? longBlocks.outputFor (buffer, getBlockSize()) : &buffer;
    const int numChannels = output != nullptr ? output->getNumChannels() : 0;
    core.beginBlock (numChannels > 0 ? output->getWritePointer (0) : nullptr,
                     numChannels > 1 ? output->getWritePointer (1) : nullptr,
                     buffer.getNumSamples(), this, silent);
    playHostValues();
    playHostSong (buffer.getNumSamples());
    playMidi (midi, buffer.getNumSamples());
    core.endBlock();
}

// The wrapper's messages and the other source's, merged in time order.
void CrumbotronAudioProcessor::playMidi (const juce::MidiBuffer& midi, int numFrames)
{
    auto* source = extraMidi.load();
    const auto extra = source != nullptr ? source->nextFrames (numFrames) : BlockMidiSource::Messages {};
    auto next = extra.begin();
    const auto playExtraBefore = [&] (int frame) {
        for (; next != extra.end() && next->frame < frame; ++next)
            core.play (CoreEvent::midi (next->frame, next->bytes.data(), next->size));
    };
    for (const auto message : midi)
    {
        playExtraBefore (message.samplePosition);
        core.play (CoreEvent::midi (message.samplePosition, message.data, message.numBytes));
    }
    playExtraBefore (std::numeric_limits<int>::max());
}

// A host may send anything, NaN included: the core keeps every value legal.
void CrumbotronAudioProcessor::playHostValues()
{
    for (size_t i = 0; i < parameterValues.size(); ++i)
        core.play (CoreEvent::parameterValue (0, i, parameterValues[i]->load (std::memory_order_relaxed)));
}

// Where the host's song stands at the block's start, as its play head tells
// it; where it tells no tempo, the program's own song, if it has one; else
// the song runs on.
void CrumbotronAudioProcessor::playHostSong (int numFrames)
{
    auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    auto* own = ownSong.load();
    if (own != nullptr && ! (position && position->getBpm()))
    {
        if (const auto song = own->songForBlock (numFrames))
            core.play (CoreEvent::transport (0, *song));
        return;
    }
    if (! position)
        return;

    SongTransport song;
    song.beatsPerMinute = position->getBpm().orFallback (0.0);
    song.quarters = position->getPpqPosition().orFallback (0.0);
    song.barStartQuarters = position->getPpqPositionOfLastBarStart().orFallback (song.quarters);
    song.playing = position->getIsPlaying() && position->getPpqPosition().hasValue();
    core.play (CoreEvent::transport (0, song));
}

// The sound has the value from the move's frame on; the host hears of it from
// the message thread (HostControllerGestures).
void CrumbotronAudioProcessor::controllerMoved (size_t parameter, float value, int)
{
    setQuietly (parameter, value);
}

// The parameter takes the value without telling any listener, so the
// parameter tree's copy, which the next block plays, is set beside it; the
// tree's own listeners hear of it when the host does, and find it already there.
void CrumbotronAudioProcessor::setQuietly (size_t parameter, float plainValue)
{
    auto* hostParameter = hostParameters[parameter];
    hostParameter->setValue (hostParameter->convertTo0to1 (plainValue));
    parameterValues[parameter]->store (plainValue, std::memory_order_relaxed);
}

void CrumbotronAudioProcessor::tellHostOfControllerMoves()
{
    if (controllerGestures != nullptr)
        controllerGestures->timerCallback();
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

// The values with no sound being set meanwhile on another thread.
ParameterValues CrumbotronAudioProcessor::wholeCurrentValues() const
{
    const juce::ScopedLock hold (soundLock);
    return currentValues();
}

int CrumbotronAudioProcessor::getCurrentProgram()
{
    const auto values = currentValues();
    for (size_t i = 0; i < factoryProgramValues.size(); ++i)
        if (sameSound (values, factoryProgramValues[i]))
            return (int) i;
    return (int) factoryProgramValues.size();
}

// Choosing "Custom" keeps the sound as it is; a factory preset loads as its
// file would.
//
// JUCE's VST3 wrapper calls this on whichever thread the host set its
// Program parameter on, and tells the host of a parameter's value only when
// it is set on the message thread, which on Linux the plug-in runs itself
// until an editor opens, so a host's own threads never are it (on Windows it
// is the thread the host made the plug-in on, where a program loads at
// once). Loaded there and then, the program would be in the next state the
// host saves while the host still held the values it had set, and the host
// would never hear of the program's. So a program chosen elsewhere waits for
// the message thread's next check, where the sound, the state and the host
// take it together.
void CrumbotronAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    if (juce::isPositiveAndBelow (index, (int) factoryProgramValues.size()))
    {
        if (hostListsPrograms (wrapperType) && ! juce::MessageManager::existsAndIsCurrentThread())
            programChosenElsewhere = index;
        else
            applyRestored (readProgram (index));
    }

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
    loadProgramChosenElsewhere();
    if (getCurrentProgram() != programShownToHost)
        tellHostTheProgram();
}

// A state the host restores meanwhile on its own thread either comes after
// the whole program, and has the last word, or finds it no longer waiting.
void CrumbotronAudioProcessor::loadProgramChosenElsewhere()
{
    ChangedParameters changed {};
    {
        const juce::ScopedLock hold (soundLock);
        const auto program = programChosenElsewhere.exchange (noProgram);
        if (program == noProgram)
            return;
        if (const auto restored = readProgram (program))
            changed = setValuesQuietly (restored->values);
    }
    tellHostOf (changed);
}

// A factory preset as its file would load, its document taking the place of the one last read.
std::optional<SoundState::Restored> CrumbotronAudioProcessor::readProgram (int index)
{
    return sound.read (*StateDocument::documentWith (factoryProgramValues[(size_t) index]));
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

bool CrumbotronAudioProcessor::applyRestored (const std::optional<SoundState::Restored>& restored)
{
    if (! restored)
        return false;
    applyValues (restored->values);
    return true;
}

// A whole sound, which takes the place of a program chosen before it that
// has not played yet.
void CrumbotronAudioProcessor::applyValues (const ParameterValues& values)
{
    ChangedParameters changed {};
    {
        const juce::ScopedLock hold (soundLock);
        programChosenElsewhere = noProgram;
        changed = setValuesQuietly (values);
    }
    tellHostOf (changed);
}

// Every value first, under the lock a state saved or restored on another
// thread takes, so it meets a whole sound, never half of one. The host hears
// of them afterwards, outside the lock, as a host may call back in as it hears.
CrumbotronAudioProcessor::ChangedParameters CrumbotronAudioProcessor::setValuesQuietly (const ParameterValues& values)
{
    ChangedParameters changed {};
    for (size_t i = 0; i < values.size(); ++i)
    {
        changed[i] = ! holdsExactly (i, values[i]);
        if (changed[i])
            setQuietly (i, values[i]);
    }
    return changed;
}

// Each value as the parameter holds it by then.
void CrumbotronAudioProcessor::tellHostOf (const ChangedParameters& changed)
{
    for (size_t i = 0; i < changed.size(); ++i)
        if (changed[i])
            hostParameters[i]->sendValueChangedMessageToListeners (hostParameters[i]->getValue());
}

// A host may have left a parameter between two steps (a switch at 0.18
// reports 0) that a value would not seem to change: every parameter is set
// unless it holds exactly its value, so a switch reads exactly 0 or 1 afterwards.
bool CrumbotronAudioProcessor::holdsExactly (size_t parameter, float plainValue) const
{
    const auto* hostParameter = hostParameters[parameter];
    return hostParameter->getValue() == hostParameter->convertTo0to1 (plainValue);
}

// A session keeps its controllers; a preset (savePreset) does not.
void CrumbotronAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto map = core.controllers.map();
    destData = sound.save (wholeCurrentValues(), learnsThePlayersControllers() ? &map : nullptr);
}

void CrumbotronAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool CrumbotronAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto restored = sound.load (data, (size_t) std::max (0, sizeInBytes), currentValues());
    if (! applyRestored (restored))
        return false;

    if (restored->controllers && learnsThePlayersControllers())
        core.controllers.useMap (*restored->controllers);
    return true;
}

bool CrumbotronAudioProcessor::loadPreset (const juce::String& name)
{
    const auto document = presetManager->loadPreset (name);
    return document != nullptr && applyRestored (sound.read (*document, currentValues()));
}

bool CrumbotronAudioProcessor::savePreset (const juce::String& name)
{
    return presetManager->savePreset (name, *sound.documentOf (currentValues()));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CrumbotronAudioProcessor();
}
