#pragma once

#include "ContextMenuPress.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings panel's controls, which open their controller menu on a
// right-click as the panel's knobs and levers do, instead of dropping down,
// dragging or flipping.
template <typename Control>
class WithControllerMenu : public Control
{
public:
    using Control::Control;

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (! menuPress.pressed (event))
            Control::mouseDown (event);
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (! menuPress.dragged (event))
            Control::mouseDrag (event);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (! menuPress.released (event))
            Control::mouseUp (event);
    }

    ContextMenuPress menuPress;
};

using SettingChoice = WithControllerMenu<juce::ComboBox>;
using SettingSwitch = WithControllerMenu<juce::ToggleButton>;
using SettingNumber = WithControllerMenu<juce::Slider>;
