#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a horizontal slider as its thumb picture alone, moved sideways in
// proportion to the value; the groove is part of the panel picture.
class ReleaseSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ReleaseSliderLookAndFeel (ScaledImage image);
    ~ReleaseSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

private:
    ScaledImage thumbImage;
};
