#pragma once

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

    // cutoff is the normalised 0..1 position after the LFO sweep and the limit.
    static Coefficients coefficientsFor (float cutoff, float resonance, double sampleRate);

    // Rational tanh look-alike that meets +-1 exactly at +-3.
    static double saturate (double v);

    float process (float input, const Coefficients& coefficients);
    void reset();

private:
    static double feedbackFor (float resonance, double g);

    std::array<double, 4> ladderStages {};
};
