#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a knob as its picture turned about the centre of the knob's bounds;
// the knob body itself is part of the panel picture underneath.
class PictureKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PictureKnobLookAndFeel (ScaledImage image);
    ~PictureKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    ScaledImage knobImage;
};
