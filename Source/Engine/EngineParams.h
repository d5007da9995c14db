#pragma once

#include "Parameters/ParameterValues.h"

// The per-block snapshot of the nine parameters, as plain values. Whoever
// drives the engine fills it before every block, with finite values inside
// each range. It starts at the parameters' defaults: chaos compares each
// block with the one before, and a first snapshot that differed would count
// as a knob move.
struct EngineParams
{
    float masterTune = 0.0f, pulseWidth = 0.5f, filterCutoff = 0.8f, resonance = 0.0f,
          lfoRate = 0.1f, glitchAmount = 0.0f, release = 0.5f;
    bool waveSelect = false, chaosMode = false;

    // The snapshot of the nine values in host order.
    static EngineParams from (const ParameterValues& values)
    {
        return { values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                 values[7] > 0.5f, values[8] > 0.5f };
    }
};

static_assert (! parameterSpecs[6].isSwitch() && parameterSpecs[7].isSwitch() && parameterSpecs[8].isSwitch(),
               "the seven knobs and sliders come first, then the two switches");
