// What a block of sound costs: the engine alone and the whole processor,
// with the heavier corners of the sound switched on.
#include "Processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;

    void renderHeldNote (benchmark::State& state, EngineParams params)
    {
        GrittleEngine engine;
        engine.setSeed (1);
        engine.prepare (sampleRate, blockSize);
        engine.params = params;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
        engine.renderBlock (buffer, midi);
        midi.clear();

        for (auto _ : state)
        {
            engine.renderBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void EngineDefaultSound (benchmark::State& state) { renderHeldNote (state, {}); }

    void EngineEverythingOn (benchmark::State& state)
    {
        EngineParams params;
        params.resonance = 1.0f;
        params.lfoRate = 0.8f;
        params.glitchAmount = 1.0f;
        params.chaosMode = true;
        renderHeldNote (state, params);
    }

    void ProcessorBlock (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        GrittleAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
        processor.processBlock (buffer, midi);
        midi.clear();

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

BENCHMARK (EngineDefaultSound);
BENCHMARK (EngineEverythingOn);
BENCHMARK (ProcessorBlock);
