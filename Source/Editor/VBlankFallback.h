#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// On Windows a window's small repaints reach the screen only at the display's
// vertical blank. Where the system reports none (Wine on a virtual display,
// some remote sessions) they would wait for the next whole-window paint, and
// the lamp, the keys and the knobs would stand still under the player's hand.
// This watches for vertical blanks and, while none arrive, paints whatever is
// pending itself, each time it is asked.
class VBlankFallback
{
public:
    // The component must outlive this.
    explicit VBlankFallback (juce::Component& componentToWatch);

    // Called on the component's own timer, slower than any display's refresh.
    void paintIfNoVBlankCame();

private:
    juce::Component& component;
    bool vBlankSinceLastCall = false;
    juce::VBlankAttachment attachment;
};
