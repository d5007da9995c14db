// The audio thread must never allocate: this file counts every allocation the
// rendering thread makes while a flag is up, and renders blocks with the flag
// up. Other threads (JUCE's timer thread, the host's) are not counted: what
// they allocate says nothing of the audio thread.
#include "EngineTestRig.h"

#include "Core/InstrumentCore.h"
#include "Processor/PluginProcessor.h"

#include <atomic>
#include <cstdlib>

namespace
{
    // Static TLS of the program itself: reading it never allocates.
    thread_local bool countingAllocations = false;
    std::atomic<int> allocationsSeen { 0 };

    void noteAllocation()
    {
        if (countingAllocations)
            allocationsSeen.fetch_add (1, std::memory_order_relaxed);
    }

    struct CountAllocations
    {
        CountAllocations() { allocationsSeen = 0; countingAllocations = true; }
        ~CountAllocations() { countingAllocations = false; }
        int count() const { return allocationsSeen.load(); }
    };
}

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define CRUMBOTRON_SANITIZED_ALLOCATOR 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define CRUMBOTRON_SANITIZED_ALLOCATOR 1
#endif

#if CRUMBOTRON_SANITIZED_ALLOCATOR
// A sanitizer owns the allocator; it reports every allocation to a hook.
#include <sanitizer/allocator_interface.h>

namespace
{
    void onAllocation (const volatile void*, std::size_t) { noteAllocation(); }
    void onRelease (const volatile void*) {}
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
}
#else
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
#endif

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
    CrumbotronEngine engine;
    loadEmbeddedRecordings (engine);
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
        engine.touchReleaseSlider();
        engine.renderBlock (block, i % 7 == 0 ? notes : none);
    }
    engine.renderBlock (longBlock, notes);
    EXPECT_EQ (counter.count(), 0);
}

TEST (EngineAllocation, ProcessorBlocksAndEditorNotesNeverAllocateOnTheAudioThread)
{
    CrumbotronAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (enginetest::noteOn (60), 0);
    processor.processBlock (block, midi);
    midi.clear();

    for (int i = 0; i < 100; ++i)
    {
        // What the on-screen keyboard does on the message thread...
        processor.core.editorEvents.postMidi (i % 2 == 0 ? enginetest::noteOn (62 + i % 5) : enginetest::noteOff (62 + (i - 1) % 5));

        // ...and what the audio thread then does with it.
        CountAllocations counter;
        processor.processBlock (block, midi);
        ASSERT_EQ (counter.count(), 0) << "block " << i;
    }
}

// However many events a block brings, and whatever a host connects (no
// outputs, a block longer than prepared), the core plays them all without
// allocating: floods of controllers, caught moves, host values, pads, notes.
TEST (EngineAllocation, CoreBlocksOfAnyNumberOfEventsNeverAllocate)
{
    InstrumentCore core;
    loadEmbeddedRecordings (core.engine);
    core.prepare (48000.0, 256);
    std::vector<float> left (4096), right (4096);
    std::vector<CoreEvent> events;
    events.reserve (6000);
    for (int i = 0; i < 5000; ++i)
        events.push_back (CoreEvent::midi (i / 20, 0xb0, 1, (uint8_t) (i % 128)));
    for (int i = 0; i < 128; ++i)
        events.push_back (CoreEvent::midi (250, 0xb0, 74, (uint8_t) i));
    for (int i = 0; i < 200; ++i)
        events.push_back (CoreEvent::parameterValue (250 + i, (size_t) i % parameterSpecs.size(), (double) (i % 10) / 10.0));
    events.push_back (CoreEvent::midi (400, 0x90, 60, 100));
    events.push_back (CoreEvent::padHit (420, 1));
    events.push_back (CoreEvent::midi (500, 0x80, 60, 0));

    const struct { float* left; float* right; int frames; } blocks[] {
        { left.data(), right.data(), 256 }, { nullptr, nullptr, 256 }, { left.data(), left.data(), 4096 }, { nullptr, nullptr, 4096 },
    };
    for (const auto& block : blocks)
    {
        CountAllocations counter;
        core.beginBlock (block.left, block.right, block.frames);
        for (const auto& event : events)
            core.play (event);
        core.endBlock();
        EXPECT_EQ (counter.count(), 0) << block.frames << " frames" << (block.left == nullptr ? ", no outputs" : "");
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

    CrumbotronEngine engine;
    loadEmbeddedRecordings (engine);
    engine.setSeed (5);
    juce::AudioBuffer<float> block (2, 2048);
    juce::MidiBuffer wake, pads, none;
    wake.addEvent (enginetest::noteOn (60), 0);
    for (int pad = 0; pad < 4; ++pad)
        pads.addEvent (enginetest::noteOn (36 + pad), pad * 7);

    for (const auto& row : rows)
    {
        engine.prepare (row.sampleRate, row.blockSize);
        block.setSize (2, row.blockSize, false, false, true);

        CountAllocations counter;
        engine.renderBlock (block, wake);
        engine.renderBlock (block, pads);
        for (int i = 0; i < 20; ++i)
            engine.renderBlock (block, none);
        EXPECT_EQ (counter.count(), 0) << row.sampleRate << " Hz";
    }
}

//==============================================================================
// Soak: runs of random playing through the processor, as a long session
// goes: notes, pads, the player's controllers, all nine parameters
// automated, crackle, editor notes, all-notes-off now and then. Every sample
// stays finite and under the instrument's peak, nothing allocates on the
// audio side, and afterwards the instrument still plays a clean, in-tune note.
// Each rate and block size plays 20 s of sound; CRUMBOTRON_SOAK_SECONDS sets
// another length (3600 gives six hours of sound in all).
namespace
{
    constexpr float instrumentPeak = 3.2f;

    double soakSeconds()
    {
        const auto* text = std::getenv ("CRUMBOTRON_SOAK_SECONDS");
        return text != nullptr ? juce::jmax (1.0, juce::String (text).getDoubleValue()) : 20.0;
    }

    juce::MidiMessage randomPlayerMessage (juce::Random& random)
    {
        switch (random.nextInt (8))
        {
            case 0:  return juce::MidiMessage::noteOff (1, 36 + random.nextInt (60));
            case 1:  return juce::MidiMessage::pitchWheel (1, random.nextInt (16384));
            case 2:  return juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128));
            case 3:  return juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0);
            case 4:  return juce::MidiMessage::noteOn (1, 36 + random.nextInt (4), (juce::uint8) 100);
            case 5:  return juce::MidiMessage::allNotesOff (1);
            default: return juce::MidiMessage::noteOn (1, 24 + random.nextInt (90), (juce::uint8) (1 + random.nextInt (127)));
        }
    }
}

