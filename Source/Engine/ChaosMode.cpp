#include "ChaosMode.h"

void ChaosMode::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    chaosInterval = (int) (0.5 * sampleRate);
}

void ChaosMode::letGoOfGate (bool& gate, bool keyHeld) const
{
    if (stutterActive)
        gate = keyHeld;
}

void ChaosMode::startRandomEvent (RandomSource& random)
{
    const float choice = random.unit();

    if (choice < 0.25f)
    {
        pitchJumpSemitones = random.bipolar() * 12.0f;
        pitchJumpActive = true;
        chaosInterval = samplesFor (random.unit(), 0.5, 0.1);
    }
    else if (choice < 0.45f)
    {
        // Re-applies the last jump size (none yet until the first drawn jump).
        pitchJumpActive = true;
        chaosInterval = samplesFor (random.unit(), 0.3, 0.05);
    }
    else if (choice < 0.65f)
    {
        stutterActive = true;
        stutterLength = samplesFor (random.unit(), 0.02, 0.005);
        stutterCounter = 0;
        chaosInterval = samplesFor (random.unit(), 0.3, 0.05);
    }
    else
    {
        pitchJumpActive = true;
        chaosInterval = samplesFor (random.unit(), 1.5, 0.5);
    }
}

void ChaosMode::cancelEvents (bool& gate, bool keyHeld, RandomSource& random)
{
    pitchJumpActive = false;

    // A stutter that ends with the gate flipped open would hang a released note
    // (or mute a held one) until the next note-off; hand the gate back to the key.
    if (stutterActive)
        gate = keyHeld;

    stutterActive = false;
    chaosCounter = 0;
    chaosInterval = samplesFor (random.unit(), 0.5, 0.1);
}

int ChaosMode::samplesFor (float draw, double spreadSeconds, double minimumSeconds) const
{
    return (int) (((double) draw * spreadSeconds + minimumSeconds) * sampleRate);
}
