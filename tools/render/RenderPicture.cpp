/*
 * Turns one channel of audio into an annotated image and encodes images as PNG. draw paints
 * background, waveform, spectrogram, axes and caption in that order on one image, taking its
 * positions from Layout so that all parts share the same time axis. For each spectrogram column,
 * spectrumAround measures one frame of signal, and heat turns its blended levels into pixel
 * colours. Nothing is kept between calls.
 */
#include "RenderPicture.h"

#include "Analysis/FourierTransform.h"
#include "Files/WholeFileWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace RenderPicture
{
namespace
{
    // The order is the base-2 logarithm of the frame length, giving 2048 samples. At 48 kHz a
    // frame lasts about 43 ms and bins lie about 23.4 Hz apart; one order more would halve the
    // spacing but blur time twice as much.
    constexpr int fftOrder = 11;
    constexpr int fftSize = 1 << fftOrder;

    // The quietest level the spectrogram shows; hiss sits well above it.
    constexpr float floorDecibels = -110.0f;

    const juce::Colour background (0xff101418), panel (0xff000000), grid (0xff3a424a), text (0xffd8dde2);

    // Level in decibels of each frequency bin of a Hann-windowed frame
    // centred on a sample; a full-scale sine reads about 0 dB.
    std::vector<float> spectrumAround (const std::vector<float>& signal, juce::int64 centre)
    {
        std::vector<std::complex<float>> frame (fftSize);
        for (int i = 0; i < fftSize; ++i)
        {
            const auto at = centre - fftSize / 2 + i;
            // Frames near either end reach past the signal, and those positions count as silence.
            // The bounds test also makes an empty signal valid input.
            const float sample = at >= 0 && at < (juce::int64) signal.size() ? signal[(size_t) at] : 0.0f;
            // The window is 0 at the frame's first sample and 1 at its centre, i = 1024, which
            // limits the leakage a hard cut would spread over other bins.
            const float window = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) fftSize);
            frame[(size_t) i] = sample * window;
        }
        fourierTransform (frame);

        // For real input the upper half of the transform mirrors the lower, so 1024 bins hold
        // everything. The factor 4 / fftSize undoes two halvings: a sine splits between both
        // halves, and the window averages one half.
        std::vector<float> decibels (fftSize / 2);
        for (size_t bin = 0; bin < decibels.size(); ++bin)
            decibels[bin] = juce::Decibels::gainToDecibels (std::abs (frame[bin]) * 4.0f / (float) fftSize, floorDecibels);
        return decibels;
    }

    // Quiet is black, then violet, red, orange, and loud is pale yellow.
    juce::Colour heat (float decibels)
    {
        // Maps the range from the floor to 0 dB onto 0 to 1. For example, -55 dB gives 0.5, hence
        // position 2 and exactly the third colour.
        const float level = juce::jlimit (0.0f, 1.0f, (decibels - floorDecibels) / -floorDecibels);
        static const juce::Colour stops[] { juce::Colour (0xff000000), juce::Colour (0xff3b0f70), juce::Colour (0xffb5367a),
                                            juce::Colour (0xfffb8861), juce::Colour (0xfffcfdbf) };
        const float position = level * (float) (std::size (stops) - 1);
        // The cap leaves a next stop to blend with: at 0 dB position is 4, index becomes 3 and the
        // blend reaches the last colour in full.
        const auto index = std::min ((size_t) position, std::size (stops) - 2);
        return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
    }

    // Picks the smallest listed step that divides the duration into at most 12 intervals, so
    // labels don't crowd. For 30 seconds a step of 2 gives 15 intervals, too many, so 5 is chosen.
    double timeTickStep (double totalSeconds)
    {
        for (double step : { 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
            if (totalSeconds / step <= 12.0)
                return step;
        return 1200.0;
    }

    juce::String hzLabel (double hz)
    {
        return hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String ((int) hz);
    }

    void drawWaveform (juce::Graphics& g, const std::vector<float>& signal)
    {
        const int middle = (Layout::waveTop + Layout::waveBottom) / 2;
        const float halfHeight = (float) (Layout::waveBottom - Layout::waveTop) / 2.0f;
        // Rows count downwards, so positive samples are subtracted from the middle. With Layout's
        // values, +1 lands on row 50 and -1 would land on 230, which the outer limit pulls back to
        // 229, the last row of the panel.
        const auto rowFor = [&] (float sample) {
            return juce::jlimit (Layout::waveTop, Layout::waveBottom - 1, middle - (int) std::lround (juce::jlimit (-1.0f, 1.0f, sample) * halfHeight));
        };

        g.setColour (grid);
        g.fillRect (Layout::plotLeft, middle, Layout::plotWidth(), 1);

        g.setColour (waveColour);
        const auto total = (juce::int64) signal.size();
        for (int column = 0; column < Layout::plotWidth(); ++column)
        {
            const auto begin = total * column / Layout::plotWidth();
            // With fewer samples than columns a slice could be empty; at least one sample is
            // taken, so neighbouring columns then repeat it.
            const auto end = std::max (begin + 1, total * (column + 1) / Layout::plotWidth());
            // Reached only for an empty signal, where there is no element for minmax_element to
            // return.
            if (begin >= total)
                break;
            // Drawing the span between the extremes keeps a one-sample peak visible however many
            // samples share the column.
            const auto [lowest, highest] = std::minmax_element (signal.begin() + begin, signal.begin() + std::min (end, total));
            // Silent columns leave the grey centre line showing.
            if (*lowest == 0.0f && *highest == 0.0f)
                continue;
            const int top = rowFor (*highest), bottom = rowFor (*lowest);
            g.fillRect (Layout::plotLeft + column, top, 1, bottom - top + 1);
        }
    }

    void drawSpectrogram (juce::Image& picture, const std::vector<float>& signal, double sampleRate)
    {
        const auto total = (juce::int64) signal.size();
        for (int column = 0; column < Layout::plotWidth(); ++column)
        {
            // Takes the frame at the middle of the column's time slice: with 11100 samples, column
            // 0 covers 0 to 9 and is centred on 5.
            const auto decibels = spectrumAround (signal, total * (2 * column + 1) / (2 * Layout::plotWidth()));
            for (int y = Layout::spectrumTop; y < Layout::spectrumBottom; ++y)
            {
                const double bottomHz = Layout::lowestHz, topHz = sampleRate / 2.0;
                // Runs from 0 on the bottom row to 1 on the top row, the inverse of
                // Layout::yForHz, so the axis ticks match the pixels.
                const double fraction = (double) (Layout::spectrumBottom - 1 - y) / (Layout::spectrumBottom - Layout::spectrumTop - 1);
                const double hz = bottomHz * std::pow (topHz / bottomHz, fraction);
                // Low notes fall between the coarse bins; blending neighbours keeps them from looking like steps.
                const double bin = std::min ((double) decibels.size() - 1.001, hz * fftSize / sampleRate);
                const auto below = (size_t) bin;
                const float blend = (float) (bin - (double) below);
                picture.setPixelAt (Layout::plotLeft + column, y, heat (decibels[below] + blend * (decibels[below + 1] - decibels[below])));
            }
        }
    }

    void drawAxes (juce::Graphics& g, double totalSeconds, double sampleRate)
    {
        g.setFont (juce::Font (13.0f));
        g.setColour (text);

        const auto step = timeTickStep (totalSeconds);
        // The small allowance keeps the final tick when repeated addition of the step overshoots
        // the end by a rounding error.
        for (double t = 0.0; t <= totalSeconds + 1.0e-9; t += step)
        {
            const int x = Layout::xForSeconds (t, totalSeconds);
            g.fillRect (x, Layout::spectrumBottom, 1, 5);
            g.fillRect (x, Layout::waveBottom, 1, 5);
            g.drawText (juce::String (t) + " s", x - 40, Layout::spectrumBottom + 6, 80, 16, juce::Justification::centred);
        }

        for (double hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0, 50000.0 })
        {
            // The frequencies ascend, so the first one at or above half the sample rate ends the
            // axis. At 44.1 kHz the last label is 20000 Hz.
            if (hz >= sampleRate / 2.0)
                break;
            const int y = Layout::yForHz (hz, sampleRate);
            g.fillRect (Layout::plotLeft - 5, y, 5, 1);
            g.drawText (hzLabel (hz), 0, y - 8, Layout::plotLeft - 8, 16, juce::Justification::centredRight);
        }
        g.drawText ("Hz", 0, Layout::spectrumTop - 18, Layout::plotLeft - 8, 16, juce::Justification::centredRight);

        const int middle = (Layout::waveTop + Layout::waveBottom) / 2;
        g.drawText ("+1", 0, Layout::waveTop - 8, Layout::plotLeft - 8, 16, juce::Justification::centredRight);
        g.drawText ("0", 0, middle - 8, Layout::plotLeft - 8, 16, juce::Justification::centredRight);
        g.drawText ("-1", 0, Layout::waveBottom - 8, Layout::plotLeft - 8, 16, juce::Justification::centredRight);
    }
}

juce::Image draw (const std::vector<float>& signal, double sampleRate, const juce::String& caption)
{
    juce::Image picture (juce::Image::RGB, Layout::width, Layout::height, true);
    juce::Graphics g (picture);
    g.fillAll (background);
    g.setColour (panel);
    // Only the waveform needs a panel, as the spectrogram sets every pixel of its own area.
    g.fillRect (Layout::plotLeft, Layout::waveTop, Layout::plotWidth(), Layout::waveBottom - Layout::waveTop);

    const double totalSeconds = (double) signal.size() / sampleRate;
    drawWaveform (g, signal);
    drawSpectrogram (picture, signal, sampleRate);
    drawAxes (g, totalSeconds, sampleRate);

    g.setColour (text);
    g.setFont (juce::Font (14.0f));
    g.drawFittedText (caption, Layout::plotLeft, Layout::captionTop, Layout::plotWidth(), Layout::captionHeight,
                      juce::Justification::centredLeft, 2, 0.8f);
    return picture;
}

bool write (const juce::Image& picture, const juce::File& file)
{
    WholeFileWriter writer (file);
    // Each step runs only if the one before succeeded, so finish is not called after a failed
    // encoding.
    return writer.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, writer.stream()) && writer.finish();
}
}
