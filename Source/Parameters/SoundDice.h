#pragma once

#include "ParameterValues.h"

#include <cstdint>

// The crumble's dice, thrown on every parameter its row lets them: a small
// throw nudges a sound a little, a big one draws a new sound within each
// row's musical limits. The same seed throws the same sound everywhere.
namespace SoundDice
{
    ParameterValues nudged (const ParameterValues& sound, uint32_t seed);
    ParameterValues drawn (const ParameterValues& sound, uint32_t seed);
}
