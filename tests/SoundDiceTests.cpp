#include "EngineTestRig.h"

#include "Engine/EngineParams.h"
#include "Parameters/SoundDice.h"

using namespace enginetest;

namespace
{
    // A note held for 0.4 s and let go, in the sound the dice drew.
    Samples noteIn (const ParameterValues& sound, uint32_t seed)
    {
        EngineRig rig (44100.0, seed);
        rig.engine.params = EngineParams::from (sound);
        rig.now (noteOn (57)).at (rig.samples (0.4), noteOff (57));
        return rig.renderSeconds (0.6);
    }
}

// Whatever the dice draw is a sound to play: never silent, never past full
// scale, never a sample that is no number. Seeds the engine alike, so a fault
// found names its seed.
TEST (SoundDice, AThousandNewSoundsAllSoundAndNoneClips)
{
    const auto plain = defaultParameterValues();
    int quietest = 0;
    double quietestLevel = 1.0;
    for (uint32_t seed = 0; seed < 1000; ++seed)
    {
        const auto sound = SoundDice::drawn (plain, seed);
        const auto note = noteIn (sound, seed);
        const auto held = (int) std::lround (0.4 * 44100.0);

        ASSERT_TRUE (std::all_of (note.begin(), note.end(), [] (float s) { return std::isfinite (s); })) << "seed " << seed;
        ASSERT_LE (peak (note, 0, (int) note.size()), 1.0f) << "seed " << seed;
        const auto level = rms (note, 0, held);
        if (level < quietestLevel)
        {
            quietestLevel = level;
            quietest = (int) seed;
        }
    }
    EXPECT_GT (quietestLevel, 0.01) << "at seed " << quietest << ", -40 dBFS is all but silent";
}

TEST (SoundDice, TheSameSeedThrowsTheSameSoundAndAnotherSeedAnother)
{
    const auto plain = defaultParameterValues();
    EXPECT_EQ (SoundDice::drawn (plain, 42), SoundDice::drawn (plain, 42));
    EXPECT_EQ (SoundDice::nudged (plain, 42), SoundDice::nudged (plain, 42));
    EXPECT_NE (SoundDice::drawn (plain, 42), SoundDice::drawn (plain, 43));
    EXPECT_NE (SoundDice::nudged (plain, 42), SoundDice::nudged (plain, 43));
    EXPECT_NE (SoundDice::nudged (plain, 42), plain);
}

// Across many throws each knob reaches near both ends of its limits and each
// switch lands both ways, so no row is stuck where the dice never roll.
TEST (SoundDice, NewSoundsSpanEveryRowsLimits)
{
    const auto plain = defaultParameterValues();
    ParameterValues lowest, highest;
    lowest.fill (1e9f);
    highest.fill (-1e9f);
    for (uint32_t seed = 0; seed < 1000; ++seed)
    {
        const auto sound = SoundDice::drawn (plain, seed);
        for (size_t i = 0; i < sound.size(); ++i)
        {
            lowest[i] = std::min (lowest[i], sound[i]);
            highest[i] = std::max (highest[i], sound[i]);
        }
    }
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        const auto& spec = parameterSpecs[i];
        if (spec.dice.held)
            continue;
        const auto range = spec.maximum - spec.minimum;
        EXPECT_NEAR (lowest[i], spec.minimum + spec.dice.low * range, 0.02f * range) << spec.id;
        EXPECT_NEAR (highest[i], spec.minimum + spec.dice.high * range, 0.02f * range) << spec.id;
    }
}
