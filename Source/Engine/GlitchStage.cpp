#include "GlitchStage.h"

#include <cstdint>

GlitchStage::Settings GlitchStage::settingsFor (float glitchAmount)
{
    const float a = glitchAmount;
    Settings settings;

    // Below the knob's first step the stage is bypassed and its hold state waits.
    settings.enabled = a >= 0.001f;
    settings.flipsBits = a > 0.6f;
    settings.stepsPerUnit = std::pow (2.0f, 8.0f - 6.0f * a);
    settings.holdLength = (int) (a * a * 32.0f);
    settings.flipChance = a * 0.002f;
    settings.dryGain = 1.0f - 0.7f * a;
    settings.wetGain = 0.7f * a;
    return settings;
}

float GlitchStage::flipOneBit (float value, RandomSource& random)
{
    // Treat the held value as an 8-bit converter word and corrupt one of its
    // seven lower bits, like a bad data line; the sign bit is spared.
    const int bit = (int) (random.unit() * 7.0f);
    const auto word = (uint8_t) ((int) (value * 127.0f));
    const auto corrupted = (int8_t) (uint8_t) (word ^ (1u << bit));
    return (float) corrupted / 127.0f;
}
