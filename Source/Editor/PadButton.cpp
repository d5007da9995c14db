#include "PadButton.h"

#include "FocusOutline.h"

PadButton::PadButton (int padNumber, std::function<void (int)> hitPad)
    : juce::Button ("Voice pad " + juce::String (padNumber + 1)), pad (padNumber), hit (std::move (hitPad))
{
    setTitle (getName());
    setInterceptsMouseClicks (false, false);
    onClick = [this] { hit (pad); };
}

void PadButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (hasKeyboardFocus (false))
        FocusOutline::draw (g, *this);
}

// Hit at once rather than through JUCE's posted click, so the pad sounds as the key goes down.
bool PadButton::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()
        || ! (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey)))
        return false;
    hit (pad);
    return true;
}
