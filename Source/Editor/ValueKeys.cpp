/*
 * Turns a key press into a target value for a slider or a switch, then sets it with a notification
 * so that the control's listeners treat it as the player's move. Finding the target is kept apart
 * from setting it: an empty target means the key is not one of these, and the caller gets false so
 * the key can travel on.
 */
#include "ValueKeys.h"

#include <optional>

namespace
{
    bool isDefaultKey (const juce::KeyPress& key)
    {
        return key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
    }

    // The share of the range a key moves by; nothing for a key that is no step.
    std::optional<double> stepOf (const juce::KeyPress& key)
    {
        // Shift refines the arrows alone; the page keys move by a tenth with or without it.
        const double arrowStep = key.getModifiers().isShiftDown() ? 0.001 : 0.01;
        const auto code = key.getKeyCode();

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)  return arrowStep;
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) return -arrowStep;
        if (code == juce::KeyPress::pageUpKey)   return 0.1;
        if (code == juce::KeyPress::pageDownKey) return -0.1;
        return std::nullopt;
    }

    // Ctrl, Alt and Command belong to the editor's own shortcuts (the zoom's among them).
    bool hasShortcutModifier (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
    }

    std::optional<double> sliderTarget (const juce::Slider& slider, const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        if (code == juce::KeyPress::homeKey) return slider.getMinimum();
        if (code == juce::KeyPress::endKey)  return slider.getMaximum();
        if (isDefaultKey (key))              return slider.getDoubleClickReturnValue();
        // On a range from 20 to 220 an arrow moves by 0.01 * 200 = 2 and a page key by 20. A sum
        // beyond either end is brought back into the range by the slider when it is set.
        if (const auto step = stepOf (key))
            return slider.getValue() + *step * (slider.getMaximum() - slider.getMinimum());
        return std::nullopt;
    }

    // Empty and false differ here: false asks for the switch to be off, empty says the key means
    // nothing to it.
    std::optional<bool> switchTarget (const juce::Button& button, const juce::KeyPress& key, bool defaultOn)
    {
        const auto code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::endKey)  return true;
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::homeKey) return false;
        if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey) return ! button.getToggleState();
        if (isDefaultKey (key)) return defaultOn;
        return std::nullopt;
    }
}

bool ValueKeys::moveSlider (juce::Slider& slider, const juce::KeyPress& key)
{
    // A disabled control does not take the key, which is then free for its parents.
    if (hasShortcutModifier (key) || ! slider.isEnabled())
        return false;
    const auto target = sliderTarget (slider, key);
    if (! target)
        return false;
    slider.setValue (*target, juce::sendNotificationSync);
    return true;
}

// Setting the state with a notification clicks the switch, as a press would.
bool ValueKeys::moveSwitch (juce::Button& button, const juce::KeyPress& key, bool defaultOn)
{
    if (hasShortcutModifier (key) || ! button.isEnabled())
        return false;
    const auto target = switchTarget (button, key, defaultOn);
    // This tests whether there is a target at all, not whether the target is on.
    if (! target)
        return false;
    button.setToggleState (*target, juce::sendNotification);
    // The key counts as used even if the switch already stood there, so Up on a lit switch is not
    // passed on.
    return true;
}
