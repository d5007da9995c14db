#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The keys that move a focused control, for players without a mouse: the
// arrows a hundredth of the range (with Shift a thousandth, as a drag with
// Shift is ten times finer), Page Up and Down a tenth, Home and End to the
// ends, Delete or Backspace back to the default. Any other key, a letter
// playing a note among them, is left to the controls' parents.
namespace ValueKeys
{
    // Moves the slider, as its own move, when the key is one of these; false when it is not.
    bool moveSlider (juce::Slider& slider, const juce::KeyPress& key);

    // A switch: Up, Right and End turn it on, Down, Left and Home off, Delete
    // to the default; Space and Return flip it.
    bool moveSwitch (juce::Button& button, const juce::KeyPress& key, bool defaultOn);
}
