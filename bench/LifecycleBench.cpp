// What the instrument costs around the sound: being created (the preset
// folder already in place, as on every load after the first), saving and
// restoring its state, and opening its editor.
#include "Processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    void ProcessorConstruction (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        CrumbotronAudioProcessor firstLoad;   // writes any missing factory preset

        for (auto _ : state)
        {
            CrumbotronAudioProcessor processor;
            benchmark::DoNotOptimize (&processor);
        }
    }

    void StateSaveAndRestore (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        CrumbotronAudioProcessor processor;

        for (auto _ : state)
        {
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            benchmark::DoNotOptimize (chunk.getData());
        }
    }

    void EditorOpen (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        CrumbotronAudioProcessor processor;

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            benchmark::DoNotOptimize (editor.get());
        }
    }
}

BENCHMARK (ProcessorConstruction)->Unit (benchmark::kMillisecond);
BENCHMARK (StateSaveAndRestore)->Unit (benchmark::kMicrosecond);
BENCHMARK (EditorOpen)->Unit (benchmark::kMillisecond);
