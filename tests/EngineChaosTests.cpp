#include "EngineInspector.h"
#include "EngineTestRig.h"

#include <functional>

using namespace enginetest;

namespace
{
    struct FirstEventCase
    {
        const char* name;
        double sampleRate;
        int chaosFrom;             // samples rendered before chaos is switched on
        float pulseWidth;          // a watched knob, moved before chaos ever ran when not 0.5
        int expectedDivergence;    // first sample that differs from the same engine without chaos
    };

    void PrintTo (const FirstEventCase& row, std::ostream* os) { *os << row.name; }

    class ChaosFirstEvent : public ::testing::TestWithParam<FirstEventCase> {};
}

// Until chaos draws its first random number, an engine with chaos on renders
// exactly what the same seeded engine without chaos renders; the first event
// (or cancellation) draws, and from the next sample on the hiss differs.
TEST_P (ChaosFirstEvent, ComesHalfASecondOfChaosIn)
{
    const auto& row = GetParam();
    EngineRig chaotic (row.sampleRate), plain (row.sampleRate);

    for (auto* rig : { &chaotic, &plain })
    {
        rig->engine.params.pulseWidth = row.pulseWidth;
        rig->now (noteOn (69));
    }

    auto withChaos = chaotic.render (row.chaosFrom);
    auto without = plain.render (row.chaosFrom);

    chaotic.engine.params.chaosMode = true;
    const auto restWith = chaotic.renderSeconds (1.0);
    const auto restWithout = plain.renderSeconds (1.0);
    withChaos.insert (withChaos.end(), restWith.begin(), restWith.end());
    without.insert (without.end(), restWithout.begin(), restWithout.end());

    const auto divergence = std::mismatch (withChaos.begin(), withChaos.end(), without.begin()).first - withChaos.begin();
    EXPECT_EQ (divergence, row.expectedDivergence);
}

INSTANTIATE_TEST_SUITE_P (
    Engine, ChaosFirstEvent,
    ::testing::Values (FirstEventCase { "FromTheStart", 44100.0, 0, 0.5f, 22050 },
                       FirstEventCase { "At48k", 48000.0, 0, 0.5f, 24000 },
                       FirstEventCase { "CountsOnlyWhileOn", 44100.0, 10000, 0.5f, 32050 },
                       FirstEventCase { "KnobMovedBeforeChaosCancelsAtOnce", 44100.0, 0, 0.3f, 1 }),
    RowName());

//==============================================================================
namespace
{
    constexpr int window = 2048;

    double semitonesOffA4 (const Samples& y, int end)
    {
        return semitonesBetween (frequencyOf (y, end - window, end, 44100.0), 440.0);
    }

    // Plays A4 with chaos on until the pitch has stood more than a semitone
    // off for two windows running; returns that offset.
    double playUntilPitchJump (EngineRig& rig)
    {
        rig.engine.params.chaosMode = true;
        rig.now (noteOn (69));
        Samples out = rig.renderSeconds (0.5);
        double previous = 0.0;

        while (out.size() < (size_t) rig.samples (20.0))
        {
            const auto more = rig.render (window);
            out.insert (out.end(), more.begin(), more.end());
            const double offset = semitonesOffA4 (out, (int) out.size());

            if (std::abs (offset) > 1.0 && std::abs (offset - previous) < 0.1)
                return offset;

            previous = offset;
        }

        return 0.0;
    }

    struct KnobCase
    {
        const char* name;
        std::function<void (EngineRig&)> touch;
        bool cancels;
    };

    void PrintTo (const KnobCase& row, std::ostream* os) { *os << row.name; }

    class ChaosKnobWatch : public ::testing::TestWithParam<KnobCase> {};
}

TEST_P (ChaosKnobWatch, TouchingAToneKnobCallsOffThePitchJump)
{
    const auto& row = GetParam();
    EngineRig rig (44100.0, 21);
    const double jump = playUntilPitchJump (rig);
    ASSERT_GT (std::abs (jump), 1.0) << "this seed should throw a pitch jump";

    row.touch (rig);
    rig.render (256);
    const auto after = rig.render (window);
    const double offset = semitonesOffA4 (after, window);

    if (row.cancels)
        EXPECT_NEAR (offset, 0.0, 0.2) << "plain pitch again";
    else
        EXPECT_NEAR (offset, jump, 0.2) << "the jump carries on";
}

