#pragma once

#include "EngineParams.h"
#include "RandomSource.h"

// Random pitch jumps and gate stutters thrown at random intervals while the
// chaos switch is on; touching any tone knob calls them off.
class ChaosMode
{
public:
    void prepare (double newSampleRate);

    // One rendered sample with chaos on: may start or cancel events and flip
    // the gate. keyHeld (the key, or the pedal) is what the gate returns to
    // when a stutter ends.
    void step (const EngineParams& params, bool& gate, bool keyHeld, RandomSource& random)
    {
        if (++chaosCounter >= chaosInterval)
        {
            chaosCounter = 0;
            startRandomEvent (random);
        }

        // Checked after the timer so a knob movement also cancels an event drawn now.
        if (! knobsSettled)
        {
            if (watchedKnobsMoved (params, lastParams))
                cancelEvents (gate, keyHeld, random);

            lastParams = params;
            knobsSettled = ! watchedKnobsMoved (params, params);
        }

        if (stutterActive)
        {
            const int samplesSinceToggle = stutterCounter++;

            // The stutter chops a held note; once the key is up it never
            // opens the gate again, or the released note would sound on until
            // a knob moved.
            if (samplesSinceToggle >= stutterLength)
            {
                stutterCounter = 0;
                gate = keyHeld && ! gate;
            }
        }
    }

    // The knobs only move between segments: within one, once a step has seen
    // the snapshot, the next steps would compare it with itself (a NaN never
    // settles, and keeps cancelling, as it would sample by sample).
    void knobsMayHaveMoved() { knobsSettled = false; }

    // Chaos switched off: a stutter may stay flagged for when it comes back on,
    // but it must not keep a released note chopping (or a held one silent).
    void letGoOfGate (bool& gate, bool keyHeld) const;

    bool isPitchJumpActive() const { return pitchJumpActive; }
    float getPitchJumpSemitones() const { return pitchJumpSemitones; }

private:
    void startRandomEvent (RandomSource& random);
    void cancelEvents (bool& gate, bool keyHeld, RandomSource& random);
    int samplesFor (float draw, double spreadSeconds, double minimumSeconds) const;

    // Exact comparison on purpose: any movement at all counts, and so does a NaN.
    static bool watchedKnobsMoved (const EngineParams& now, const EngineParams& before)
    {
        return now.masterTune != before.masterTune
            || now.pulseWidth != before.pulseWidth
            || now.filterCutoff != before.filterCutoff
            || now.resonance != before.resonance
            || now.lfoRate != before.lfoRate
            || now.glitchAmount != before.glitchAmount;
    }

    double sampleRate = 44100.0;
    int chaosCounter = 0;
    int chaosInterval = 0;
    bool pitchJumpActive = false;
    float pitchJumpSemitones = 0.0f;
    bool stutterActive = false;
    int stutterCounter = 0;
    int stutterLength = 0;
    EngineParams lastParams;
    bool knobsSettled = false;
};
