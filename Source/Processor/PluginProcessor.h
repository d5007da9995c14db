#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Controllers/ControllerResponder.h"
#include "EditorEvents/EditorEventQueue.h"
#include "Engine/CrumbotronEngine.h"
#include "Presets/PresetManager.h"
#include "HostControllerGestures.h"
#include "ProcessorInstrument.h"
#include "Settings/UserSettings.h"
#include "State/StateChunk.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The one object every shell talks to: owns the parameters, the sound engine
// and the preset store, copies the parameters into the engine once per block,
// and hands the editor's keys and pads to the engine at the start of a block.
class CrumbotronAudioProcessor : public juce::AudioProcessor,
                              private juce::Timer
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
    // always loads it, even the one the sound was last edited from.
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

    // Message thread: queued without waiting, played at the start of the next block.
    void postMidi (const juce::MidiMessage& message);
    void postPadHit (int pad);

    // The MIDI controllers that move the parameters (message thread). Every
    // change is kept as the per-user default new instances start from, and
    // in the session's state. The command-line renderer, which no player
    // teaches, plays controllers as the engine alone does.
    bool answersControllers() const { return controllerGestures != nullptr; }
    int controllerOf (size_t parameter) const;
    void learnController (size_t parameter);
    std::optional<size_t> parameterLearningController() const;
    void forgetController (size_t parameter);
    void restoreDefaultController (size_t parameter);

    // Steps the controllers' host gestures at once (tests).
    void tellHostOfControllerMoves();

    juce::AudioProcessorValueTreeState parameters;
    CrumbotronEngine engine;
    std::unique_ptr<PresetManager> presetManager;

    static constexpr const char* customProgramName = "Custom";

private:
    void timerCallback() override;
    ParameterValues currentValues() const;
    std::unique_ptr<juce::XmlElement> currentDocument() const;
    bool applyDocument (const juce::XmlElement& document);
    void applySound (const ParameterValues& values, juce::XmlElement foreign);
    void tellHostTheProgram();

    void takeParameterSnapshot();
    void respondToControllers (const juce::MidiBuffer& midi);
    void playEditorEvents();

    std::array<std::atomic<float>*, parameterSpecs.size()> parameterValues {};
    ParameterValues snapshotValues = defaultParameterValues();
    std::vector<ParameterValues> factoryProgramValues;

    // What the last state document held besides the nine values, written
    // back with them. Hosts save and restore from threads of their own.
    juce::CriticalSection foreignChildrenLock;
    juce::XmlElement foreignChildren { StateDocument::stateType };
    int programShownToHost = -1;
    EditorEventQueue editorEvents;
    ControllerResponder controllers;
    UserSettings userSettings;
    std::unique_ptr<HostControllerGestures> controllerGestures;
    ProcessorInstrument instrument { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrumbotronAudioProcessor)
};
