#pragma once

#include "RandomSource.h"

#include <cmath>

// Amplitude quantiser, sample-and-hold and rare bit flips, blended over the
// clean signal: the instrument's crushed, broken-converter character.
class GlitchStage
{
public:
    struct Settings
    {
        bool enabled = false;
        bool flipsBits = false;
        float stepsPerUnit = 256.0f;   // quantiser resolution
        int holdLength = 0;            // extra samples each held value repeats
        float flipChance = 0.0f;
        float dryGain = 1.0f, wetGain = 0.0f;
    };

    static Settings settingsFor (float glitchAmount);

    float process (float input, const Settings& settings, RandomSource& random)
    {
        if (! settings.enabled)
            return input;

        const int samplesHeld = glitchCounter++;

        if (samplesHeld >= settings.holdLength)
        {
            glitchHeld = roundHalfAwayFromZero (settings.stepsPerUnit * input) / settings.stepsPerUnit;
            glitchCounter = 0;
        }

        float degraded = glitchHeld;

        if (settings.flipsBits && settings.flipChance > random.unit())
            degraded = flipOneBit (degraded, random);

        return settings.dryGain * input + settings.wetGain * degraded;
    }

    // std::round, sign of zero included, without the library call it costs
    // on a baseline x86-64 build.
    static float roundHalfAwayFromZero (float x)
    {
        if (! (std::abs (x) < 8388608.0f))   // 2^23 and beyond are whole already (or not numbers)
            return x;

        const float whole = std::copysign ((float) (int) x, x);
        const float rest = x - whole;
        return rest >= 0.5f ? whole + 1.0f : (rest <= -0.5f ? whole - 1.0f : whole);
    }

private:
    static float flipOneBit (float value, RandomSource& random);

    int glitchCounter = 0;
    float glitchHeld = 0.0f;
};
