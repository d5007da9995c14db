/*
 * Hands ImageButton the icon for scale 1, which also sets the button's first size, while its own
 * painting fits the icon to later bounds.
 */
#include "IconButton.h"

IconButton::IconButton (ScaledImage iconToShow)
    : icon (std::move (iconToShow))
{
    const auto& pixels = icon.forScale (1.0f);
    const auto clear = juce::Colours::transparentBlack;
    setImages (true, true, true, pixels, 1.0f, clear, pixels, 1.0f, clear, pixels, 1.0f, clear, 0.0f);
}

void IconButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (! icon.isNull())
        icon.draw (g, 0, 0, getWidth(), getHeight());
}
