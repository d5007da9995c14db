/*
 * Rotates the knob picture to the slider's position and fits it into the slider's bounds. JUCE
 * calls drawRotarySlider when the slider paints, with the proportion and the two end angles; a
 * null picture draws nothing.
 */
#include "PictureKnobLookAndFeel.h"

#include <algorithm>

PictureKnobLookAndFeel::PictureKnobLookAndFeel (ScaledImage image)
    : knobImage (std::move (image))
{
}

PictureKnobLookAndFeel::~PictureKnobLookAndFeel() = default;

void PictureKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPosProportional, float rotaryStartAngle,
                                              float rotaryEndAngle, juce::Slider&)
{
    if (knobImage.isNull())
        return;

    // With PictureKnob's angles, a proportion of 0.5 gives 1.222 pi + 0.5 * 1.556 pi = 2 pi, a
    // full turn, so the picture stands upright.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const float centreX = (float) x + (float) width * 0.5f;
    const float centreY = (float) y + (float) height * 0.5f;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (angle, centreX, centreY));

    const float radius = (float) std::min (width, height) * 0.5f;
    // The picture's longer side is fitted to the shorter side of the bounds: 100 by 50 in 60 by 80
    // is scaled by 0.6 to 60 by 30.
    const float scale = radius * 2.0f / (float) std::max (knobImage.getWidth(), knobImage.getHeight());
    const float drawnWidth = scale * (float) knobImage.getWidth();
    const float drawnHeight = scale * (float) knobImage.getHeight();

    knobImage.draw (g, (int) (centreX - drawnWidth * 0.5f), (int) (centreY - drawnHeight * 0.5f),
                    (int) drawnWidth, (int) drawnHeight);
}
