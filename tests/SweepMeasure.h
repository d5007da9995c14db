#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// How a listener follows the LFO's sweep of a low filter in a held note: the
// level in short windows, which rises as the cutoff lets more of the
// harmonics through, and the moments it rises through its middle, once a cycle.
namespace sweepmeasure
{
    inline std::vector<double> levelCurve (const std::vector<float>& y, int window, int hop)
    {
        std::vector<double> curve;
        for (size_t start = 0; start + (size_t) window <= y.size(); start += (size_t) hop)
        {
            double level = 0.0;
            for (size_t i = start; i < start + (size_t) window; ++i)
                level += (double) y[i] * y[i];
            curve.push_back (std::sqrt (level / window));
        }
        return curve;
    }

    // The times, in seconds from the first sample, at which the level
    // rises through the middle of its range, each placed between the windows'
    // centres. A rise counts only once the level has been down in the lowest
    // quarter of its range since the last, so the hiss shaking it near the
    // middle makes no rise of its own; nor does one closer than `shortest`
    // seconds to the one before.
    inline std::vector<double> risingMoments (const std::vector<float>& y, double sampleRate, double shortest)
    {
        const int window = std::max (16, (int) (0.03 * sampleRate)), hop = std::max (1, window / 32);
        const auto curve = levelCurve (y, window, hop);
        if (curve.size() < 2)
            return {};
        const auto [low, high] = std::minmax_element (curve.begin(), curve.end());
        const double middle = 0.5 * (*low + *high), bottom = *low + 0.25 * (*high - *low);

        std::vector<double> moments;
        bool down = curve.front() < bottom;
        for (size_t i = 1; i < curve.size(); ++i)
        {
            down = down || curve[i] < bottom;
            if (down && curve[i - 1] < middle && curve[i] >= middle)
            {
                const double fraction = (middle - curve[i - 1]) / (curve[i] - curve[i - 1]);
                const double at = (((double) (i - 1) + fraction) * hop + 0.5 * window) / sampleRate;
                if (moments.empty() || at - moments.back() >= shortest)
                    moments.push_back (at);
                down = false;
            }
        }
        return moments;
    }

    // Where in its cycle the song stood at each moment (seconds from a
    // render's start, where the song stood at `startQuarters`, moving
    // `quartersPerSecond`), from -0.5 to 0.5 of a cycle of `cycleQuarters`.
    inline std::vector<double> cyclePlaces (const std::vector<double>& moments, double quartersPerSecond, double startQuarters,
                                            double cycleQuarters)
    {
        std::vector<double> places;
        for (const double at : moments)
        {
            const double cycles = (startQuarters + at * quartersPerSecond) / cycleQuarters;
            places.push_back (cycles - std::round (cycles));
        }
        return places;
    }

    // The mean time from one rise to the next, or 0 with fewer than two.
    inline double meanPeriod (const std::vector<double>& moments)
    {
        return moments.size() < 2 ? 0.0 : (moments.back() - moments.front()) / (double) (moments.size() - 1);
    }
}
