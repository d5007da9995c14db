#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class Instrument;

// The instrument's panel in a window the host gives, for the CLAP's gui
// extension, at the player's zoom times the host's scale. JUCE runs while an
// editor exists, with its message loop driven by the host's timer on Linux
// (pumpMessages); on Windows the host's own message loop serves JUCE's windows.
class ClapEditor
{
public:
    // askHostToResize hears of a zoom the player chose in the editor, with the new size.
    ClapEditor (Instrument& instrument, std::function<void (uint32_t width, uint32_t height)> askHostToResize);
    ~ClapEditor();

    // The host's window: an X11 window id, or an HWND.
    bool embedInto (void* parentWindow);

    // The host's scale; the size follows it.
    bool setScale (double scale);
    uint32_t width() const;
    uint32_t height() const;

    // The size of the largest zoom step inside a size the host offers.
    void adjustSize (uint32_t& width, uint32_t& height) const;

    // Shows that step; true when the editor is then the size asked.
    bool setSize (uint32_t width, uint32_t height);

    void setVisible (bool shouldBeVisible);

    // Runs every message JUCE has waiting (Linux), on the host's main thread.
    static void pumpMessages();

private:
    struct Window;
    std::unique_ptr<Window> window;
};
