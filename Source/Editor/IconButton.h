#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A preset bar button that shows one icon in every state, drawn from the
// double-size rendering on sharp screens.
class IconButton : public juce::ImageButton
{
public:
    explicit IconButton (ScaledImage icon);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    ScaledImage icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
