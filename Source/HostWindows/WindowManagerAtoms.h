#pragma once

// JUCE's X layer looks up the window manager's atoms (WM_PROTOCOLS, WM_STATE,
// _NET_WM_STATE and others) only if they exist, and then uses them whether
// they exist or not. On an X server with no window manager (a bare Xvfb, a
// kiosk, a test rig) none exists: JUCE passes atom 0 to XChangeProperty and
// XGetWindowProperty, the server answers BadAtom, and a host keeping
// Xlib's default error handler ends its whole process. Atoms are the
// server's, shared by every connection, so creating them before JUCE opens
// its own connection gives JUCE the atoms it means to use.
namespace WindowManagerAtoms
{
    // Creates them on the display JUCE is about to open (DISPLAY, else :0.0).
    // Where no display opens, JUCE opens none either, and nothing is done.
    void createBeforeJuceOpensTheDisplay();
}
