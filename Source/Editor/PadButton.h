#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A voice pad for the keyboard and screen readers, laid over the pad the
// picture shows: the mouse passes through it to the panel, which plays the
// pictured pads itself. Focused, Space or Return hits the pad, and an outline
// shows where the focus is; a screen reader's press hits it too.
class PadButton : public juce::Button
{
public:
    PadButton (int pad, std::function<void (int)> hit);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    const int pad;
    std::function<void (int)> hit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadButton)
};
