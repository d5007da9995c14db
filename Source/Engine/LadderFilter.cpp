#include "LadderFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;

    // The most loop gain allowed at half the sample rate: enough below one that
    // the ladder cannot sing there at any rate, and only just below the point
    // where it would, so the cap touches little more than the top of the range.
    constexpr double maxNyquistLoopGain = 0.85;
}

LadderFilter::Coefficients LadderFilter::coefficientsFor (float cutoff, float resonance, double sampleRate)
{
    // 100 Hz to 18 kHz on an exponential knob, without pre-warping: the top of
    // the range simply runs into the g limit at ordinary rates.
    const double cutoffHz = std::clamp (100.0 * std::pow (180.0, (double) cutoff), 20.0, 19000.0);
    const double g = std::clamp (cutoffHz / sampleRate * pi, 0.001, 0.999);
    return { g, feedbackFor (resonance, g) };
}

double LadderFilter::feedbackFor (float resonance, double g)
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

double LadderFilter::saturate (double v)
{
    if (v > 3.0)
        return 1.0;

    if (v < -3.0)
        return -1.0;

    return v * (27.0 + v * v) / (27.0 + 9.0 * v * v);
}

float LadderFilter::process (float input, const Coefficients& coefficients)
{
    const double g = coefficients.g;
    auto& [s1, s2, s3, s4] = ladderStages;

    const double drive = saturate ((double) input - coefficients.feedback * s4);
    s1 += g * (saturate (drive) - saturate (s1));
    s2 += g * (saturate (s1) - saturate (s2));
    s3 += g * (saturate (s2) - saturate (s3));
    s4 += g * (saturate (s3) - saturate (s4));

    return (float) s4;
}

void LadderFilter::reset()
{
    ladderStages = {};
}
