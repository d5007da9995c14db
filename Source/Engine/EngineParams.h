#pragma once

#include "Parameters/ParameterValues.h"

#include <cmath>

// The per-block snapshot of the parameters, as plain values, each taken
// from its place in the parameter table. Whoever drives the engine fills it
// before every block, with finite values inside each range. It starts at the
// parameters' defaults: chaos compares each block with the one before, and a
// first snapshot that differed would count as a knob move.
struct EngineParams
{
    float masterTune   = defaultOf (ParameterIndex::masterTune);
    float pulseWidth   = defaultOf (ParameterIndex::pulseWidth);
    float filterCutoff = defaultOf (ParameterIndex::filterCutoff);
    float resonance    = defaultOf (ParameterIndex::resonance);
    float lfoRate      = defaultOf (ParameterIndex::lfoRate);
    float glitchAmount = defaultOf (ParameterIndex::glitchAmount);
    float release      = defaultOf (ParameterIndex::release);
    bool waveSelect    = defaultOf (ParameterIndex::waveSelect) > 0.5f;
    bool chaosMode     = defaultOf (ParameterIndex::chaosMode) > 0.5f;
    int noteMemory     = (int) defaultOf (ParameterIndex::noteMemory);       // 0 off, then last, lowest, highest
    bool legato        = defaultOf (ParameterIndex::legato) > 0.5f;
    bool glide         = defaultOf (ParameterIndex::glide) > 0.5f;
    float glideTime    = defaultOf (ParameterIndex::glideTime);
    bool glideAlways   = defaultOf (ParameterIndex::glideMode) < 0.5f;    // else only between joined notes
    float bendRange    = defaultOf (ParameterIndex::bendRange);
    int pressureTarget = (int) defaultOf (ParameterIndex::pressureTarget);   // 0 off, 1 vibrato, 2 cutoff, 3 both
    float pressureAmount = defaultOf (ParameterIndex::pressureAmount);
    bool mpe           = defaultOf (ParameterIndex::mpe) > 0.5f;
    bool lfoSync       = defaultOf (ParameterIndex::lfoSync) > 0.5f;
    int lfoNote        = (int) defaultOf (ParameterIndex::lfoNote);   // a place in NoteValues

    // The snapshot of the values in host order.
    static EngineParams from (const ParameterValues& values)
    {
        namespace at = ParameterIndex;
        EngineParams params { values[at::masterTune], values[at::pulseWidth], values[at::filterCutoff], values[at::resonance],
                              values[at::lfoRate], values[at::glitchAmount], values[at::release],
                              values[at::waveSelect] > 0.5f, values[at::chaosMode] > 0.5f,
                              (int) values[at::noteMemory], values[at::legato] > 0.5f, values[at::glide] > 0.5f,
                              values[at::glideTime], values[at::glideMode] < 0.5f, values[at::bendRange],
                              (int) values[at::pressureTarget], values[at::pressureAmount], values[at::mpe] > 0.5f };
        params.lfoSync = values[at::lfoSync] > 0.5f;
        params.lfoNote = (int) std::lround (values[at::lfoNote]);
        return params;
    }

    bool pressureMovesVibrato() const { return pressureTarget == 1 || pressureTarget == 3; }
    bool pressureMovesCutoff() const { return pressureTarget == 2 || pressureTarget == 3; }

private:
    static constexpr float defaultOf (size_t index) { return parameterSpecs[index].defaultValue; }
};
