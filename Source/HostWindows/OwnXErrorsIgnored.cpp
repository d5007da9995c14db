#include "OwnXErrorsIgnored.h"

// JUCE's window system, which its public header shows only when asked:
// JUCE opens a display connection of its own, and tells which.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
namespace
{
    // The host's thread alone calls into its editors, so one handler and
    // one count serve every editor of this binary.
    XErrorHandler hostsHandler = nullptr;
    int callsInside = 0;

    ::Display* jucesDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    int dropJucesErrors (::Display* display, XErrorEvent* error)
    {
        if (display != nullptr && display == jucesDisplay())
            return 0;
        return hostsHandler != nullptr ? hostsHandler (display, error) : 0;
    }
}

OwnXErrorsIgnored::OwnXErrorsIgnored()
{
    if (callsInside++ == 0)
        hostsHandler = XSetErrorHandler (dropJucesErrors);
}

OwnXErrorsIgnored::~OwnXErrorsIgnored()
{
    if (--callsInside == 0)
        XSetErrorHandler (hostsHandler);
}
#else
OwnXErrorsIgnored::OwnXErrorsIgnored() = default;
OwnXErrorsIgnored::~OwnXErrorsIgnored() = default;
#endif
