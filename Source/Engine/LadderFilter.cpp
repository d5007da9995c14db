#include "LadderFilter.h"

#include "Parameters/KnobFrequencies.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
}

LadderFilter::Coefficients LadderFilter::coefficientsFor (float cutoff, float resonance, double sampleRate)
{
    // No pre-warping: the top of the range simply runs into the g limit at
    // ordinary rates.
    const double cutoffHz = std::clamp (KnobFrequencies::cutoffHz (cutoff), 20.0, 19000.0);
    const double g = std::clamp (cutoffHz / sampleRate * pi, 0.001, 0.999);
    return { g, feedbackFor (resonance, g) };
}

LadderFilter::Sweep LadderFilter::sweepFor (float resonance, double sampleRate)
{
    return { pi / sampleRate, resonance };
}

void LadderFilter::reset()
{
    ladderStages = {};
    saturatedStages = {};
}
