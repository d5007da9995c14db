/*
 * Drives a CrumbotronAudioProcessor as a host does, with prepareToPlay and then processBlock on
 * audio and MIDI buffers, and checks the samples, the answers and the engine state that result.
 * Tests that need an exact sample render one seeded performance twice with a single thing changed,
 * and look for the first sample that differs. Events come in by three ways: the block's MIDI
 * buffer, the editor's queue in processor.core, and a JACK input registered for the class as a
 * whole. That registration outlives a single processor, so the test that makes it also clears it.
 */
#include "EngineInspector.h"
#include "Processor/PluginProcessor.h"
#include "Standalone/JackMidiInput.h"

#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout outputLayout (const Set& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (output);
        return layout;
    }
}

TEST (Processor, AcceptsMonoAndStereoOutputOnly)
{
    CrumbotronAudioProcessor processor;
    struct Row { const char* name; juce::AudioProcessor::BusesLayout layout; bool accepted; };
    // A disabled set is one bus with no channels, while a default BusesLayout holds no bus at all,
    // so the table tries both kinds of missing output.
    const Row rows[] {
        { "mono", outputLayout (Set::mono()), true },
        { "stereo", outputLayout (Set::stereo()), true },
        { "disabled", outputLayout (Set::disabled()), false },
        { "5.1", outputLayout (Set::create5point1()), false },
        { "quadraphonic", outputLayout (Set::quadraphonic()), false },
        { "no output bus", juce::AudioProcessor::BusesLayout(), false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (processor.checkBusesLayoutSupported (row.layout), row.accepted) << row.name;
}

TEST (Processor, FixedAnswersToTheHost)
{
    CrumbotronAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Crumbotron");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, ParameterChangesReachTheEngineAtTheNextBlock)
{
    CrumbotronAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& cutoff = *processor.parameters.getParameter ("filterCutoff");
    // The change comes after prepareToPlay, so only processBlock can carry it into engine.params.
    // The normalised 0.25 arrives there as 0.25, and waveSelect, which was not touched, must stay
    // off.
    cutoff.setValueNotifyingHost (0.25f);
    processor.parameters.getParameter ("chaosMode")->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.core.engine.params.filterCutoff, 0.25f);
    EXPECT_TRUE (processor.core.engine.params.chaosMode);
    EXPECT_FALSE (processor.core.engine.params.waveSelect);
}

// A host can hand a parameter anything; the block must still see usable
// values and the output must stay finite.
TEST (Processor, NonFiniteParameterValuesNeverReachTheSound)
{
    CrumbotronAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
    // One ordinary block first wakes a voice and fills engine.params with usable values, which are
    // the ones expected to stand later. The MIDI is then cleared so that the note is not struck
    // again in each later block.
    processor.processBlock (buffer, midi);
    midi.clear();

    // A copy, because engine.params is written again by the blocks below and the two states are
    // compared at the end.
    const auto before = processor.core.engine.params;
    for (auto* parameter : processor.getParameters())
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());
    // Resonance gets infinity over the NaN just written, so both kinds of bad value are tried in
    // one run. It is only required to end within 0 to 1, while the tune and pulse width must keep
    // their earlier values.
    processor.parameters.getParameter ("resonance")->setValue (std::numeric_limits<float>::infinity());

    // 50 blocks of 512 are a little over half a second, time for a bad value caught in some
    // feedback path to show in the output.
    for (int block = 0; block < 50; ++block)
    {
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << "block " << block;
    }

    const auto& now = processor.core.engine.params;
    for (float value : { now.masterTune, now.pulseWidth, now.filterCutoff, now.resonance, now.lfoRate, now.glitchAmount, now.release })
        EXPECT_TRUE (std::isfinite (value));
    EXPECT_EQ (now.masterTune, before.masterTune);
    EXPECT_EQ (now.pulseWidth, before.pulseWidth);
    EXPECT_GE (now.resonance, 0.0f);
    EXPECT_LE (now.resonance, 1.0f);
}

// With chaos on from the start and no knob touched, the first chaos event is
// the timer's, half a second in. Until chaos draws its first random number
// the output matches the same seeded instrument with chaos off.
TEST (Processor, ChaosOnFromTheStartWaitsHalfASecondForItsFirstEvent)
{
    auto render = [] (bool chaos)
    {
        CrumbotronAudioProcessor processor;
        processor.parameters.getParameter ("chaosMode")->setValueNotifyingHost (chaos ? 1.0f : 0.0f);
        // Blocks of 441 samples are 10 ms, so 100 of them give one second and the half-second
        // mark, sample 22050, is the first sample of block 50.
        processor.prepareToPlay (44100.0, 441);
        processor.core.engine.setSeed (9);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (1, 441);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110), 0);
        for (int block = 0; block < 100; ++block)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 441);
        }
        return out;
    };

    const auto withChaos = render (true), without = render (false);
    // The index of the first unequal sample. Two equal renders would give 44100, the full length,
    // so a chaos mode that did nothing fails as well.
    const auto divergence = std::mismatch (withChaos.begin(), withChaos.end(), without.begin()).first - withChaos.begin();
    EXPECT_EQ (divergence, 22050);
}

