// What a block of sound costs: the engine alone and the whole processor,
// with the heavier corners of the sound switched on.
#include "Processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    // At 48 kHz a block lasts 256 / 48000 s, about 5.33 ms, which is the time a block's cost has
    // to stay under to keep up.
    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;

    // Starts a note, then times one block after another while it is held.
    template <typename RenderBlock>
    void timeHeldNote (benchmark::State& state, RenderBlock&& renderBlock)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
        // The block that starts the note is rendered before the loop, so its cost is not timed.
        renderBlock (buffer, midi);
        // Left in place, the note-on would strike again in every timed block instead of the note
        // being held.
        midi.clear();

        for (auto _ : state)
        {
            renderBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        // Items are frames, so the reported rate divided by 48000 is the multiple of real time:
        // 4.8 million per second is 100 times.
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void timeEngine (benchmark::State& state, const EngineParams& params)
    {
        GrittleEngine engine;
        // A fixed seed gives every run the same random sequence.
        engine.setSeed (1);
        engine.prepare (sampleRate, blockSize);
        engine.params = params;
        timeHeldNote (state, [&] (auto& buffer, auto& midi) { engine.renderBlock (buffer, midi); });
    }

    void EngineDefaultSound (benchmark::State& state) { timeEngine (state, {}); }

    void EngineEverythingOn (benchmark::State& state)
    {
        EngineParams params;
        params.resonance = 1.0f;
        params.lfoRate = 0.8f;
        params.glitchAmount = 1.0f;
        params.chaosMode = true;
        timeEngine (state, params);
    }

    void ProcessorBlock (benchmark::State& state)
    {
        // Declared before the processor so that it is destroyed after it.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        GrittleAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        timeHeldNote (state, [&] (auto& buffer, auto& midi) { processor.processBlock (buffer, midi); });
    }
}

BENCHMARK (EngineDefaultSound);
BENCHMARK (EngineEverythingOn);
BENCHMARK (ProcessorBlock);
