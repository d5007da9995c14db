/*
 * Paints the slider's thumb from the slider's own value and range, ignoring the pixel positions
 * JUCE passes in. The picture is scaled to the full height and moved within the width left over; a
 * null picture draws nothing.
 */
#include "ReleaseSliderLookAndFeel.h"

ReleaseSliderLookAndFeel::ReleaseSliderLookAndFeel (ScaledImage image)
    : thumbImage (std::move (image))
{
}

ReleaseSliderLookAndFeel::~ReleaseSliderLookAndFeel() = default;

void ReleaseSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    if (thumbImage.isNull())
        return;

    const double value = slider.getValue();
    const double start = slider.getMinimum();
    const double end = slider.getMaximum();

    const float scale = (float) height / (float) thumbImage.getHeight();
    const float drawnWidth = scale * (float) thumbImage.getWidth();
    const float drawnHeight = scale * (float) thumbImage.getHeight();

    // Linear in the value whatever the range's skew: the thumb sits where the value lies.
    const float proportion = (float) (value - start) / (float) (end - start);
    // The two half-widths cancel, so left runs from x to x + width - drawnWidth: with a width of
    // 200 and a thumb of 20, a half-way value gives x + 90.
    const int left = (int) (proportion * ((float) width - drawnWidth) + ((float) x + drawnWidth * 0.5f) - drawnWidth * 0.5f);
    const int top = (int) (((float) height - drawnHeight) * 0.5f + (float) y);

    thumbImage.draw (g, left, top, (int) drawnWidth, (int) drawnHeight);
}
