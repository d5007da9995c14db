#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdlib>

namespace WindowManagerAtoms
{
    void createBeforeJuceOpensTheDisplay()
    {
        // Every atom JUCE's XWindowSystemUtilities::Atoms takes with
        // getIfExists and later uses without looking whether it got one.
        std::array<char*, 9> names { {
            const_cast<char*> ("WM_PROTOCOLS"), const_cast<char*> ("WM_TAKE_FOCUS"), const_cast<char*> ("WM_DELETE_WINDOW"),
            const_cast<char*> ("_NET_WM_PING"), const_cast<char*> ("WM_CHANGE_STATE"), const_cast<char*> ("WM_STATE"),
            const_cast<char*> ("_NET_WM_WINDOW_TYPE"), const_cast<char*> ("_NET_WM_STATE"), const_cast<char*> ("_NET_WM_STATE_HIDDEN"),
        } };

        // The display JUCE's XWindowSystem opens.
        const char* displayName = std::getenv ("DISPLAY");
        if (displayName == nullptr || *displayName == 0)
            displayName = ":0.0";

        Display* display = XOpenDisplay (displayName);
        if (display == nullptr)
            return;

        // The host holds a connection of its own (the parent window is its),
        // so the server does not reset, and forget these, when this one closes.
        std::array<Atom, names.size()> atoms {};
        XInternAtoms (display, names.data(), (int) names.size(), False, atoms.data());
        XCloseDisplay (display);
    }
}
