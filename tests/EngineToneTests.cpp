/*
 * Checks what shapes the tone: the ladder filter, the glitch effect and the crackle set off by the
 * release slider. The filter is tested twice, first by feeding LadderFilter directly, where gain
 * and decay can be computed, then inside a rendering engine. The glitch tests render the same seed
 * with and without the effect and subtract the clean part to see what was added. The crackle tests
 * read its internal level through EngineInspector, since hiss would mask the end of the burst in
 * the output.
 */
#include "EngineInspector.h"
#include "EngineTestRig.h"

#include <random>

using namespace enginetest;

namespace
{
    // How strongly a signal alternates sign sample by sample: the level of a
    // tone at exactly half the sample rate.
    double nyquistLevel (const Samples& y, int begin, int end)
    {
        // Flipping every other sample turns an alternating tone into a constant and makes slow
        // signals cancel: samples of +0.01, -0.01, +0.01 average to 0.01, a steady 0.01 averages
        // to about 0.
        double sum = 0.0;
        for (int i = begin; i < end; ++i)
            sum += (i % 2 == 0 ? 1.0 : -1.0) * y[(size_t) i];
        // The magnitude is taken because the tone may start on either sign relative to the even
        // samples.
        return std::abs (sum) / (end - begin);
    }

    double coefficientFor (float cutoff, double sampleRate)
    {
        // Works the coefficient out separately from the filter, so the test does not rely on the
        // code it checks. Cutoff 0 is 100 Hz and 1 is 18 kHz; at 44.1 kHz the latter gives 1.28
        // and is clamped to 0.999, while 0.5 gives about 1342 Hz and 0.096.
        return std::clamp (100.0 * std::pow (180.0, (double) cutoff) / sampleRate * 3.141592653589793, 0.001, 0.999);
    }
}

//==============================================================================
// Ladder filter

namespace
{
    struct SettledGainCase
    {
        const char* name;
        float cutoff, resonance;
        double sampleRate;
    };

    void PrintTo (const SettledGainCase& row, std::ostream* os) { *os << row.name; }

    class LadderSettledGain : public ::testing::TestWithParam<SettledGainCase> {};
}

TEST_P (LadderSettledGain, SmallConstantInputSettlesToInputOverOnePlusFeedback)
{
    const auto& row = GetParam();
    LadderFilter ladder;
    const auto coefficients = LadderFilter::coefficientsFor (row.cutoff, row.resonance, row.sampleRate);

    float settled = 0.0f;
    // Two seconds let the filter settle even at the lowest cutoff. The input of 0.01 is small
    // enough that the saturator bends it by only about 3e-7, well inside the tolerance.
    for (int i = 0; i < (int) row.sampleRate * 2; ++i)
        settled = ladder.process (0.01f, coefficients);

    const double g = coefficientFor (row.cutoff, row.sampleRate);
    // Once settled, the output y satisfies y = x - k * y, so y = x / (1 + k). For half cutoff at
    // full resonance g is 0.096 and k is 3.985, which gives 0.01 / 4.985 = 0.002006.
    const double expected = 0.01 / (1.0 + 3.99 * row.resonance * (1.0 - 0.15 * g * g));
    EXPECT_NEAR (settled, expected, 2.0e-6) << "expected " << expected;
}

INSTANTIATE_TEST_SUITE_P (
    Engine, LadderSettledGain,
    ::testing::Values (SettledGainCase { "OpenWithoutResonancePassesDc", 1.0f, 0.0f, 44100.0 },
                       SettledGainCase { "HalfCutoffFullResonance", 0.5f, 1.0f, 44100.0 },
                       SettledGainCase { "ClosedHalfResonance", 0.0f, 0.5f, 48000.0 },
                       SettledGainCase { "HighCutoffFullResonanceAt96k", 0.9f, 1.0f, 96000.0 }),
    RowName());

namespace
{
    class LadderStability : public ::testing::TestWithParam<double> {};
}

