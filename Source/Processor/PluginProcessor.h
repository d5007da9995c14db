#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Engine/GrittleEngine.h"
#include "Presets/PresetManager.h"

#include <array>
#include <atomic>
#include <memory>

// The one object every shell talks to: owns the parameters, the sound engine
// and the preset store, copies the parameters into the engine once per block.
class GrittleAudioProcessor : public juce::AudioProcessor
{
public:
    GrittleAudioProcessor();
    ~GrittleAudioProcessor() override;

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
    // in its own preset menu; they are never renamed.
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // setStateInformation, telling whether the chunk was a state this instrument takes.
    bool restoreState (const void* data, int sizeInBytes);

    juce::AudioProcessorValueTreeState parameters;
    GrittleEngine engine;
    std::unique_ptr<PresetManager> presetManager;

private:
    void takeParameterSnapshot();

    struct FloatSource
    {
        std::atomic<float>* value;
        float EngineParams::*field;
        float minimum, maximum;
    };
    std::array<FloatSource, 7> floatSources;
    std::atomic<float>* waveSelectValue;
    std::atomic<float>* chaosModeValue;
    std::atomic<int> currentProgram { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrittleAudioProcessor)
};
