#pragma once

#include <algorithm>
#include <cmath>

// The frequencies the two exponential knobs set, for a plain value v in 0..1:
// the one formula that the engine plays and the knobs' texts show.
namespace KnobFrequencies
{
    // The filter cutoff: 100 Hz to 18 kHz.
    inline constexpr double cutoffLowestHz = 100.0, cutoffSpan = 180.0;
    inline constexpr double log2OfCutoffSpan = 7.491853096329675;

    inline double cutoffHz (float v)
    {
        return cutoffLowestHz * std::pow (cutoffSpan, (double) v);
    }

    inline double cutoffValueFor (double hz)
    {
        return std::log (hz / cutoffLowestHz) / std::log (cutoffSpan);
    }

    // The LFO: 0.1 Hz to 100 Hz, three decades.
    inline double lfoRateHz (float v)
    {
        return std::pow (10.0, 3.0 * (double) v - 1.0);
    }

    inline double lfoRateValueFor (double hz)
    {
        return (std::log10 (hz) + 1.0) / 3.0;
    }
}

// The glide's time for its plain value v in 0..1: none at 0, 2 seconds at the
// top, on a cube so most of the knob is spent on the short times a player
// tells apart (12 ms at 0.18, 100 ms near 0.37). Below a twentieth of a
// millisecond, two samples or so, a glide is none.
namespace GlideTimes
{
    inline constexpr double longestSeconds = 2.0, shortestSeconds = 0.00005;

    inline double seconds (float v)
    {
        const double x = v;
        return longestSeconds * x * x * x;
    }

    inline bool isNone (float v)
    {
        return seconds (v) < shortestSeconds;
    }

    inline double valueFor (double secondsWanted)
    {
        return std::cbrt (std::max (0.0, secondsWanted) / longestSeconds);
    }
}