TEST_P (LadderStability, EveryCutoffAndResonanceDecaysAndNeverSingsAtNyquist)
{
    const double sampleRate = GetParam();

    for (int cutoffStep = 0; cutoffStep <= 8; ++cutoffStep)
    {
        for (int resonanceStep = 0; resonanceStep <= 2; ++resonanceStep)
        {
            // Steps of an eighth and a half are exact in float, so the last step of each loop
            // tests exactly 1.0.
            const float cutoff = 0.125f * (float) cutoffStep, resonance = 0.5f * (float) resonanceStep;
            const auto coefficients = LadderFilter::coefficientsFor (cutoff, resonance, sampleRate);
            SCOPED_TRACE (testing::Message() << "cutoff " << cutoff << ", resonance " << resonance);

            // A small click, then silence: whatever rings must die away, at the
            // resonant frequency as well as at Nyquist.
            LadderFilter ladder;
            // A new filter for every combination, because process carries state from one sample to
            // the next and an earlier ring would leak into this one.
            const int length = (int) (2.0 * sampleRate);
            Samples ring ((size_t) length);
            for (int i = 0; i < length; ++i)
                ring[(size_t) i] = ladder.process (i == 0 ? 0.001f : 0.0f, coefficients);

            // (The lowest cutoffs at full resonance ring for seconds at the highest rates.)
            EXPECT_LT (peak (ring, 3 * length / 4, length), 0.8f * peak (ring, 0, length / 4));

            // Hiss alone must stay hiss, without building a tone at half the rate.
            LadderFilter hissed;
            // Reseeded inside the loop so that all combinations receive the same hiss and differ
            // only in their settings.
            std::mt19937 generator (1);
            std::uniform_real_distribution<float> hiss (-0.004f, 0.004f);
            const int hissLength = (int) sampleRate;
            Samples out ((size_t) hissLength);
            for (int i = 0; i < hissLength; ++i)
                out[(size_t) i] = hissed.process (hiss (generator), coefficients);

            // Only the second half counts, after the filter has settled. The raw hiss itself
            // averages to well below 0.0001 on this measure, so reaching 0.001 takes a real tone.
            EXPECT_LT (nyquistLevel (out, hissLength / 2, hissLength), 0.001);
            // Leaves room for resonance to lift the 0.004 hiss by a factor of about seven, but no
            // further.
            EXPECT_LT (peak (out, hissLength / 2, hissLength), 0.03f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Engine, LadderStability, ::testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

TEST (EngineFilter, FullResonanceWideOpenKeepsTheHissQuiet)
{
    EngineRig rig;
    rig.engine.params.filterCutoff = 1.0f;
    rig.engine.params.resonance = 1.0f;
    // Without an audible voice only hiss and hum feed the filter, so any tone found below comes
    // from the filter itself.
    rig.silentNote();
    const auto out = rig.renderSeconds (1.0);

    const int begin = rig.samples (0.2), end = (int) out.size();
    EXPECT_LT (peak (out, begin, end), 0.02f);
    EXPECT_LT (nyquistLevel (out, begin, end), 0.001);
    EXPECT_GT (rms (out, begin, end), 0.0005) << "the hiss itself still comes through";
}

TEST (EngineFilter, ClosedFilterDullsThePulse)
{
    const auto renderWith = [] (float cutoff)
    {
        EngineRig rig;
        rig.engine.params.filterCutoff = cutoff;
        rig.now (noteOn (69));
        return rig.renderSeconds (0.5);
    };

    const auto open = renderWith (1.0f), closed = renderWith (0.0f);
    // Starts 0.1 s in, past the attack and the filter's own settling.
    const int begin = 4410, end = (int) open.size();

    // A 440 Hz square through a four-pole 100 Hz low-pass keeps about
    // (100/440)^4 of its fundamental, under -50 dB.
    EXPECT_LT (rms (closed, begin, end), 0.01 * rms (open, begin, end));
}

//==============================================================================
// Glitch

namespace
{
    struct GlitchCase
    {
        const char* name;
        float amount;
        int holdSamples;      // a new value every this many samples
        float stepsPerUnit;   // quantiser resolution
        // Undoing the blend divides by 0.7 * amount, which magnifies float rounding. At amount
        // 0.001 the factor is about 1430, so an error of 6e-8 grows to roughly 0.02 of a step; at
        // 0.5 it is below 3.
        double tolerance;     // on step counts, for undoing the clean blend
    };

    void PrintTo (const GlitchCase& row, std::ostream* os) { *os << row.name; }

    class EngineGlitch : public ::testing::TestWithParam<GlitchCase> {};

    // The glitch draws nothing from the generator up to 0.6, so a seeded run
    // without it is the clean signal the glitch was blended over; undo the
    // blend to see the degraded part on its own.
    Samples degradedPart (const Samples& glitched, const Samples& clean, float amount)
    {
        Samples degraded (glitched.size());
        // The output is (1 - 0.7 * amount) * clean + 0.7 * amount * degraded, solved here for the
        // last term. At 0.5 the shares are 0.65 and 0.35. The amount must be above 0, and clean
        // must be at least as long as glitched.
        for (size_t i = 0; i < glitched.size(); ++i)
            degraded[i] = (glitched[i] - (1.0f - 0.7f * amount) * clean[i]) / (0.7f * amount);
        return degraded;
    }

    Samples noiseVoice (float glitchAmount, int numSamples)
    {
        // Same seed on every call, so two renders that differ only in glitchAmount share the same
        // underlying noise.
        EngineRig rig;
        rig.engine.params.waveSelect = true;
        rig.engine.params.glitchAmount = glitchAmount;
        rig.now (noteOn (60));
        return rig.render (numSamples);
    }
}

TEST_P (EngineGlitch, QuantisesToStepsAndHoldsEachValue)
{
    const auto& row = GetParam();
    const int length = 8192;
    const auto degraded = degradedPart (noiseVoice (row.amount, length), noiseVoice (0.0f, length), row.amount);

    double worstStepError = 0.0;
    int changes = 0, changesOffTheGrid = 0, firstChange = -1;

    for (int i = 1000; i < length; ++i)
    {
        const double steps = degraded[(size_t) i] * row.stepsPerUnit;
        // Counted in quantiser steps, a properly quantised value is a whole number, and the
        // distance to the nearest one is the error.
        worstStepError = std::max (worstStepError, std::abs (steps - std::round (steps)));

        // A genuine change moves by at least one step, so half a step separates it from rounding
        // noise.
        if (std::abs (degraded[(size_t) i] - degraded[(size_t) i - 1]) > 0.5f / row.stepsPerUnit)
        {
            // The hold counter's position at sample 1000 is not assumed; the first change seen
            // fixes the grid. With a hold of 9 and a first change at 1007, later ones may come at
            // 1016, 1025 and so on.
            if (firstChange < 0)
                firstChange = i;
            ++changes;
            changesOffTheGrid += (i - firstChange) % row.holdSamples != 0 ? 1 : 0;
        }
    }

    EXPECT_LT (worstStepError, row.tolerance);
    EXPECT_EQ (changesOffTheGrid, 0) << "values may only change every " << row.holdSamples << " samples";
    // Noise can land on the same step twice in a row, so only half the refreshes must show a
    // change: for a hold of 9, more than 399 out of about 799.
    EXPECT_GT (changes, (length - 1000) / row.holdSamples / 2) << "a noise input changes at most refreshes";
}

// The resolution is 2 to the power 8 - 6 * amount, so 0.5 gives 32 steps per unit and 0.6 about
// 21.
INSTANTIATE_TEST_SUITE_P (
    Engine, EngineGlitch,
    ::testing::Values (GlitchCase { "SmallestStep", 0.001f, 1, std::pow (2.0f, 8.0f - 0.006f), 0.1 },
                       GlitchCase { "ShortHold", 0.18f, 2, std::pow (2.0f, 8.0f - 1.08f), 0.01 },
                       GlitchCase { "Half", 0.5f, 9, 32.0f, 0.001 },
                       GlitchCase { "JustBelowBitFlips", 0.6f, 12, std::pow (2.0f, 8.0f - 3.6f), 0.001 }),
    RowName());

TEST (EngineGlitchBypass, ZeroLeavesTheSignalAloneAndPausesTheHold)
{
    // Glitch at 0.5 for 100 samples, off for 50, on again: while off the output is
    // the clean signal, and the hold cycle picks up where it stopped.
    const auto run = [] (bool glitching)
    {
        EngineRig rig;
        rig.engine.params.waveSelect = true;
        rig.now (noteOn (60));
        Samples out;
        for (auto [amount, length] : { std::pair { 0.5f, 100 }, std::pair { 0.0f, 50 }, std::pair { 0.5f, 200 } })
        {
            // The clean run uses the same three render lengths with the effect off throughout,
            // which keeps both runs aligned sample for sample.
            rig.engine.params.glitchAmount = glitching ? amount : 0.0f;
            const auto part = rig.render (length);
            out.insert (out.end(), part.begin(), part.end());
        }
        return out;
    };

    const auto glitched = run (true), clean = run (false);

    EXPECT_TRUE (std::equal (glitched.begin() + 100, glitched.begin() + 150, clean.begin() + 100));

    const auto degraded = degradedPart (glitched, clean, 0.5f);
    // Refreshes fall on samples 8, 17, ..., 98; the counter then stands at 1 through
    // the pause, so the first refresh afterwards is 7 samples in, at 157.
    for (int i = 150; i < 157; ++i)
        EXPECT_NEAR (degraded[(size_t) i], degraded[99], 1.0e-4) << "held value kept through the pause, sample " << i;
    // At amount 0.5 there are 32 steps per unit, so 1/64 is half a step: enough to show a new
    // value was taken.
    EXPECT_GT (std::abs (degraded[157] - degraded[156]), 1.0f / 64.0f);
    // The next sample keeps the new value, so the jump at 157 was a refresh and not the hold being
    // abandoned.
    EXPECT_NEAR (degraded[158], degraded[157], 1.0e-4);
}

//==============================================================================
// Crackle

TEST (EngineCrackle, TouchingReleaseAddsAShortBurst)
{
    EngineRig rig;
    // Wakes the engine with no audible voice and renders one block first, so that only hiss and
    // hum lie under the burst.
    rig.openFilter().silentNote().render (rig.blockSize);

    rig.engine.touchReleaseSlider();
    // Long enough for the level to pass through the denormal range, near sample 1700, and end in
    // the exact zero checked last.
    const auto out = rig.render (4096);

    EXPECT_GT (peak (out, 0, 20), 0.05f) << "starts near 0.135";
    EXPECT_LT (peak (out, 200, 4096), 0.01f) << "falls below 1 % within about 90 samples, leaving the hiss";
    EXPECT_EQ (EngineInspector::crackleLevel (rig.engine), 0.0f) << "the burst ends completely";
}

TEST (EngineCrackle, EveryTouchBetweenBlocksStartsTheBurstAfreshAtFullStrength)
{
    // After 60 samples about 5 % of the previous burst remains, since 0.95 to the power 60 is
    // 0.046. That is enough to reveal a touch that adds to the remainder instead of replacing it.
    struct Row { const char* name; int samplesBefore, touches; };
    const Row rows[] {
        { "while the last burst still dies away", 60, 1 },
        { "after the last burst has ended", 4000, 1 },
        { "several at once are one burst", 60, 3 },
    };
    for (const auto& row : rows)
    {
        EngineRig rig (44100.0, 1, 20);
        rig.openFilter().silentNote().render (rig.blockSize);
        rig.engine.touchReleaseSlider();
        rig.render (row.samplesBefore);

        for (int touch = 0; touch < row.touches; ++touch)
            rig.engine.touchReleaseSlider();
        rig.render (1);
        // A single sample has been rendered, so the level is the full starting value decayed once.
        // Touches that piled up would show three times as much in the last row.
        EXPECT_EQ (EngineInspector::crackleLevel (rig.engine), EngineInspector::touchCrackle * 0.95f) << row.name;
    }
}
