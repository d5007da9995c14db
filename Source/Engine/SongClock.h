#pragma once

#include <cmath>

// Where the host's song stands, in words every format can be put into.
struct SongTransport
{
    double beatsPerMinute = 120.0;
    double quarters = 0.0;            // from the song's start
    double barStartQuarters = 0.0;    // where the bar that holds `quarters` began
    bool playing = false;
};

// The song's time as the engine keeps it between the host's reports: it runs
// at the host's tempo always, takes the host's position while the transport
// plays and, while it is stopped, runs on from where it was, so whatever
// follows it never jumps when the host stops. With no host telling it
// anything it is a song at 120 BPM that started when the engine did.
class SongClock
{
public:
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        updateQuartersPerSample();
    }

    void follow (const SongTransport& transport)
    {
        // A tempo no host means (none, or beyond any music) keeps the one before.
        if (transport.beatsPerMinute >= lowestTempo && transport.beatsPerMinute <= highestTempo)
            beatsPerMinute = transport.beatsPerMinute;
        updateQuartersPerSample();

        // A place no song can be at (not a number, or past any song) is
        // passed over; a bar start that cannot hold it is taken as 4/4's.
        if (transport.playing && std::abs (transport.quarters) <= furthestQuarters)
        {
            quarters = transport.quarters;
            const bool barStartFits = transport.barStartQuarters <= transport.quarters
                                      && transport.quarters - transport.barStartQuarters <= furthestQuarters;
            barStart = barStartFits ? transport.barStartQuarters : 4.0 * std::floor (quarters / 4.0);
        }
    }

    void advance (int samples) { quarters += (double) samples * perSample; }

    double tempo() const { return beatsPerMinute; }
    double quartersPerSample() const { return perSample; }

    // The song's position a number of samples on from where the clock stands.
    double quartersAfter (int samples) const { return quarters + (double) samples * perSample; }
    double barStartQuarters() const { return barStart; }

    static constexpr double lowestTempo = 1.0, highestTempo = 1000.0;

    // A day at the highest tempo: far past any song, and near enough to zero
    // that a double still places a sample within it.
    static constexpr double furthestQuarters = 1000.0 * 60.0 * 24.0;

private:
    void updateQuartersPerSample() { perSample = beatsPerMinute / (60.0 * sampleRate); }

    double sampleRate = 44100.0;
    double beatsPerMinute = 120.0;
    double perSample = 120.0 / (60.0 * 44100.0);
    double quarters = 0.0, barStart = 0.0;
};
