#pragma once

// The per-block snapshot of the nine parameters, as plain values. The processor
// fills it before every block and guarantees finite values inside each range.
// It starts at the parameters' defaults: chaos compares each block with the
// one before, and a first snapshot that differed would count as a knob move.
struct EngineParams
{
    float masterTune = 0.0f, pulseWidth = 0.5f, filterCutoff = 0.8f, resonance = 0.0f,
          lfoRate = 0.1f, glitchAmount = 0.0f, release = 0.5f;
    bool waveSelect = false, chaosMode = false;
};
