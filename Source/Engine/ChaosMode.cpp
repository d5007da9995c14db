#include "ChaosMode.h"

#include <algorithm>
#include <cmath>

void ChaosMode::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    chaosInterval = (int) (0.5 * sampleRate);
}

// The longest interval drawn, and a sixteenth to round it: an event planned
// further off, or already behind, means the song jumped (a loop, a locate),
// and the event is planned again from where the song is now.
void ChaosMode::followSong (double quarters, double quartersPerSampleNow)
{
    const double longestWait = 2.0 * sampleRate * quartersPerSampleNow + sixteenth;
    const bool planned = followingSong && nextGridEvent >= quarters - quartersPerSampleNow
                         && nextGridEvent <= quarters + longestWait;
    songQuarters = quarters;
    quartersPerSample = quartersPerSampleNow;
    followingSong = true;

    if (! planned)
    {
        chaosInterval = std::max (0, chaosInterval - chaosCounter);
        scheduleOnGrid();
    }
}

void ChaosMode::leaveSong()
{
    if (followingSong)
        chaosCounter = 0;
    followingSong = false;
}

// The interval just drawn, in the song's time, to the nearest line of the
// grid at least one sixteenth on.
void ChaosMode::scheduleOnGrid()
{
    const double afterInterval = songQuarters + (double) chaosInterval * quartersPerSample;
    const double nextLine = (std::floor (songQuarters / sixteenth) + 1.0) * sixteenth;
    nextGridEvent = std::max (nextLine, std::round (afterInterval / sixteenth) * sixteenth);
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

    if (followingSong)
        scheduleOnGrid();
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

    if (followingSong)
        scheduleOnGrid();
}

int ChaosMode::samplesFor (float draw, double spreadSeconds, double minimumSeconds) const
{
    return (int) (((double) draw * spreadSeconds + minimumSeconds) * sampleRate);
}