INSTANTIATE_TEST_SUITE_P (
    Engine, ChaosKnobWatch,
    ::testing::Values (
        KnobCase { "Tune", [] (EngineRig& r) { r.engine.params.masterTune = 0.001f; }, true },
        KnobCase { "PulseWidth", [] (EngineRig& r) { r.engine.params.pulseWidth = 0.51f; }, true },
        KnobCase { "Cutoff", [] (EngineRig& r) { r.engine.params.filterCutoff = 0.99f; }, true },
        KnobCase { "Resonance", [] (EngineRig& r) { r.engine.params.resonance = 0.01f; }, true },
        KnobCase { "LfoRate", [] (EngineRig& r) { r.engine.params.lfoRate = 0.001f; }, true },
        KnobCase { "Glitch", [] (EngineRig& r) { r.engine.params.glitchAmount = 0.001f; }, true },
        KnobCase { "ReleaseDoesNot", [] (EngineRig& r) { r.engine.params.release = 0.2f; }, false },
        KnobCase { "WaveSwitchDoesNot", [] (EngineRig& r)
                   {
                       r.engine.params.waveSelect = true;
                       r.render (256);
                       r.engine.params.waveSelect = false;
                   }, false }),
    RowName());

TEST (EngineChaosSwitch, OffRestoresThePlainPitchAndOnBringsTheSameJumpBack)
{
    EngineRig rig (44100.0, 21);
    const double jump = playUntilPitchJump (rig);
    ASSERT_GT (std::abs (jump), 1.0);

    rig.engine.params.chaosMode = false;
    rig.render (256);
    EXPECT_NEAR (semitonesOffA4 (rig.render (window), window), 0.0, 0.2);

    rig.engine.params.chaosMode = true;
    rig.render (256);
    EXPECT_NEAR (semitonesOffA4 (rig.render (window), window), jump, 0.2);
}

//==============================================================================
// A stutter chops the gate of a held note; when the stutter ends the gate is
// the key's again, so a held note cannot be left mute.

namespace
{
    enum class StutterEnd { knobTouched, chaosSwitchedOff };

    struct StutterCase
    {
        const char* name;
        StutterEnd end;
    };

    void PrintTo (const StutterCase& row, std::ostream* os) { *os << row.name; }

    class ChaosStutterEnd : public ::testing::TestWithParam<StutterCase> {};

    // Renders in small blocks until the gate is in the wanted state; false on timeout.
    bool renderUntilGate (EngineRig& rig, bool open, double seconds)
    {
        for (int done = 0; done < rig.samples (seconds); done += rig.blockSize)
        {
            if (EngineInspector::isGateOpen (rig.engine) == open)
                return true;
            rig.render (rig.blockSize);
        }
        return false;
    }
}

TEST_P (ChaosStutterEnd, GateReturnsToTheHeldKey)
{
    const auto& row = GetParam();
    EngineRig rig (44100.0, 4, 16);
    rig.openFilter().engine.params.release = 0.0f;
    rig.engine.params.chaosMode = true;
    rig.now (noteOn (60, 127)).render (rig.blockSize);

    // With the key held, only a stutter can close the gate; end the stutter
    // while it holds the gate closed.
    ASSERT_TRUE (renderUntilGate (rig, false, 20.0)) << "this seed should throw a stutter";

    if (row.end == StutterEnd::knobTouched)
        rig.engine.params.pulseWidth = 0.6f;
    else
        rig.engine.params.chaosMode = false;

    // Judged within 0.1 s, before any new chaos event can come.
    const auto out = rig.renderSeconds (0.095);

    EXPECT_TRUE (EngineInspector::isGateOpen (rig.engine));
    double quietest = 1.0;
    for (int at = rig.samples (0.04); at < rig.samples (0.09); at += 100)
        quietest = std::min (quietest, voiceLevelAt (out, at));
    EXPECT_GT (quietest, 0.95) << "the held note sounds steadily";
}

