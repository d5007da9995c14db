#pragma once

#include "Core/Instrument.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The menu a right-click on a control opens: which MIDI controller moves its
// parameter, learning the next one to arrive, forgetting it, and going back
// to the default table's. While it waits to learn, forgetting or going back
// to the default stops the wait.
namespace ControllerMenu
{
    enum Item
    {
        learn = 1,
        forget,
        restoreDefault
    };

    juce::PopupMenu build (const Instrument& instrument, size_t parameter);

    // What choosing an item does (0, the menu dismissed, does nothing).
    void choose (Instrument& instrument, size_t parameter, int item);
}
