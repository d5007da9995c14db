#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BlockMidiSource.h"
#include "BlockSongSource.h"
#include "Core/InstrumentCore.h"
#include "Core/SoundState.h"
#include "HostControllerGestures.h"
#include "LongBlockOutput.h"
#include "Presets/PresetManager.h"
#include "ProcessorInstrument.h"
#include "Settings/UserSettings.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The instrument core as JUCE's wrappers play it: the VST3, the stand-alone
// app, and the command-line renderer, which makes one with no wrapper. The
// host's parameters and MIDI become the core's events, each at its frame;
// what the core tells of a controller's move goes back to the parameters and,
// from the message thread, to the host. It also keeps the preset store, the
// factory presets as the host's programs and the sound's state.
class CrumbotronAudioProcessor : public juce::AudioProcessor,
                                 private juce::Timer,
                                 private CoreListener
{
public:
    CrumbotronAudioProcessor();
    ~CrumbotronAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Crumbotron"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    // The factory presets are the host's programs, so every host lists them
    // in its own preset menu; they are never renamed nor renumbered. After
    // them comes "Custom": any sound that is not a factory preset as it
    // loads. The current program is worked out from the sound itself, so a
    // host never shows a preset that is not playing, and choosing a preset
    // always loads it, even the one the sound was last edited from. A host
    // that lists programs is told of a program's values from the message
    // thread, so a program it chooses on another thread loads there.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // setStateInformation, telling whether the chunk was a state this instrument takes.
    bool restoreState (const void* data, int sizeInBytes);

    // A preset from the store, applied as a state chunk is; the current values
    // saved under a name. Each returns whether it did what it was asked.
    bool loadPreset (const juce::String& name);
    bool savePreset (const juce::String& name);

    // Whether a player teaches this instance its MIDI controllers: the map
    // starts from the per-user default, every change is kept as that default
    // and in the session's state, and the host hears each move as a gesture.
    // The renderer, which no player teaches, answers the default table, so
    // a render sounds the same on every machine.
    bool learnsThePlayersControllers() const { return controllerGestures != nullptr; }

    // MIDI every processor of this program plays beside its wrapper's, from
    // a source that outlives them (the stand-alone app's JACK input, which
    // the app's processor made anew by Options > Reset plays as well);
    // nullptr for none.
    static void playMidiAlsoFrom (BlockMidiSource* source) { extraMidi.store (source); }

    // The song every processor of this program follows where its wrapper
    // tells no tempo (the stand-alone app's), from a source that outlives
    // them; nullptr for none.
    static void followSongOf (BlockSongSource* source) { ownSong.store (source); }

    // Steps the controllers' host gestures at once (tests).
    void tellHostOfControllerMoves();

    juce::AudioProcessorValueTreeState parameters;
    InstrumentCore core;
    std::unique_ptr<PresetManager> presetManager;

    static constexpr const char* customProgramName = "Custom";

private:
    void timerCallback() override;
    void controllerMoved (size_t parameter, float value, int frame) override;

    void play (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool silent);
    void playHostValues();
    void playHostSong (int numFrames);
    void playMidi (const juce::MidiBuffer& midi, int numFrames);
    using ChangedParameters = std::array<bool, parameterSpecs.size()>;

    ParameterValues currentValues() const;
    ParameterValues wholeCurrentValues() const;
    bool applyRestored (const std::optional<SoundState::Restored>& restored);
    void applyValues (const ParameterValues& values);
    ChangedParameters setValuesQuietly (const ParameterValues& values);
    void tellHostOf (const ChangedParameters& changed);
    bool holdsExactly (size_t parameter, float plainValue) const;
    void setQuietly (size_t parameter, float plainValue);
    std::optional<SoundState::Restored> readProgram (int index);
    void loadProgramChosenElsewhere();
    void tellHostTheProgram();

    std::array<std::atomic<float>*, parameterSpecs.size()> parameterValues {};
    std::array<juce::RangedAudioParameter*, parameterSpecs.size()> hostParameters {};
    std::vector<ParameterValues> factoryProgramValues;
    SoundState sound;
    // Held only while a whole sound is set or read, never while the host is told.
    mutable juce::CriticalSection soundLock;
    static constexpr int noProgram = -1;
    std::atomic<int> programChosenElsewhere { noProgram };
    std::atomic<int> programShownToHost { -1 };
    LongBlockOutput longBlocks;
    static inline std::atomic<BlockMidiSource*> extraMidi { nullptr };
    static inline std::atomic<BlockSongSource*> ownSong { nullptr };
    UserSettings userSettings;
    std::unique_ptr<HostControllerGestures> controllerGestures;
    ProcessorInstrument instrument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrumbotronAudioProcessor)
};