INSTANTIATE_TEST_SUITE_P (
    Engine, ChaosStutterEnd,
    ::testing::Values (StutterCase { "KnobTouched", StutterEnd::knobTouched },
                       StutterCase { "ChaosOff", StutterEnd::chaosSwitchedOff }),
    RowName());

//==============================================================================
// Once the key is up (and no pedal holds it) the stutter no longer opens the
// gate, so a released note dies away with its release wherever the stutter
// stood; while the pedal holds the note the stutter chops on as before.

namespace
{
    struct ReleasedCase
    {
        const char* name;
        bool pedalHolds;
    };

    void PrintTo (const ReleasedCase& row, std::ostream* os) { *os << row.name; }

    class ChaosReleasedNote : public ::testing::TestWithParam<ReleasedCase> {};

    // Whether the gate opens at any block boundary within the time.
    bool gateOpensWithin (EngineRig& rig, double seconds)
    {
        bool opened = false;
        for (int done = 0; done < rig.samples (seconds); done += rig.blockSize)
        {
            rig.render (rig.blockSize);
            opened = opened || EngineInspector::isGateOpen (rig.engine);
        }
        return opened;
    }
}

TEST_P (ChaosReleasedNote, StutterNeverReopensTheGateOfAReleasedKey)
{
    const auto& row = GetParam();
    int seedsStuttering = 0;

    // The seeds the renderer shows a note hanging with, and more.
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        EngineRig rig (48000.0, seed, 16);
        rig.engine.params.chaosMode = true;
        rig.engine.params.release = 0.0f;
        if (row.pedalHolds)
            rig.now (controllerValue (64, 127));
        rig.now (noteOn (50)).renderSeconds (2.0);
        rig.now (noteOff (50)).render (rig.blockSize);

        // The stutter, where one runs, keeps flipping the gate for as long
        // as it lasts (until the next chaos event, at most 0.35 s).
        bool stutterSeen = false;
        for (int block = 0; block < rig.samples (0.3) / rig.blockSize && ! stutterSeen; ++block)
        {
            const bool before = EngineInspector::isGateOpen (rig.engine);
            rig.render (rig.blockSize);
            stutterSeen = EngineInspector::isGateOpen (rig.engine) != before;
        }
        seedsStuttering += stutterSeen ? 1 : 0;

        if (row.pedalHolds)
        {
            rig.now (controllerValue (64, 0)).render (rig.blockSize);
            EXPECT_FALSE (EngineInspector::isGateOpen (rig.engine)) << "seed " << seed << ": the pedal lifted lets go";
        }
        else
        {
            EXPECT_FALSE (stutterSeen) << "seed " << seed << ": a released key's gate stays shut";
        }

        EXPECT_FALSE (gateOpensWithin (rig, 3.0)) << "seed " << seed;
        const auto tail = rig.renderSeconds (0.1);
        EXPECT_LT (rms (tail, 0, (int) tail.size()), 0.05) << "seed " << seed << ": the note has died away";
    }

    if (row.pedalHolds)
    {
        EXPECT_GT (seedsStuttering, 0) << "under the pedal the stutter chops as it does under the key";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Engine, ChaosReleasedNote,
    ::testing::Values (ReleasedCase { "KeyUp", false }, ReleasedCase { "KeyUpUnderThePedal", true }),
    RowName());

TEST (EngineChaosSwitch, StutterResumesWhenChaosComesBackUntouched)
{
    EngineRig rig (44100.0, 4, 16);
    rig.engine.params.chaosMode = true;
    rig.now (noteOn (60, 127)).render (rig.blockSize);
    ASSERT_TRUE (renderUntilGate (rig, false, 20.0));

    rig.engine.params.chaosMode = false;
    rig.renderSeconds (0.1);
    EXPECT_TRUE (EngineInspector::isGateOpen (rig.engine)) << "held key, chaos off: the gate is the key's";

    rig.engine.params.chaosMode = true;
    EXPECT_TRUE (renderUntilGate (rig, false, 0.03)) << "the flagged stutter chops again within its 5 to 25 ms";
}