// The player's controllers come with the host's MIDI, each at its own sample.
TEST (Processor, PitchWheelAndSustainPedalArriveWithTheHostsMidi)
{
    using namespace enginetest;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    const auto play = [] (bool withControllers) {
        CrumbotronAudioProcessor processor;
        processor.core.engine.setSeed (4);
        processor.prepareToPlay (rate, blockSize);
        auto& release = *processor.parameters.getParameter ("release");
        // setValueNotifyingHost takes a normalised value, so the plain release of 0 is converted
        // first.
        release.setValueNotifyingHost (release.convertTo0to1 (0.0f));

        juce::AudioBuffer<float> buffer (2, blockSize);
        Samples left;
        for (int block = 0; block < 150; ++block)
        {
            // A fresh buffer for each 10 ms block keeps events from playing twice. The note ends
            // at 0.5 s (block 50), and the pedal, controller 64, lifts at 1 s (block 100).
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (noteOn (69), 0);
            if (block == 0 && withControllers)
            {
                midi.addEvent (pitchWheel (16383, 2), 0);
                midi.addEvent (controllerValue (64, 127), 10);
            }
            if (block == 50)
                midi.addEvent (noteOff (69), 7);
            if (block == 100 && withControllers)
                midi.addEvent (controllerValue (64, 0), 3);
            processor.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return left;
    };
    const auto with = play (true), without = play (false);
    const auto at = [] (double seconds) { return (int) (seconds * rate); };

    // Both renders still hold the key from 0.1 to 0.5 s, so the wheel at its top value of 16383 is
    // the only difference in pitch: two semitones.
    EXPECT_NEAR (semitonesBetween (frequencyOf (with, at (0.1), at (0.5), rate), frequencyOf (without, at (0.1), at (0.5), rate)),
                 2.0, 0.005);
    // The three levels bracket the pedal: at 0.8 s the key is up but the pedal is down, and at 1.3
    // s both are up. The render without controllers shows that the note would otherwise have died
    // by 0.8 s.
    EXPECT_GT (rms (with, at (0.8), at (0.85)), 0.05) << "held by the pedal after the note-off";
    EXPECT_LT (rms (without, at (0.8), at (0.85)), 0.05) << "released without the pedal";
    EXPECT_LT (rms (with, at (1.3), at (1.35)), 0.05) << "released when the pedal lifts";
}

// The stand-alone app's JACK cycle of 512 frames, cut by JUCE into two blocks
// of 256: a JACK note sounds from its frame in the cycle, and the JACK
// messages and the wrapper's own are played in time order, so of two moves
// of the Wave Select switch (GP 5) the later one is where it stays.
TEST (Processor, MidiBesideTheWrappersPlaysAtItsFrameOfTheCycleInTimeOrder)
{
    using namespace enginetest;
    constexpr int blockSize = 256;
    CrumbotronAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    JackMidiInput jack;
    CrumbotronAudioProcessor::playMidiAlsoFrom (&jack);

    jack.startCycle();
    const uint8_t noteOnA4[] { 0x90, 69, 100 }, noiseOn[] { 0xb0, 80, 127 };
    // These frames count from the start of the cycle, not of a block: 300 and 310 fall in the
    // second block, at 44 and 54. The wrapper's event at 200 in that block is frame 456 of the
    // cycle, so it is the latest of the three.
    jack.add (300, noteOnA4, sizeof (noteOnA4));
    jack.add (310, noiseOn, sizeof (noiseOn));

    juce::AudioBuffer<float> first (2, blockSize), second (2, blockSize);
    juce::MidiBuffer none, pulseAgainLater;
    pulseAgainLater.addEvent (controllerValue (80, 0), 200);
    processor.processBlock (first, none);
    processor.processBlock (second, pulseAgainLater);

    EXPECT_EQ (first.getMagnitude (0, blockSize), 0.0f) << "nothing before the JACK note's frame";
    const auto* left = second.getReadPointer (0);
    const auto sounding = std::find_if (left, left + blockSize, [] (float sample) { return sample != 0.0f; });
    EXPECT_EQ (sounding - left, 300 - blockSize) << "the first frame that sounds";
    EXPECT_EQ (processor.core.values()[ParameterIndex::waveSelect], 0.0f) << "the wrapper's move, later in the cycle, stands";
    // The registration is static and points to a local object, so it is withdrawn before jack goes
    // out of scope and before another test makes a processor.
    CrumbotronAudioProcessor::playMidiAlsoFrom (nullptr);
}

// The editor's keys and pads are posted from the message thread and played
// at the start of the next block the processor renders.
TEST (Processor, EditorEventsTakeEffectAtTheStartOfTheNextBlock)
{
    CrumbotronAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    processor.core.editorEvents.postMidi (enginetest::noteOn (60));
    EXPECT_EQ (processor.core.engine.getCurrentNote(), -1) << "nothing is applied on the posting thread";
    processor.processBlock (block, midi);
    EXPECT_EQ (processor.core.engine.getCurrentNote(), 60);
    EXPECT_NE (block.getSample (0, 0), 0.0f) << "from the block's first sample";
    EXPECT_GT (block.getMagnitude (0, 0, 256), 0.3f);

    // The pad is posted after the note, when a voice is already sounding, and must be playing once
    // the next block has been rendered.
    processor.core.editorEvents.postPad (2);
    processor.processBlock (block, midi);
    EXPECT_TRUE (EngineInspector::isPadPlaying (processor.core.engine, 2));

    // Controller 123 is All Notes Off. The whole block must be exactly zero, so the voice and the
    // pad stop at its first sample and do not fade.
    processor.core.editorEvents.postMidi (enginetest::controller (123));
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 0, 256), 0.0f);
}

