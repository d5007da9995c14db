// What a frame of sound costs, engine alone and through processBlock, for
// the sounds that load the chain differently, at small, usual and large blocks.
#include "BenchTiming.h"
#include "Parameters/ParameterText.h"
#include "Processor/PluginProcessor.h"
#include "Recordings/EmbeddedRecordings.h"

#include <algorithm>
#include <functional>
#include <string>

namespace
{
    using namespace benchtiming;

    // One sound to measure, run both on the bare engine and through the processor. The setUp
    // function changes only what differs from defaultSound, so an empty one plays the defaults.
    struct SoundCase
    {
        const char* name;
        bool playsNote;            // false: no note since load
        bool playsRecording;       // keeps the longest recording going
        std::function<void (EngineParams&)> setUp;
        bool keepsGliding = false;  // a joined note every second, each gliding for two
    };

    // The parameters' own defaults, as a freshly loaded instrument plays.
    EngineParams defaultSound()
    {
        // The fields not set here keep the values EngineParams starts with.
        EngineParams params;
        params.filterCutoff = 0.8f;
        params.lfoRate = 0.1f;
        return params;
    }

    // Defined ahead of the registration at the end of the file, which walks this array during
    // static initialisation and needs it built by then.
    const SoundCase soundCases[] = {
        { "Idle", false, false, [] (EngineParams&) {} },
        { "HeldNote", true, false, [] (EngineParams&) {} },
        { "HeldNoteInTime", true, false, [] (EngineParams& p) { p.lfoSync = true; } },
        { "Noise", true, false, [] (EngineParams& p) { p.waveSelect = true; } },
        { "FullGlitch", true, false, [] (EngineParams& p) { p.glitchAmount = 1.0f; } },
        { "Chaos", true, false, [] (EngineParams& p) { p.chaosMode = true; } },
        { "ChaosInTime", true, false, [] (EngineParams& p) { p.chaosMode = true; p.lfoSync = true; } },
        { "Recording", true, true, [] (EngineParams&) {} },
        { "Heaviest", true, false, [] (EngineParams& p) { p.glitchAmount = 1.0f; p.chaosMode = true; p.resonance = 1.0f; p.lfoRate = 1.0f; } },
        { "GlideOn", true, false, [] (EngineParams& p) { p.glide = true; } },
        { "Gliding", true, false, [] (EngineParams& p) { p.glide = true; p.glideTime = 1.0f; }, true },
    };

    constexpr int recordingNote = 38;                  // the longest recording, about 2 s
    constexpr int framesBetweenRecordingStarts = 48000; // restarted well before it ends
    constexpr int framesBetweenGlides = 48000;          // half way through the glide before

    // Feeds a held note (and, for the recording case, a fresh start of the
    // recording every second) to whatever renders the block.
    class Performer
    {
    public:
        // Keeps a reference to the case, which must outlive the performer. The one buffer is
        // reused for every block.
        Performer (const SoundCase& soundCase, int blockSize) : sound (soundCase), buffer (2, blockSize) {}

        // Renders one block with the opening note at its first frame. The cases call it before
        // timeFrames, so the note's start stays out of the timing. A case that plays no note
        // renders this block without events.
        template <typename Render>
        void start (Render&& render)
        {
            if (sound.playsNote)
                midi.addEvent (juce::MidiMessage::noteOn (1, sound.playsRecording ? recordingNote : 60, (juce::uint8) 110), 0);
            render (buffer, midi);
            midi.clear();
        }

        // Renders one timed block, adding a note at its first frame when a second's worth of
        // frames has gone by. No note is ever released, so a new one joins the one still held.
        template <typename Render>
        void block (Render&& render)
        {
            // The block about to be rendered is counted first, and the count restarts from zero,
            // so the interval rounds up to whole blocks: 1500 blocks of 32 make exactly 48000
            // frames, while blocks of 2048 fire on the 24th, at 49152.
            framesPlayed += buffer.getNumSamples();
            const bool restartRecording = sound.playsRecording && framesPlayed >= framesBetweenRecordingStarts;
            const bool nextGlide = sound.keepsGliding && framesPlayed >= framesBetweenGlides;

            if (restartRecording || nextGlide)
            {
                framesPlayed = 0;
                // Starts out false, so the first glide goes from the opening 60 up to 72, the next
                // back to 60, and so on. A recording case flips it too, but its note does not
                // depend on it.
                glidingUp = ! glidingUp;
                const int note = restartRecording ? recordingNote : (glidingUp ? 72 : 60);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
            }

            render (buffer, midi);

            // An event left in the buffer would start the note again in every following block.
            if (restartRecording || nextGlide)
                midi.clear();
        }

