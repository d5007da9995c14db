#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the keyboard's focus is, for a player who moves it with Tab: an
// outline around the control, in the blue the panel lights its keys with.
namespace FocusOutline
{
    inline constexpr juce::uint32 colour = 0xb300bfff;

    inline void draw (juce::Graphics& g, const juce::Component& control)
    {
        g.setColour (juce::Colour (colour));
        g.drawRoundedRectangle (control.getLocalBounds().toFloat().reduced (1.0f), 3.0f, 2.0f);
    }
}
