#pragma once

// The per-block snapshot of the nine parameters, as plain values. The processor
// fills it before every block and guarantees finite values inside each range.
struct EngineParams
{
    float masterTune = 0.0f, pulseWidth = 0.5f, filterCutoff = 1.0f, resonance = 0.0f,
          lfoRate = 0.0f, glitchAmount = 0.0f, release = 0.5f;
    bool waveSelect = false, chaosMode = false;
};
