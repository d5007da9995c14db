#pragma once

#include "EngineParams.h"
#include "RandomSource.h"

// Random pitch jumps and gate stutters thrown at random intervals while the
// chaos switch is on; touching any tone knob calls them off. In time with the
// song (the LFO's sync on) each event falls on a sixteenth of the song
// instead, its interval rounded to whole sixteenths; what is drawn stays
// drawn the same way.
class ChaosMode
{
public:
    void prepare (double newSampleRate);

    // One rendered sample with chaos on: may start or cancel events and flip
    // the gate. keyHeld (the key, or the pedal) is what the gate returns to
    // when a stutter ends.
    void step (const EngineParams& params, bool& gate, bool keyHeld, RandomSource& random)
    {
        if (params.lfoSync ? gridEventDue() : freeEventDue())
            startRandomEvent (random);

        if (params.lfoSync)
            songQuarters += quartersPerSample;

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

    // At the start of every segment the LFO's sync is on: where the song
    // stands at its first sample and how far it moves each sample.
    void followSong (double quarters, double quartersPerSampleNow);

    // The sync switched off: the events run on their own timer again.
    void leaveSong();

    // Chaos switched off: a stutter may stay flagged for when it comes back on,
    // but it must not keep a released note chopping (or a held one silent).
    void letGoOfGate (bool& gate, bool keyHeld) const;

    bool isPitchJumpActive() const { return pitchJumpActive; }
    float getPitchJumpSemitones() const { return pitchJumpSemitones; }

    static constexpr double sixteenth = 0.25;   // in quarter notes

private:
    bool freeEventDue()
    {
        if (++chaosCounter < chaosInterval)
            return false;
        chaosCounter = 0;
        return true;
    }

    // A thousandth of a sample at any usable tempo: the sample on a grid line
    // counts as on it, whatever the rounding of the song's position.
    bool gridEventDue() const { return songQuarters >= nextGridEvent - quartersPerSample * 1.0e-3; }

    void scheduleOnGrid();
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
            || now.glitchAmount != before.glitchAmount
            || now.lfoNote != before.lfoNote;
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

    bool followingSong = false;
    double songQuarters = 0.0, quartersPerSample = 0.0, nextGridEvent = 0.0;
};
