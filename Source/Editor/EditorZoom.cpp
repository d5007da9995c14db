/*
 * Maps any zoom or window size to one of the fixed steps, and stores the chosen step as percentage
 * text. Every zoom passes through nearestStep before it is moved or stored, so the functions here
 * return or keep only values from the list. The searches rely on the steps standing in ascending
 * order.
 */
#include "EditorZoom.h"

#include "EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace EditorZoom
{
    float nearestStep (float zoom)
    {
        // Comparisons with NaN are all false, and infinity is equally far from every step, so the
        // search below would settle on 0.75.
        if (! std::isfinite (zoom))
            return unzoomed;
        // On a tie the earlier, smaller step wins: 1.125 gives 1.0.
        return *std::min_element (steps.begin(), steps.end(), [zoom] (float a, float b)
        {
            return std::abs (a - zoom) < std::abs (b - zoom);
        });
    }

    float stepBeside (float zoom, int direction)
    {
        // The find cannot fail, as nearestStep returns an element of steps or unzoomed, which is
        // one too.
        const auto current = std::find (steps.begin(), steps.end(), nearestStep (zoom)) - steps.begin();
        const auto beside = std::clamp<std::ptrdiff_t> (current + (direction > 0 ? 1 : direction < 0 ? -1 : 0),
                                                        0, (std::ptrdiff_t) steps.size() - 1);
        return steps[(size_t) beside];
    }

    float stepFitting (int width, int height, float hostScale)
    {
        if (! std::isfinite (hostScale) || hostScale <= 0.0f)
            hostScale = 1.0f;
        // The tighter side decides: 1500 x 750 gives min (2.0, 1.5) = 1.5, and at a host scale of
        // 1.5 the step is 1.0. The nearest step may be larger than the fit, as 1.4 becomes 1.5;
        // largestStepInside never exceeds the size while a smaller step fits.
        const auto fit = std::min ((float) width / (float) EditorLayout::width, (float) height / (float) EditorLayout::height);
        return nearestStep (fit / hostScale);
    }

    float largestStepInside (int width, int height, float hostScale)
    {
        if (! std::isfinite (hostScale) || hostScale <= 0.0f)
            hostScale = 1.0f;
        // Searches from the largest down. For 1000 x 700 at scale 1, 2.0 and 1.5 are too big, and
        // 1.25 (938 x 625) is taken.
        const auto inside = std::find_if (steps.rbegin(), steps.rend(), [&] (float step)
        {
            const auto size = panelSizeAt (step * hostScale);
            return size.getWidth() <= width && size.getHeight() <= height;
        });
        return inside != steps.rend() ? *inside : steps.front();
    }

    // Rounded up, so the panel is never cut; a hair's tolerance keeps whole sizes whole.
    juce::Rectangle<int> panelSizeAt (float scale)
    {
        const auto whole = [scale] (int length) { return (int) std::ceil ((float) length * scale - 0.001f); };
        return { whole (EditorLayout::width), whole (EditorLayout::height) };
    }

    juce::String percentText (float zoom)
    {
        return juce::String (juce::roundToInt (zoom * 100.0f));
    }

    float remembered (const UserSettings& settings)
    {
        // Only the exact text of a step counts, so "130" gives 1.0. That is why remember stores
        // the nearest step: 1.3 is kept as "125".
        const auto text = settings.get (settingsKey).trim();
        for (const auto step : steps)
            if (text == percentText (step))
                return step;
        return unzoomed;
    }

    bool remember (const UserSettings& settings, float zoom)
    {
        return settings.set (settingsKey, percentText (nearestStep (zoom)));
    }
}
