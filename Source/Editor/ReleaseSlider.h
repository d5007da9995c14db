#pragma once

#include "ContextMenuPress.h"
#include "ReleaseSliderLookAndFeel.h"

#include <functional>
#include <random>

// The release slider. Its drag accelerates: every movement adds the distance
// from the press point, as a share of the slider's width, to the value, so
// the farther the pointer strays, the faster the value runs; with Shift or
// Ctrl held, ten times slower. Pressing it, and now and then dragging it,
// calls onTouch. A right-click opens its menu (`menuPress`); focused, the
// keys move it (ValueKeys).
class ReleaseSlider : public juce::Slider
{
public:
    ReleaseSlider (const juce::String& name, ScaledImage image);
    ~ReleaseSlider() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    static constexpr double fineDivision = 10.0;

    std::function<void()> onTouch;
    ContextMenuPress menuPress;

private:
    ReleaseSliderLookAndFeel lookAndFeel;
    std::mt19937 randomEngine;
    std::uniform_real_distribution<float> randomUnit { 0.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReleaseSlider)
};
