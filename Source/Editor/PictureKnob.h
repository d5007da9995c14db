#pragma once

#include "PictureKnobLookAndFeel.h"

// One of the six picture knobs: a rotary slider that sweeps 280 degrees,
// symmetric about straight down, and draws with a look-and-feel of its own.
class PictureKnob : public juce::Slider
{
public:
    PictureKnob (const juce::String& name, ScaledImage image);
    ~PictureKnob() override;

    static constexpr float startAngle = juce::MathConstants<float>::pi * 1.222f;
    static constexpr float endAngle = juce::MathConstants<float>::pi * 2.778f;

private:
    PictureKnobLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureKnob)
};
