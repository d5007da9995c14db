/*
 * Notes each vertical blank in a flag that the timer call reads and clears, so pending repaints
 * are forced only when none came since the previous call.
 */
#include "VBlankFallback.h"

#include <utility>

VBlankFallback::VBlankFallback (juce::Component& componentToWatch)
    : component (componentToWatch),
      attachment (&componentToWatch, [this] { vBlankSinceLastCall = true; })
{
}

void VBlankFallback::paintIfNoVBlankCame()
{
    if (std::exchange (vBlankSinceLastCall, false))
        return;

    if (auto* peer = component.getPeer())
        peer->performAnyPendingRepaintsNow();
}
