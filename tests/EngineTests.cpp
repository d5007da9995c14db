/*
 * Drives the whole engine through its MIDI input and judges the rendered samples: note handling,
 * envelope, pitch, event timing, output and numerical robustness. Most tests build an EngineRig,
 * set the parameters, schedule messages at sample positions and then render, so settings must be
 * in place before the render they are meant to affect. Several tests rely on two rigs with the
 * same seed producing identical samples, which lets them compare whole buffers exactly.
 * Table-driven tests take their rows from the suite instantiated below them.
 */
#include "EngineInspector.h"
#include "EngineTestRig.h"

#include <numeric>
#include <random>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

using namespace enginetest;

//==============================================================================
// Note handling

TEST (EngineNotes, SilentBeforeAnyNoteWhateverTheKnobsSay)
{
    // No message is scheduled, so the slider touch and the pad hit below reach an engine that no
    // note has woken. Every knob is moved off its resting place to show that none of them can wake
    // it either.
    EngineRig rig;
    rig.engine.params = { 0.7f, 0.1f, 0.2f, 1.0f, 1.0f, 1.0f, 0.0f, true, true };
    rig.engine.touchReleaseSlider();
    rig.engine.hitPad (0);

    const auto out = rig.renderSeconds (1.0);

    // Exact zero, not just quiet: before the first note even the hiss and hum must be absent.
    EXPECT_EQ (peak (out, 0, (int) out.size()), 0.0f);
    EXPECT_FALSE (rig.engine.voiceActive.load());
    EXPECT_EQ (rig.engine.getCurrentNote(), -1);
}

namespace
{
    // A released voice leaves hiss and hum running, whereas silent means that every sample is
    // exactly zero. The two need different checks, because a level threshold could not tell them
    // apart.
    enum class Outcome { sounds, releases, silent };

    struct NoteCase
    {
        const char* name;
        std::vector<juce::MidiMessage> events;   // one every 100 samples
        Outcome outcome;
        // Read only for rows that end in Outcome::sounds; the other rows leave it at 0.
        int soundingNote = 0;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
    // instead of its raw bytes.
    void PrintTo (const NoteCase& row, std::ostream* os) { *os << row.name; }

