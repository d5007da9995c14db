#pragma once

class RandomSource;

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

    float process (float input, const Settings& settings, RandomSource& random);

private:
    static float flipOneBit (float value, RandomSource& random);

    int glitchCounter = 0;
    float glitchHeld = 0.0f;
};
