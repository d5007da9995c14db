// The polynomial sine and exponential stand in for the library every sample,
// and the swept filter mapping for pow: each must stay far inside single
// precision over every input the chain can give it.
#include "Engine/FastMath.h"
#include "Engine/LadderFilter.h"
#include "Engine/RandomSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    constexpr double pi = 3.141592653589793;
}

TEST (FastMath, SineOfCyclesFollowsTheLibraryOverManyTurns)
{
    double worst = 0.0;
    // The prime denominator keeps the samples off the quarter turns, where the sine has its zeros
    // and peaks; the table below tests those points exactly.
    for (double cycles = -3.0; cycles <= 3.0; cycles += 1.0 / 9973.0)
        worst = std::max (worst, std::abs (fastmath::sineOfCycles (cycles) - std::sin (2.0 * pi * cycles)));

    EXPECT_LT (worst, 1.0e-10);

    struct Row { double cycles, sine; };
    // These sines are known without the library: a twelfth of a cycle is 30 degrees, whose sine is
    // 0.5.
    for (const auto& row : { Row { 0.0, 0.0 }, Row { 0.25, 1.0 }, Row { 0.5, 0.0 }, Row { 0.75, -1.0 }, Row { 1.0 / 12.0, 0.5 } })
        EXPECT_NEAR (fastmath::sineOfCycles (row.cycles), row.sine, 1.0e-10) << row.cycles;
}

TEST (FastMath, Exp2FollowsTheLibraryAcrossOctaves)
{
    double worst = 0.0;
    // The error is a ratio because the results run from 2^-30 to 2^30: an absolute limit would be
    // ruled by the top octaves and say nothing about the bottom ones.
    for (double t = -30.0; t <= 30.0; t += 1.0 / 4099.0)
        worst = std::max (worst, std::abs (fastmath::exp2 (t) / std::exp2 (t) - 1.0));

    EXPECT_LT (worst, 1.0e-8);

    for (const int whole : { -12, -1, 0, 1, 7, 12 })
        EXPECT_NEAR (fastmath::exp2 ((double) whole), std::ldexp (1.0, whole), std::ldexp (1.0e-14, whole)) << whole;
}

TEST (FastMath, SweptCutoffMatchesTheExactMappingAtEveryRateAndResonance)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        for (const float resonance : { 0.0f, 0.5f, 1.0f })
        {
            const auto sweep = LadderFilter::sweepFor (resonance, rate);
            // 1/512 is exact in a float, so the loop ends on 1.0 itself and tests 513 cutoffs.
            for (float cutoff = 0.0f; cutoff <= 1.0f; cutoff += 1.0f / 512.0f)
            {
                const auto exact = LadderFilter::coefficientsFor (cutoff, resonance, rate);
                const auto swept = LadderFilter::sweptCoefficientsFor (cutoff, sweep);
                ASSERT_NEAR (swept.g, exact.g, 1.0e-8 * exact.g) << rate << " Hz, cutoff " << cutoff;
                ASSERT_NEAR (swept.feedback, exact.feedback, 1.0e-7 * exact.feedback) << rate << " Hz, cutoff " << cutoff;
            }
        }
    }
}

TEST (FastMath, RotorStaysOnTheSineOverALongSegment)
{
    for (const double increment : { 0.3 / 48000.0, 50.0 / 44100.0, 100.0 / 22050.0, 0.37 })
    {
        const double start = 0.8125;
        fastmath::Rotor rotor (start, std::cos (2.0 * pi * increment), std::sin (2.0 * pi * increment));
        double worst = 0.0;

        for (int step = 0; step < 8192; ++step)
        {
            const double cycles = start + step * increment;
            // The value is read before advancing, so step 0 checks the start phase. The reference
            // is worked out afresh from the step number and gathers no error, while the rotor's
            // can build up over 8192 steps.
            worst = std::max (worst, std::abs (rotor.value() - std::sin (2.0 * pi * (cycles - std::floor (cycles)))));
            rotor.advance();
        }

        EXPECT_LT (worst, 1.0e-9) << "increment " << increment;
    }
}

// The engine's draws are written out for speed; they must stay the standard
// distributions' draws exactly, or every seeded performance would change.
TEST (FastMath, RandomDrawsAreTheStandardDistributionsBitForBit)
{
    for (const uint32_t seed : { 1u, 2024u, 4294967295u })
    {
        RandomSource random;
        random.seed (seed);
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> bipolar (-1.0f, 1.0f), unit (0.0f, 1.0f);

        for (int i = 0; i < 200000; ++i)
        {
            // Both sides must draw in the same order from the same seed: one number too many on
            // either side would shift the draws after it. The standard leaves the distribution's
            // arithmetic to the library, so equality holds against the one this test is built
            // with.
            ASSERT_EQ (random.bipolar(), bipolar (generator)) << "seed " << seed << ", draw " << i;
            ASSERT_EQ (random.unit(), unit (generator)) << "seed " << seed << ", draw " << i;
        }
    }
}
