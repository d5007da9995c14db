#pragma once

#include "ReleaseSliderLookAndFeel.h"

#include <functional>
#include <random>

// The release slider. Its drag accelerates: every movement adds the distance
// from the press point, as a share of the slider's width, to the value, so
// the farther the pointer strays, the faster the value runs. Pressing it, and
// now and then dragging it, calls onTouch.
class ReleaseSlider : public juce::Slider
{
public:
    ReleaseSlider (const juce::String& name, ScaledImage image);
    ~ReleaseSlider() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

    std::function<void()> onTouch;

private:
    ReleaseSliderLookAndFeel lookAndFeel;
    std::mt19937 randomEngine;
    std::uniform_real_distribution<float> randomUnit { 0.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReleaseSlider)
};
