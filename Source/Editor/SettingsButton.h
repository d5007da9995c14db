#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "SET" button the panel picture shows below the lamp: the picture
// draws it, the button adds a faint glow under the pointer and a shade
// while held, and opens the settings panel.
class SettingsButton : public juce::Button
{
public:
    static constexpr juce::uint32 hoverGlow = 0x1affffff;
    static constexpr juce::uint32 heldShade = 0x40000000;

    SettingsButton();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsButton)
};