    class LastNotePriority : public ::testing::TestWithParam<NoteCase> {};
}

TEST_P (LastNotePriority, EndsInTheRightState)
{
    const auto& row = GetParam();
    EngineRig rig;
    rig.engine.params.release = 0.0f;   // 50 ms, so a released voice is gone well within the second

    for (size_t i = 0; i < row.events.size(); ++i)
        rig.at (100 * (int) i, row.events[i]);

    const auto out = rig.renderSeconds (1.0);
    // With three events the last one lies at sample 200. The silent outcome is checked from that
    // very sample, so a message that silences the engine has to act at once, without a fade.
    const int lastEvent = 100 * ((int) row.events.size() - 1);
    // The longest table row ends at sample 400, so by 0.5 s the attack is long over. A 50 ms
    // release needs ln(10000) = 9.2 time constants, about 0.46 s, to reach -80 dB, so a released
    // voice is gone by then as well.
    const int settled = rig.samples (0.5);
    const int end = (int) out.size();

    switch (row.outcome)
    {
        case Outcome::sounds:
            // Pitch shows which note won: 60 and 64 are four semitones apart, far beyond the 0.15
            // tolerance that covers vibrato and drift.
            EXPECT_NEAR (semitonesBetween (frequencyOf (out, settled, end, rig.sampleRate), noteFrequency (row.soundingNote)), 0.0, 0.15);
            EXPECT_GT (rms (out, settled, end), 0.5);
            EXPECT_TRUE (rig.engine.voiceActive.load());
            break;

        case Outcome::releases:
            EXPECT_LT (peak (out, settled, end), 0.01f) << "only hiss and hum should remain";
            EXPECT_GT (rms (out, settled, end), 0.0005) << "hiss and hum go on after a release";
            EXPECT_FALSE (rig.engine.voiceActive.load());
            break;

        case Outcome::silent:
            EXPECT_EQ (peak (out, lastEvent, end), 0.0f);
            EXPECT_FALSE (rig.engine.voiceActive.load());
            EXPECT_EQ (rig.engine.getCurrentNote(), -1);
            break;
    }
}

// The row for velocity zero builds its message from raw bytes: status 0x90 is a note-on on channel
// 1, which MIDI defines as a note-off when the velocity is 0. Controllers 123 and 120 are the
// standard all-notes-off and all-sound-off messages, while controller 74 stands for those the
// engine should pass over.
INSTANTIATE_TEST_SUITE_P (
    Engine, LastNotePriority,
    ::testing::Values (
        NoteCase { "NewNoteTakesOver", { noteOn (60), noteOn (64) }, Outcome::sounds, 64 },
        NoteCase { "ReleasingTheEarlierNoteKeepsTheLastOne", { noteOn (60), noteOn (64), noteOff (60) }, Outcome::sounds, 64 },
        NoteCase { "ReleasingTheLastNoteDoesNotResumeAHeldOne", { noteOn (60), noteOn (64), noteOff (64) }, Outcome::releases },
        NoteCase { "NoteOffOfAnotherNoteIsIgnored", { noteOn (60), noteOff (62) }, Outcome::sounds, 60 },
        NoteCase { "NoteOnWithVelocityZeroReleases", { noteOn (60), juce::MidiMessage (0x90, 60, 0) }, Outcome::releases },
        NoteCase { "ChannelIsIgnored", { noteOn (60, 100, 1), noteOff (60, 9) }, Outcome::releases },
        NoteCase { "OtherMessagesAreIgnored", { noteOn (60), juce::MidiMessage::channelPressureChange (1, 100), juce::MidiMessage::aftertouchChange (1, 60, 90),
                                                    controller (74), juce::MidiMessage::programChange (1, 5) }, Outcome::sounds, 60 },
        NoteCase { "AllNotesOffIsExactSilence", { noteOn (60), noteOff (60), controller (123) }, Outcome::silent },
        NoteCase { "AllSoundOffIsExactSilence", { noteOn (60), controller (120) }, Outcome::silent }),
    RowName());

TEST (EngineNotes, VelocityHasAFloorAndScalesAbove)
{
    const auto levelFor = [] (int velocity)
    {
        // A fresh rig for each velocity restarts the same seed, so hiss and drift repeat exactly
        // and velocity is the only difference between the renders.
        EngineRig rig;
        rig.now (noteOn (33, velocity));
        return rig.renderSeconds (0.2);
    };

    const auto soft = levelFor (1), medium = levelFor (100), hard = levelFor (127);

    EXPECT_EQ (soft, medium) << "every velocity below 100 plays as 100";

    // 0.15 s in, the pulse of note 33 sits on its high half and the envelope has settled.
    const int centre = 6615;
    // The ratio is taken after undoing the saturator. In the raw output, levels of 1.0 and 0.787
    // come out as about 0.778 and 0.668, a ratio of only 1.17 instead of 1.27.
    EXPECT_NEAR (voiceLevelAt (hard, centre) / voiceLevelAt (medium, centre), 127.0 / 100.0, 0.02);
    EXPECT_NEAR (voiceLevelAt (hard, centre), 1.0, 0.02);
}

TEST (EngineNotes, TwoUnseededEnginesHissDifferently)
{
    // Uses a bare engine because EngineRig always sets a seed, which would make both runs equal.
    const auto hissOf = []
    {
        CrumbotronEngine engine;
        loadEmbeddedRecordings (engine);
        engine.prepare (44100.0);
        juce::AudioBuffer<float> buffer (1, 256);
        juce::MidiBuffer midi;
        midi.addEvent (noteOn (60), 0);
        // Released on the sample it starts, the note wakes the engine but its voice stays silent,
        // so any difference between two runs comes from the hiss and hum.
        midi.addEvent (noteOff (60), 0);
        engine.renderBlock (buffer, midi);
        return Samples (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    };

    EXPECT_NE (hissOf(), hissOf());
}

//==============================================================================
// Envelope

TEST (EngineEnvelope, AttackRisesWithAFiveMillisecondTimeConstant)
{
    EngineRig rig;
    rig.now (noteOn (21, 127));   // 27.5 Hz: the first 18 ms are one flat high half-cycle
    const auto out = rig.renderSeconds (0.03);

    // The expected levels are 1 - exp(-t / 5 ms): 0.632 at 5 ms, 0.393 at 2.5 ms and 0.950 at 15
    // ms. The window is narrowed to 8 samples either side, about 0.18 ms, because the level is
    // still climbing while it is read.
    EXPECT_NEAR (voiceLevelAt (out, rig.samples (0.005), 8), 1.0 - std::exp (-1.0), 0.03);
    EXPECT_NEAR (voiceLevelAt (out, rig.samples (0.0025), 8), 1.0 - std::exp (-0.5), 0.03);
    EXPECT_NEAR (voiceLevelAt (out, rig.samples (0.015), 8), 1.0 - std::exp (-3.0), 0.03);
}

namespace
{
    struct ReleaseCase
    {
        const char* name;
        float release;
        // The constant expected from the release setting, used both to place the measuring points
        // and to judge the result.
        double timeConstant;   // seconds
    };

    void PrintTo (const ReleaseCase& row, std::ostream* os) { *os << row.name; }

    class EngineRelease : public ::testing::TestWithParam<ReleaseCase> {};
}

TEST_P (EngineRelease, FallsExponentiallyThenEndsInExactZero)
{
    const auto& row = GetParam();
    // Blocks of 64 samples, about 1.5 ms, because voiceActive can only be polled between blocks
    // and that sets how finely the end of the voice is timed.
    EngineRig rig (44100.0, 3, 64);
    rig.engine.params.release = row.release;
    // The note-off sits at sample 4410, just past the 4410 samples rendered next. The rig
    // therefore keeps it and moves it to position 0, so the following render begins exactly at the
    // release. The 0.1 s before it is twenty attack time constants, enough for a full envelope.
    rig.now (noteOn (21, 127)).at (rig.samples (0.1), noteOff (21));
    rig.renderSeconds (0.1);

    // A square wave's magnitude is the same on both halves, so the median
    // magnitude around any moment reads the envelope.
    const double tau = row.timeConstant;
    const auto released = rig.renderSeconds (2.5 * tau);
    const int early = rig.samples (0.5 * tau), late = rig.samples (1.5 * tau);
    // For an exponential fall, tau = elapsed time / ln(level ratio). The two readings lie one
    // expected time constant apart, at about 0.61 and 0.22 of full level, so their ratio should be
    // close to e.
    const double measuredTau = (late - early) / rig.sampleRate / std::log (voiceLevelAt (released, early) / voiceLevelAt (released, late));
    EXPECT_NEAR (measuredTau / tau, 1.0, 0.05) << "measured " << measuredTau << " s";

    // From there on the voice must end, falling to -80 dB and then to exact zero,
    // after ln(10000) time constants in all.
    int silentAt = -1;
    // The end is due about 9.2 time constants after the release and 2.5 have already been
    // rendered, so ten more leave a clear margin while still bounding the loop if the voice never
    // stops.
    const int blocksToWatch = rig.samples (10.0 * tau) / rig.blockSize;
    for (int block = 0; block < blocksToWatch && silentAt < 0; ++block)
    {
        rig.render (rig.blockSize);
        // The position counts from the release and is taken at the end of the block, so it can be
        // late by up to one block. The final tolerance allows two blocks on top of 1 %.
        if (! rig.engine.voiceActive.load())
            silentAt = (int) released.size() + (block + 1) * rig.blockSize;
    }

    // Stops here on failure, since the -1 marker would make the time comparison below meaningless.
    ASSERT_GE (silentAt, 0) << "the voice never went quiet";
    const double expectedSeconds = tau * std::log (10000.0);
    EXPECT_NEAR (silentAt / rig.sampleRate, expectedSeconds, 0.01 * expectedSeconds + 2.0 * rig.blockSize / rig.sampleRate);
}

// The time constants follow a straight line, 0.05 + 1.95 * release seconds, so the middle setting
// gives 1.025 s.
INSTANTIATE_TEST_SUITE_P (
    Engine, EngineRelease,
    ::testing::Values (ReleaseCase { "Shortest", 0.0f, 0.05 },
                       ReleaseCase { "Middle", 0.5f, 1.025 },
                       ReleaseCase { "Longest", 1.0f, 2.0 }),
    RowName());

//==============================================================================
// Pitch and oscillators

namespace
{
    struct PitchCase
    {
        const char* name;
        int note;
        // Runs from -1 to 1 and shifts the pitch by up to 24 semitones either way.
        float masterTune;
        double sampleRate;
        double expectedHz;
    };

    void PrintTo (const PitchCase& row, std::ostream* os) { *os << row.name; }

    class EnginePitch : public ::testing::TestWithParam<PitchCase> {};
}

TEST_P (EnginePitch, PlaysTheTunedNote)
{
    const auto& row = GetParam();
    EngineRig rig (row.sampleRate);
    rig.engine.params.masterTune = row.masterTune;
    rig.now (noteOn (row.note));

    const auto out = rig.renderSeconds (1.0);
    // The first 0.1 s is skipped so the attack is over. Counting crossings over the remaining 0.9
    // s averages out much of the slow pitch movement.
    const double measured = frequencyOf (out, rig.samples (0.1), (int) out.size(), rig.sampleRate);

    // Vibrato (+-0.05 semitones at the slowest LFO) and drift (under 0.15) stay well inside this.
    EXPECT_NEAR (semitonesBetween (measured, row.expectedHz), 0.0, 0.2) << measured << " Hz";
}

// The three tuning rows all arrive at A4: 45 + 24, 93 - 24 and 57 + 12 each give note 69. The last
// two rows change the sample rate, which would expose a pitch computed for a fixed 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (
    Engine, EnginePitch,
    ::testing::Values (PitchCase { "A4", 69, 0.0f, 44100.0, 440.0 },
                       PitchCase { "TuneUpTwoOctaves", 45, 1.0f, 44100.0, 440.0 },
                       PitchCase { "TuneDownTwoOctaves", 93, -1.0f, 44100.0, 440.0 },
                       PitchCase { "TuneUpOneOctave", 57, 0.5f, 44100.0, 440.0 },
                       PitchCase { "MiddleCAt48k", 60, 0.0f, 48000.0, 261.6256 },
                       PitchCase { "LowNoteAt96k", 33, 0.0f, 96000.0, 55.0 }),
    RowName());

TEST (EnginePitchLimits, PitchAboveTheSampleRateKeepsAliasingInsteadOfSticking)
{
    // Note 127 raised by 24 semitones advances the oscillator by about 1.14 cycles per sample. The
    // phase has to wrap correctly even when a single step exceeds a whole cycle; the 0.14 left
    // over is what sounds as the alias.
    EngineRig rig;
    rig.openFilter().engine.params.masterTune = 1.0f;
    rig.now (noteOn (127));
    const auto out = rig.renderSeconds (1.0);

    // 440 * 2^(82/12) = 50.1 kHz folds down to about 50.1 - 44.1 = 6 kHz.
    const int begin = rig.samples (0.5), end = (int) out.size();
    const double aliasHz = noteFrequency (127 + 24) - rig.sampleRate;
    // The tolerance is wide because subtracting the sample rate keeps the whole pitch error: a 1 %
    // drift at 50 kHz moves the alias by 500 Hz, about 8 % of 6 kHz.
    EXPECT_NEAR (frequencyOf (out, begin, end, rig.sampleRate) / aliasHz, 1.0, 0.1);
    // A level check guards against a frequency read from mere hiss.
    EXPECT_GT (rms (out, begin, end), 0.4);
}

namespace
{
    class EnginePulseWidth : public ::testing::TestWithParam<float> {};
}

TEST_P (EnginePulseWidth, HighPartOfEachCycleMatchesTheWidth)
{
    const float width = GetParam();
    EngineRig rig;
    rig.engine.params.pulseWidth = width;
    rig.now (noteOn (33));   // 55 Hz: 802 samples a cycle
    const auto out = rig.renderSeconds (1.0);

    const int cycle = (int) std::lround (rig.sampleRate / 55.0);
    // Measures whole cycles only, since a partial one would bias the share of high samples. Forty
    // cycles of 802 samples end at sample 36490, inside the rendered second.
    const int begin = rig.samples (0.1), end = begin + 40 * cycle;
    const auto high = std::count_if (out.begin() + begin, out.begin() + end, [] (float y) { return y > 0.0f; });

    EXPECT_NEAR ((double) high / (end - begin), width, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Engine, EnginePulseWidth, ::testing::Values (0.05f, 0.25f, 0.5f, 0.8f, 0.95f));

TEST (EngineNoise, NoiseVoiceIgnoresTheNote)
{
    const auto noiseFor = [] (int note)
    {
        EngineRig rig;
        rig.openFilter().engine.params.waveSelect = true;
        rig.now (noteOn (note));
        return rig.renderSeconds (0.5);
    };

    const auto low = noiseFor (40), high = noiseFor (90);

    // Both rigs start from the same seed, so the buffers match only if the note affects neither
    // the samples nor the number of random draws.
    EXPECT_EQ (low, high);

    // 2205 samples are 50 ms, ten attack time constants.
    const int settled = 2205;
    EXPECT_GT (rms (low, settled, (int) low.size()), 0.3);

    // White noise crosses zero on about every other sample; a pulse at note 40 would not.
    const auto crossings = std::inner_product (low.begin() + settled, low.end() - 1, low.begin() + settled + 1, 0, std::plus<>(),
                                               [] (float a, float b) { return (a > 0.0f) != (b > 0.0f) ? 1 : 0; });
    // Of 19845 samples about half should change sign, and a quarter is demanded. A pulse at note
    // 40, near 82 Hz, would cross only about 75 times in the same stretch.
    EXPECT_GT (crossings, (int) (low.size() - (size_t) settled) / 4);
}

//==============================================================================
// MIDI timing

namespace
{
    struct TimingCase
    {
        const char* name;
        // Sample positions within one block of 512; both must stay below that so the note starts
        // and ends in the same render call.
        int onAt, offAt;
        bool voiceHeard;
    };

    void PrintTo (const TimingCase& row, std::ostream* os) { *os << row.name; }

    class EngineMidiTiming : public ::testing::TestWithParam<TimingCase> {};
}

TEST_P (EngineMidiTiming, NoteInsideOneBlockStartsAtItsSample)
{
    const auto& row = GetParam();
    EngineRig rig;
    rig.engine.params.release = 0.0f;
    rig.at (row.onAt, noteOn (60, 127)).at (row.offAt, noteOff (60));
    const auto out = rig.render (rig.blockSize);

    // For the row that starts at sample 0 this range is empty and peak returns 0, so only the next
    // check says anything about its onset.
    EXPECT_EQ (peak (out, 0, row.onAt), 0.0f) << "nothing before the note";
    EXPECT_NE (out[(size_t) row.onAt], 0.0f) << "the engine wakes on the note's own sample";

    // The shortest heard note lasts 169 samples, 3.8 ms, by which time the envelope has reached
    // about 0.53, so 0.3 is passed even after the saturator. With on and off on one sample the
    // envelope never rises.
    if (row.voiceHeard)
        EXPECT_GT (peak (out, row.onAt, row.offAt), 0.3f);
    else
        EXPECT_LT (peak (out, row.onAt, (int) out.size()), 0.01f) << "released on the sample it started";

    // Released within the block: 0.4 s (eight 50 ms time constants) later only hiss is left.
    const auto later = rig.renderSeconds (0.45);
    EXPECT_LT (peak (later, rig.samples (0.4), (int) later.size()), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (
    Engine, EngineMidiTiming,
    ::testing::Values (TimingCase { "MidBlock", 100, 300, true },
                       TimingCase { "FromTheFirstSample", 0, 200, true },
                       TimingCase { "NearTheEnd", 311, 480, true },
                       TimingCase { "OnAndOffOnTheSameSample", 200, 200, false }),
    RowName());

TEST (EngineMidiTiming, OnsetFollowsTheEventPositionToTheSample)
{
    // The engine is already awake with hiss running. A twin engine with the same
    // seed that gets no note renders exactly the same until the note's sample.
    for (int position : { 0, 1, 137, 300, 511 })
    {
        // Both twins get the same silent note and the same first block, which keeps their random
        // generators in step until the real note arrives.
        EngineRig withNote, without;
        withNote.silentNote().render (withNote.blockSize);
        without.silentNote().render (without.blockSize);

        withNote.at (position, noteOn (60, 127));
        const auto played = withNote.render (2 * withNote.blockSize);
        const auto unplayed = without.render (2 * without.blockSize);

        // If the note had no effect, mismatch would return the end of the buffer, 1024, which
        // matches none of the tested positions. Equality therefore proves both that nothing
        // happens early and that the note is audible on its own sample.
        const auto firstDifference = std::mismatch (played.begin(), played.end(), unplayed.begin()).first - played.begin();
        EXPECT_EQ (firstDifference, position);
        EXPECT_GT (peak (played, position, position + 300), 0.3f);
    }
}

//==============================================================================
// Output and robustness

TEST (EngineOutput, MonoBufferGetsTheLeftChannelOfStereo)
{
    EngineRig mono, stereo;
    mono.now (noteOn (48));
    stereo.now (noteOn (48));

    const auto monoOut = mono.render (4096, 1);

    // The rig returns only channel 0, so the stereo engine is driven directly to get at both
    // channels.
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (48), 0);
    stereo.engine.renderBlock (buffer, midi);

    const Samples left (buffer.getReadPointer (0), buffer.getReadPointer (0) + 4096);
    const Samples right (buffer.getReadPointer (1), buffer.getReadPointer (1) + 4096);
    EXPECT_EQ (left, right);

    // The stereo engine rendered one long block, the mono one blocks of 512: same sound.
    EXPECT_EQ (monoOut, left);
}

TEST (EngineOutput, BlocksLongerThanPreparedSoundTheSameAsShortOnes)
{
    EngineRig shortBlocks (44100.0, 5, 500);
    EngineRig longBlock (44100.0, 5, 5000);
    // The rig's constructor has already seeded and prepared this engine, so the final comparison
    // also requires a second prepare to leave it in the same state as a single one.
    longBlock.engine.prepare (44100.0, 256);   // prepared for far less than it will get

    for (auto* rig : { &shortBlocks, &longBlock })
    {
        // LFO and resonance are turned up so that anything advanced once per block, rather than
        // per sample, would make the two renders differ.
        rig->engine.params.lfoRate = 0.6f;
        rig->engine.params.resonance = 0.7f;
        // In blocks of 500 the events fall at offsets 234 and 210, so neither coincides with a
        // block edge.
        rig->at (1234, noteOn (50)).at (3210, noteOff (50));
    }

    EXPECT_EQ (shortBlocks.render (5000), longBlock.render (5000));
}

namespace
{
    class EngineExtremes : public ::testing::TestWithParam<double> {};
}

TEST_P (EngineExtremes, StaysFiniteAndBoundedUnderAnySettings)
{
    EngineRig rig (GetParam(), 11, 256);
    // A fixed seed repeats the same run of settings, so a failure can be reproduced with the same
    // standard library.
    std::mt19937 chooser (7);
    const auto pick = [&chooser] (std::initializer_list<float> values)
    {
        // The distribution includes its upper bound, hence size() - 1. The list must not be empty,
        // or that would wrap around to a huge index.
        return *(values.begin() + std::uniform_int_distribution<size_t> (0, values.size() - 1) (chooser));
    };

    float worst = 0.0f;
    // Tracked apart from the peak because std::max (worst, NaN) returns worst: a NaN would pass
    // the level check unnoticed.
    bool allFinite = true;

    for (int block = 0; block < 1500; ++block)
    {
        // Settings jump between extremes at every block, with no smoothing by the test, so the
        // engine meets steps that a hand on a knob would rarely make.
        auto& p = rig.engine.params;
        p.masterTune = pick ({ -1.0f, 0.0f, 1.0f });
        p.pulseWidth = pick ({ 0.05f, 0.5f, 0.95f });
        p.filterCutoff = pick ({ 0.0f, 0.5f, 1.0f });
        p.resonance = pick ({ 0.0f, 0.9f, 1.0f });
        p.lfoRate = pick ({ 0.0f, 1.0f });
        p.glitchAmount = pick ({ 0.0f, 0.61f, 1.0f });
        p.release = pick ({ 0.0f, 1.0f });
        p.waveSelect = pick ({ 0.0f, 1.0f }) > 0.5f;
        p.chaosMode = pick ({ 0.0f, 1.0f }) > 0.5f;

        // The intervals 10, 37 and 97 share no factor, so notes, slider touches and all-notes-off
        // keep meeting in new combinations over the 1500 blocks.
        if (block % 10 == 0)
            rig.now (noteOn ((int) pick ({ 0.0f, 36.0f, 38.0f, 64.0f, 127.0f }), 127));
        if (block % 37 == 0)
            rig.engine.touchReleaseSlider();
        if (block % 97 == 0)
            rig.now (controller (123));

        const auto out = rig.render (rig.blockSize);
        for (float y : out)
        {
            allFinite = allFinite && std::isfinite (y);
            worst = std::max (worst, std::abs (y));
        }
    }

    EXPECT_TRUE (allFinite);
    EXPECT_LE (worst, 1.5f);
}

INSTANTIATE_TEST_SUITE_P (Engine, EngineExtremes, ::testing::Values (8000.0, 44100.0, 192000.0));

#if defined(__SSE__)
// The crackle decays by 0.95 a sample from 0.9: past sample 1700 only a
// denormal is left, which the engine must flush to zero itself, whatever the
// caller set, and it must hand the caller's control register back untouched.
TEST (EngineDenormals, FlushedWhileRenderingAndTheCallersSettingRestored)
{
    constexpr unsigned int exceptionFlags = 0x3f;   // sticky status bits, set by any inexact result

    // 0x8040 combines the SSE flush-to-zero bit, 0x8000, and the denormals-are-zero bit, 0x0040.
    // The test runs once with both off and once with both on.
    for (const unsigned int callerFlags : { 0u, 0x8040u })
    {
        const unsigned int callerState = (_mm_getcsr() & ~(0x8040u | exceptionFlags)) | callerFlags;
        _mm_setcsr (callerState);

        // Built after the register is set, so preparing the engine also runs under the caller's
        // flags.
        EngineRig rig;
        rig.now (noteOn (60));
        rig.engine.touchReleaseSlider();
        rig.render (1800);
        // Read right after the render, before other code can change the register. The status bits
        // are masked out because ordinary float arithmetic raises them.
        const unsigned int stateAfter = _mm_getcsr() & ~exceptionFlags;
        // Both flush bits are cleared before the checks: with denormals-are-zero active, a
        // leftover denormal would compare equal to 0.0f and hide the failure.
        _mm_setcsr (callerState & ~0x8040u);

        EXPECT_EQ (EngineInspector::crackleLevel (rig.engine), 0.0f) << "caller flags " << callerFlags;
        EXPECT_EQ (stateAfter, callerState) << "caller flags " << callerFlags;
    }
}
#endif
