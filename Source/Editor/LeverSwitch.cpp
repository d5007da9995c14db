/*
 * Draws a toggle button as one picture, turned over for off, and lets a menu press share the mouse
 * with ordinary clicks. Mouse events go to `menuPress` first, and those it does not claim reach
 * juce::Button, which flips the state on a click. Painting then reads that state.
 */
#include "LeverSwitch.h"

#include "FocusOutline.h"
#include "ValueKeys.h"

#include <algorithm>

LeverSwitch::LeverSwitch (const juce::String& name, ScaledImage image, bool isOnByDefault)
    : juce::Button (name), switchImage (std::move (image)), defaultOn (isOnByDefault)
{
    setClickingTogglesState (true);
}

LeverSwitch::~LeverSwitch() = default;

void LeverSwitch::mouseDown (const juce::MouseEvent& event)
{
    if (! menuPress.pressed (event))
        juce::Button::mouseDown (event);
}

void LeverSwitch::mouseDrag (const juce::MouseEvent& event)
{
    if (! menuPress.dragged (event))
        juce::Button::mouseDrag (event);
}

void LeverSwitch::mouseUp (const juce::MouseEvent& event)
{
    if (! menuPress.released (event))
        juce::Button::mouseUp (event);
}

bool LeverSwitch::keyPressed (const juce::KeyPress& key)
{
    return ValueKeys::moveSwitch (*this, key, defaultOn);
}

void LeverSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    if (switchImage.isNull())
        return;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const juce::Graphics::ScopedSaveState saved (g);

    if (getToggleState())
    {
        switchImage.draw (g, 0, 0, (int) w, (int) h);
        g.setColour (juce::Colour (onTint));
        g.fillRoundedRectangle (2.0f, 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f), 3.0f);
    }
    else
    {
        // Maps y to h - y, so a point at 10 of 60 lands at 50 and the picture stays inside the
        // bounds.
        g.addTransform (juce::AffineTransform::verticalFlip (h));
        switchImage.draw (g, 0, 0, (int) w, (int) h);
    }

    // Comes after the picture so the glow lies on top. Its inset is the same above and below, so
    // the flip still in force when off does not move it.
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colour (hoverGlow));
        g.fillRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 3.0f);
    }

    if (hasKeyboardFocus (false))
        FocusOutline::draw (g, *this);
}
