#pragma once

#include "ContextMenuPress.h"
#include "PictureKnobLookAndFeel.h"

// One of the six picture knobs: a rotary slider that sweeps 280 degrees,
// symmetric about straight down, and draws with a look-and-feel of its own.
// Dragging up turns it up, the whole range in a drag as long as
// `pixelsForWholeRange`; with Shift or Ctrl held, ten times finer. A
// right-click opens its menu (`menuPress`); focused, the keys move it (ValueKeys).
class PictureKnob : public juce::Slider
{
public:
    PictureKnob (const juce::String& name, ScaledImage image);
    ~PictureKnob() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    static constexpr float startAngle = juce::MathConstants<float>::pi * 1.222f;
    static constexpr float endAngle = juce::MathConstants<float>::pi * 2.778f;
    static constexpr double pixelsForWholeRange = 250.0;
    static constexpr double fineDivision = 10.0;

    ContextMenuPress menuPress;

private:
    // Where the drag has taken the knob, as a share of its range, before
    // the value is snapped to its step: fine moves smaller than a step add up.
    double dragPosition = 0.0;
    float lastDragY = 0.0f;

    PictureKnobLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureKnob)
};
