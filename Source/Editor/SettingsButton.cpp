/*
 * Draws nothing at rest, so what lies behind shows unchanged, and lays one translucent rounded
 * rectangle over it while hovered or held.
 */
#include "SettingsButton.h"

SettingsButton::SettingsButton()
    : juce::Button ("settings")
{
    setTitle ("Settings");
    setTooltip ("Note memory, glide mode, bend range, pressure and MPE");
}

void SettingsButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown)
        return;
    // Held wins when both flags are set.
    g.setColour (juce::Colour (shouldDrawButtonAsDown ? heldShade : hoverGlow));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 3.0f);
}