    private:
        const SoundCase& sound;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int framesPlayed = 0;
        bool glidingUp = false;
    };

    // Measures the engine without the processor around it. The fixed seed gives each run the same
    // random sequence to start from.
    void engineCase (benchmark::State& state, const SoundCase& sound, int blockSize)
    {
        CrumbotronEngine engine;
        loadEmbeddedRecordings (engine);
        engine.setSeed (1);
        engine.prepare (sampleRate, blockSize);
        engine.params = defaultSound();
        sound.setUp (engine.params);

        const auto render = [&] (auto& buffer, auto& midi) { engine.renderBlock (buffer, midi); };
        Performer performer (sound, blockSize);
        performer.start (render);
        timeFrames (state, blockSize, [&] { performer.block (render); });
    }

    // Takes the value in the parameter's own range and converts it, since setValueNotifyingHost
    // expects 0 to 1.
    void setParameter (CrumbotronAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Measures the same sound through processBlock. The JUCE initialiser is declared first so that
    // it is destroyed last, after the processor.
    void processorCase (benchmark::State& state, const SoundCase& sound, int blockSize)
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        CrumbotronAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        // Only a scratch copy: the processor takes its sound from its parameters, so each field is
        // carried over by hand below. A new case that changes a field not listed here needs a line
        // for it, or the engine and processor figures would be for different sounds.
        EngineParams params = defaultSound();
        sound.setUp (params);
        namespace ID = ParameterIDs;
        setParameter (processor, ID::filterCutoff, params.filterCutoff);
        setParameter (processor, ID::resonance, params.resonance);
        setParameter (processor, ID::lfoRate, params.lfoRate);
        setParameter (processor, ID::glitchAmount, params.glitchAmount);
        setParameter (processor, ID::waveSelect, params.waveSelect ? 1.0f : 0.0f);
        setParameter (processor, ID::chaosMode, params.chaosMode ? 1.0f : 0.0f);
        setParameter (processor, ID::lfoSync, params.lfoSync ? 1.0f : 0.0f);
        setParameter (processor, ID::glide, params.glide ? 1.0f : 0.0f);
        setParameter (processor, ID::glideTime, params.glideTime);

        const auto render = [&] (auto& buffer, auto& midi) { processor.processBlock (buffer, midi); };
        Performer performer (sound, blockSize);
        performer.start (render);
        timeFrames (state, blockSize, [&] { performer.block (render); });
    }

    // Runs the floor as a case of its own. A block of framesPerBatch makes one block per batch,
    // and as both sides run the same code, x_floor should come out near 1, which shows how far the
    // ratio can be relied on.
    void floorCase (benchmark::State& state)
    {
        LadderFloor floor;
        timeFrames (state, framesPerBatch, [&] { floor.runBatch(); });
    }

    // The fastest repetition beside the median: on a shared machine it is the
    // one least disturbed by whatever else ran on the core.
    benchmark::internal::Benchmark* timedPerFrame (benchmark::internal::Benchmark* bench)
    {
        // Manual time makes the library use the thread CPU time that timeFrames reports through
        // SetIterationTime, in place of its own clock.
        return bench->UseManualTime()->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", [] (const std::vector<double>& values)
        {
            return *std::min_element (values.begin(), values.end());
        });
    }

    // Registers the benchmarks before main runs; the value exists only so that its initialiser is
    // executed. The 11 sounds at 3 block sizes, each on the engine and through processBlock, make
    // 66, and the floor makes 67.
    const int registered = []
    {
        timedPerFrame (benchmark::RegisterBenchmark ("Floor/LadderAlone", floorCase));

        for (const auto& sound : soundCases)
        {
            for (const int blockSize : { 32, 256, 2048 })
            {
                // Gives names such as Engine/HeldNote/block:256, which a benchmark filter can pick
                // out by engine, sound or block size.
                const auto suffix = std::string (sound.name) + "/block:" + std::to_string (blockSize);
                timedPerFrame (benchmark::RegisterBenchmark (("Engine/" + suffix).c_str(), engineCase, sound, blockSize));
                timedPerFrame (benchmark::RegisterBenchmark (("ProcessBlock/" + suffix).c_str(), processorCase, sound, blockSize));
            }
        }

        return 0;
    }();
}
