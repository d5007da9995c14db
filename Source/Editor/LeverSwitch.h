#pragma once

#include "ContextMenuPress.h"
#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A two-position lever: its picture upright with a blue tint when on, the
// same picture upside down when off, a faint glow under the pointer, and an
// outline while it has the keyboard's focus, when the keys move it (ValueKeys).
class LeverSwitch : public juce::Button
{
public:
    static constexpr juce::uint32 onTint = 0x4000bfff;
    static constexpr juce::uint32 hoverGlow = 0x1affffff;

    LeverSwitch (const juce::String& name, ScaledImage image, bool defaultOn);
    ~LeverSwitch() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // A right-click opens the switch's menu and does not flip it.
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    ContextMenuPress menuPress;

private:
    ScaledImage switchImage;
    const bool defaultOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeverSwitch)
};