TEST (EngineSoak, RandomPlayingAtEveryRateAndBlockSizeStaysBoundedAndNeverAllocates)
{
    struct Row { double sampleRate; int blockSize; };
    const Row rows[] { { 44100.0, 64 }, { 44100.0, 1024 }, { 48000.0, 7 }, { 48000.0, 480 }, { 96000.0, 256 }, { 96000.0, 4096 } };

    for (const auto& row : rows)
    {
        CrumbotronAudioProcessor processor;
        processor.prepareToPlay (row.sampleRate, row.blockSize);
        processor.core.engine.setSeed (11);
        juce::Random random (17);
        juce::AudioBuffer<float> block (2, row.blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const auto& parameters = processor.getParameters();

        const auto blocks = (juce::int64) (soakSeconds() * row.sampleRate / row.blockSize);
        int allocations = 0, badSamples = 0;
        for (juce::int64 b = 0; b < blocks; ++b)
        {
            midi.clear();
            for (int events = random.nextInt (3); --events >= 0;)
                midi.addEvent (randomPlayerMessage (random), random.nextInt (row.blockSize));
            if (random.nextInt (50) == 0)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            if (random.nextInt (200) == 0)
                processor.core.engine.touchReleaseSlider();
            if (random.nextInt (300) == 0)
                processor.core.editorEvents.postPad (random.nextInt (4));

            CountAllocations counter;
            processor.processBlock (block, midi);
            allocations += counter.count();

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < row.blockSize; ++i)
                    badSamples += (std::isfinite (block.getSample (channel, i)) && std::abs (block.getSample (channel, i)) <= instrumentPeak) ? 0 : 1;
        }
        EXPECT_EQ (allocations, 0) << row.sampleRate << " Hz, " << row.blockSize;
        EXPECT_EQ (badSamples, 0) << row.sampleRate << " Hz, " << row.blockSize;

        // After the long run: defaults, controllers at rest, all notes off, then a plain A4.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor.processBlock (block, midi);
        EXPECT_EQ (block.getMagnitude (0, row.blockSize), 0.0f) << "silent after all notes off";

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110), 0);
        enginetest::Samples out;
        while (out.size() < (size_t) (3.0 * row.sampleRate))
        {
            processor.processBlock (block, midi);
            midi.clear();
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + row.blockSize);
        }
        // Recordings paused by the all-notes-off resume with the note; they
        // are over within about two seconds.
        const int settled = (int) (2.5 * row.sampleRate);
        EXPECT_NEAR (enginetest::semitonesBetween (enginetest::frequencyOf (out, settled, (int) out.size(), row.sampleRate), 440.0), 0.0, 0.3)
            << row.sampleRate << " Hz, " << row.blockSize;
    }
}

// A processor made by a plug-in wrapper answers MIDI controllers on the audio
// side: the map, pickup, learning and the moves allocate nothing there.
TEST (EngineAllocation, ControllersAndLearningOnThePlugInsAudioSideNeverAllocate)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    CrumbotronAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_TRUE (processor.learnsThePlayersControllers());
    processor.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (5);
    const auto tuneBefore = processor.parameters.getRawParameterValue ("masterTune")->load();

    int allocations = 0;
    for (int b = 0; b < 400; ++b)
    {
        midi.clear();
        if (b == 200)
            processor.core.controllers.armLearning (ParameterIndex::glitchAmount);
        for (int i = 0; i < 8; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (16), 70 + random.nextInt (25), random.nextInt (128)), i);
        CountAllocations counter;
        processor.processBlock (block, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_NE (processor.parameters.getRawParameterValue ("masterTune")->load(), tuneBefore) << "the controllers did move";
    EXPECT_NE (processor.core.controllers.map().controllerOf (ParameterIndex::glitchAmount), 79) << "and one was learnt";
}
