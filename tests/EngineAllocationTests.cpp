// The audio thread must never allocate: this file counts every allocation the
// test binary makes while a flag is up, and renders blocks with the flag up.
#include "EngineTestRig.h"

#include "Processor/PluginProcessor.h"

#include <atomic>
#include <cstdlib>

namespace
{
    std::atomic<bool> countingAllocations { false };
    std::atomic<int> allocationsSeen { 0 };

    void noteAllocation()
    {
        if (countingAllocations.load (std::memory_order_relaxed))
            allocationsSeen.fetch_add (1, std::memory_order_relaxed);
    }

    struct CountAllocations
    {
        CountAllocations() { allocationsSeen = 0; countingAllocations = true; }
        ~CountAllocations() { countingAllocations = false; }
        int count() const { return allocationsSeen.load(); }
    };
}

// The C allocator itself is interposed, so both operator new and JUCE's heap
// blocks (which call malloc directly) are seen.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size) { noteAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size) { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* memory, std::size_t size) { noteAllocation(); return __libc_realloc (memory, size); }
}

TEST (EngineAllocation, TheCounterSeesAllocations)
{
    CountAllocations counter;
    void* volatile raw = std::malloc (16);
    std::free (raw);
    juce::AudioBuffer<float> buffer (1, 64);
    EXPECT_GE (counter.count(), 2);
}

TEST (EngineAllocation, RenderingNeverAllocates)
{
    GrittleEngine engine;
    engine.setSeed (3);
    engine.prepare (48000.0, 256);
    engine.params.resonance = 1.0f;
    engine.params.lfoRate = 0.9f;
    engine.params.glitchAmount = 1.0f;
    engine.params.chaosMode = true;

    // Buffers a host would own, made before the audio starts; one block is
    // longer than the engine was prepared for.
    juce::AudioBuffer<float> block (2, 256), longBlock (2, 2048);
    juce::MidiBuffer notes, none;
    notes.addEvent (enginetest::noteOn (45, 120), 10);
    notes.addEvent (enginetest::noteOff (45), 100);
    notes.addEvent (enginetest::noteOn (57, 90), 200);
    notes.addEvent (enginetest::pitchWheel (12000), 210);
    notes.addEvent (enginetest::controllerValue (1, 90), 220);
    notes.addEvent (enginetest::controllerValue (64, 127), 230);
    notes.addEvent (enginetest::noteOff (57), 240);
    engine.renderBlock (block, notes);

    CountAllocations counter;
    for (int i = 0; i < 400; ++i)
    {
        engine.params.filterCutoff = (float) (i % 10) / 10.0f;   // knob movement cancels chaos events
        engine.params.waveSelect = (i / 50) % 2 == 1;
        engine.crackleLevel = 0.9f;
        engine.renderBlock (block, i % 7 == 0 ? notes : none);
    }
    engine.renderBlock (longBlock, notes);
    EXPECT_EQ (counter.count(), 0);
}

TEST (EngineAllocation, ProcessorBlocksAndEditorNotesNeverAllocateOnTheAudioThread)
{
    GrittleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (enginetest::noteOn (60), 0);
    processor.processBlock (block, midi);
    midi.clear();

    for (int i = 0; i < 100; ++i)
    {
        // What the on-screen keyboard does on the message thread...
        processor.engine.postMidi (i % 2 == 0 ? enginetest::noteOn (62 + i % 5) : enginetest::noteOff (62 + (i - 1) % 5));

        // ...and what the audio thread then does with it.
        CountAllocations counter;
        processor.processBlock (block, midi);
        ASSERT_EQ (counter.count(), 0) << "block " << i;
    }
}

// The recordings are resampled to the engine rate; the first playback after
// a rate change (up or down, below and above the recordings' own rate) must
// find every buffer already sized for the new ratio.
TEST (EngineAllocation, EveryRecordingPlaysWithoutAllocatingAfterRateChanges)
{
    struct Row { double sampleRate; int blockSize; };
    const Row rows[] { { 96000.0, 256 }, { 44100.0, 512 }, { 16000.0, 64 }, { 8000.0, 1024 },
                       { 192000.0, 2048 }, { 22050.0, 128 }, { 48000.0, 480 } };

    GrittleEngine engine;
    engine.setSeed (5);
    juce::AudioBuffer<float> block (2, 2048);
    juce::MidiBuffer wake, slots, none;
    wake.addEvent (enginetest::noteOn (60), 0);
    for (int slot = 0; slot < 4; ++slot)
        slots.addEvent (enginetest::noteOn (36 + slot), slot * 7);

    for (const auto& row : rows)
    {
        engine.prepare (row.sampleRate, row.blockSize);
        block.setSize (2, row.blockSize, false, false, true);

        CountAllocations counter;
        engine.renderBlock (block, wake);
        engine.renderBlock (block, slots);
        for (int i = 0; i < 20; ++i)
            engine.renderBlock (block, none);
        EXPECT_EQ (counter.count(), 0) << row.sampleRate << " Hz";
    }
}
