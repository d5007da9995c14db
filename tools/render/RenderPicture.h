#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

// A picture of a render: the waveform over time, a spectrogram below it with
// a logarithmic frequency axis, both over the same time axis, and a caption.
namespace RenderPicture
{
    // Where things lie in the picture, in pixels.
    struct Layout
    {
        static constexpr int width = 1200, height = 720;
        static constexpr int plotLeft = 70, plotRight = width - 20;
        static constexpr int captionTop = 8, captionHeight = 36;
        static constexpr int waveTop = 50, waveBottom = 230;
        static constexpr int spectrumTop = 250, spectrumBottom = 680;
        static constexpr float lowestHz = 20.0f;

        static int plotWidth() { return plotRight - plotLeft; }

        static int xForSeconds (double seconds, double totalSeconds)
        {
            const double fraction = totalSeconds > 0.0 ? seconds / totalSeconds : 0.0;
            return plotLeft + juce::jlimit (0, plotWidth() - 1, (int) (fraction * plotWidth()));
        }

        static int yForHz (double hz, double sampleRate)
        {
            const double fraction = std::log (hz / lowestHz) / std::log (sampleRate / 2.0 / lowestHz);
            return spectrumBottom - 1 - (int) std::lround (fraction * (spectrumBottom - spectrumTop - 1));
        }
    };

    // The colour of the waveform's trace.
    inline const juce::Colour waveColour { 0xff7fd3ff };

    // The signal is one channel of the render.
    juce::Image draw (const std::vector<float>& signal, double sampleRate, const juce::String& caption);

    // False when the file cannot be written.
    bool write (const juce::Image& picture, const juce::File& file);
}
