#pragma once

#include "FastMath.h"
#include "Parameters/KnobFrequencies.h"

#include <algorithm>
#include <array>

// Four saturating one-pole stages in series with the last stage fed back to the
// input: the worn low-pass that everything in the instrument passes through.
class LadderFilter
{
public:
    struct Coefficients
    {
        double g = 0.001;        // per-stage one-pole coefficient
        double feedback = 0.0;   // how much of the fourth stage is taken from the input
    };

    // What the cutoff mapping needs from the rate and the resonance, once per
    // block, so a cutoff swept by the LFO costs no library call per sample.
    struct Sweep
    {
        double radiansPerHz = 0.0;
        float resonance = 0.0f;
    };

    // cutoff is the normalised 0..1 position after the LFO sweep and the limit.
    static Coefficients coefficientsFor (float cutoff, float resonance, double sampleRate);
    static Sweep sweepFor (float resonance, double sampleRate);

    // The same mapping through a polynomial exponential instead of pow: equal
    // to about one part in 1e9, cheap enough for every sample.
    static Coefficients sweptCoefficientsFor (float cutoff, const Sweep& sweep)
    {
        using namespace KnobFrequencies;
        const double cutoffHz = std::clamp (cutoffLowestHz * fastmath::exp2 ((double) cutoff * log2OfCutoffSpan), 20.0, 19000.0);
        const double g = std::clamp (cutoffHz * sweep.radiansPerHz, 0.001, 0.999);

        // No resonance, no feedback, and no division to find that out.
        return { g, sweep.resonance > 0.0f ? feedbackFor (sweep.resonance, g) : 0.0 };
    }

    // Rational tanh look-alike that meets +-1 exactly at +-3. Clamping first
    // gives exactly +-1 beyond +-3 (3 x 36 / 108), with no branch to mispredict
    // on a signal that crosses the knee.
    static double saturate (double v)
    {
        v = std::min (std::max (v, -3.0), 3.0);
        return v * (27.0 + v * v) / (27.0 + 9.0 * v * v);
    }

    // Each stage's saturated state is kept for the next sample, and each
    // stage's own term is taken off before the new input arrives, so between
    // one sample's feedback and the next only the saturations and a
    // multiply-add per stage run in a row.
    float process (float input, const Coefficients& coefficients)
    {
        const double g = coefficients.g;
        auto& [s1, s2, s3, s4] = ladderStages;
        auto& [t1, t2, t3, t4] = saturatedStages;

        const double rest1 = s1 - g * t1, rest2 = s2 - g * t2, rest3 = s3 - g * t3, rest4 = s4 - g * t4;
        s1 = rest1 + g * saturateTwice ((double) input - coefficients.feedback * s4);
        t1 = saturate (s1);
        s2 = rest2 + g * t1;
        t2 = saturate (s2);
        s3 = rest3 + g * t2;
        t3 = saturate (s3);
        s4 = rest4 + g * t3;
        t4 = saturate (s4);

        return (float) s4;
    }

    // saturate (saturate (v)) as one fraction, so the input's two saturations
    // cost one division. With w = n / d the outer curve is
    // n (27 d^2 + n^2) / (d (27 d^2 + 9 n^2)); the outer clamp never acts,
    // since the inner curve stays within +-1.
    static double saturateTwice (double v)
    {
        v = std::min (std::max (v, -3.0), 3.0);
        const double v2 = v * v;
        const double n = v * (27.0 + v2), d = 27.0 + 9.0 * v2;
        const double n2 = n * n, d2 = 27.0 * d * d;
        return n * (d2 + n2) / (d * (d2 + 9.0 * n2));
    }

    void reset();

private:
    static double feedbackFor (float resonance, double g)
    {
        const double feedback = 3.99 * (double) resonance * (1.0 - 0.15 * g * g);

        // The fed-back fourth stage is one sample late, so at half the sample rate
        // the loop turns positive, and each stage still passes g / (2 - g) there.
        // As g nears 1 that makes the ladder scream at Nyquist on hiss alone; cap
        // the feedback only where its Nyquist loop gain would pass the safe limit,
        // and leave the resonance untouched everywhere below.
        const double stageGainAtNyquist = g / (2.0 - g);
        const double squared = stageGainAtNyquist * stageGainAtNyquist;
        const double loopGainPerFeedback = squared * squared;
        return std::min (feedback, maxNyquistLoopGain / loopGainPerFeedback);
    }

    // The most loop gain allowed at half the sample rate: enough below one that
    // the ladder cannot sing there at any rate, and only just below the point
    // where it would, so the cap touches little more than the top of the range.
    static constexpr double maxNyquistLoopGain = 0.85;

    std::array<double, 4> ladderStages {};
    std::array<double, 4> saturatedStages {};   // saturate() of each stage, always in step
};
