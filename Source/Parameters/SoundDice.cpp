/*
 * Turns a seed into changed parameter values, repeatably. Both entry points copy the sound, then
 * walk the rows in host order, taking one number from a fresh generator for each row they change.
 * A skipped row keeps its value and takes no number, so holding or moving a row shifts the throws
 * of those after it for the same seed.
 */
#include "SoundDice.h"

#include <algorithm>
#include <cmath>

namespace
{
    // SplitMix64: tiny, and the same numbers on every platform and compiler,
    // which the standard library's distributions do not promise.
    class Dice
    {
    public:
        explicit Dice (uint32_t seed) : state (seed) {}

        // Uniform in [0, 1).
        float next()
        {
            auto z = (state += 0x9e3779b97f4a7c15ull);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            z ^= z >> 31;
            // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and
            // rounding never reaches 1.
            return (float) (z >> 40) / (float) (1u << 24);
        }

    private:
        uint64_t state;
    };

    float fractionOf (const ParameterSpec& spec, float value)
    {
        return (value - spec.minimum) / (spec.maximum - spec.minimum);
    }

    float onGrid (const ParameterSpec& spec, float fraction)
    {
        const auto plain = spec.minimum + std::clamp (fraction, 0.0f, 1.0f) * (spec.maximum - spec.minimum);
        const auto grid = spec.dice.grid > 0.0f ? spec.dice.grid : parameterStep;
        const auto snapped = spec.minimum + std::round ((plain - spec.minimum) / grid) * grid;
        // Rounding can overshoot where the range is no whole number of steps: from 0 to 10 by 4,
        // 10 rounds to 12 and is clamped back.
        return *legalValue (spec, std::clamp (snapped, spec.minimum, spec.maximum));
    }

    float nudgedValue (const ParameterSpec& spec, float value, Dice& dice)
    {
        // Maps [0, 1) to [-nudge, nudge), a share of the range: a draw of 0.75 moves up by half
        // the nudge.
        const auto offset = (2.0f * dice.next() - 1.0f) * spec.dice.nudge;
        return onGrid (spec, fractionOf (spec, value) + offset);
    }

    float drawnValue (const ParameterSpec& spec, Dice& dice)
    {
        if (spec.isSwitch())
            return dice.next() < 0.5f ? spec.minimum : spec.maximum;
        return onGrid (spec, spec.dice.low + dice.next() * (spec.dice.high - spec.dice.low));
    }
}

ParameterValues SoundDice::nudged (const ParameterValues& sound, uint32_t seed)
{
    Dice dice (seed);
    auto result = sound;
    for (size_t i = 0; i < result.size(); ++i)
        if (const auto& spec = parameterSpecs[i]; ! spec.dice.held && ! spec.isSwitch())
            result[i] = nudgedValue (spec, sound[i], dice);
    return result;
}

ParameterValues SoundDice::drawn (const ParameterValues& sound, uint32_t seed)
{
    Dice dice (seed);
    auto result = sound;
    for (size_t i = 0; i < result.size(); ++i)
        if (const auto& spec = parameterSpecs[i]; ! spec.dice.held)
            result[i] = drawnValue (spec, dice);
    return result;
}