// A controller's move sounds from its own frame, not from the start of the
// block it came in: the frames before it are those of the same performance
// without it, to the bit.
TEST (Processor, AControllersMoveSoundsFromItsOwnFrame)
{
    using namespace enginetest;
    constexpr int blockSize = 1024, movedAt = 600, movedBlock = 3;

    const auto play = [] (bool moved) {
        CrumbotronAudioProcessor processor;
        processor.core.engine.setSeed (7);
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (1, blockSize);
        Samples out;
        for (int block = 0; block <= movedBlock; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (noteOn (45, 110), 0);
            // 102 of 127 is about 0.803, near enough to the cutoff's 0.8 to pick it up. Without
            // this step the later move to 10 would be ignored, and both renders would be equal.
            if (block == 1)
                midi.addEvent (controllerValue (74, 102), 0);   // caught beside the cutoff's 0.8
            if (block == movedBlock && moved)
                midi.addEvent (controllerValue (74, 10), movedAt);
            processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    };

    const auto with = play (true), without = play (false);
    const auto firstDifference = std::mismatch (with.begin(), with.end(), without.begin()).first - with.begin();
    // 3 * 1024 + 600 = 3672. A move applied at its block's start would differ from 3072 on, and
    // one that was ignored would give the full 4096.
    EXPECT_EQ (firstDifference, movedBlock * blockSize + movedAt);
}
