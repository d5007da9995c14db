#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the knobs, the slider and the switches share: a right-click asks for
// the control's menu, and the press, its drag and its release are then not
// the control's to handle (no gesture, no flip).
class ContextMenuPress
{
public:
    std::function<void()> onMenu;

    // Each returns whether the event belongs to a menu press.
    bool pressed (const juce::MouseEvent& event);
    bool dragged (const juce::MouseEvent&) const { return menuPress; }
    bool released (const juce::MouseEvent& event);

private:
    bool menuPress = false;
};
