#pragma once

#include <cstdint>
#include <memory>

class Instrument;

// The instrument's panel in a window the host gives, for the CLAP's gui
// extension. JUCE runs while an editor exists, with its message loop driven
// by the host's timer on Linux (pumpMessages); on Windows the host's own
// message loop serves JUCE's windows.
class ClapEditor
{
public:
    explicit ClapEditor (Instrument& instrument);
    ~ClapEditor();

    // The host's window: an X11 window id, or an HWND.
    bool embedInto (void* parentWindow);

    // The one place the panel's scale is set; the size follows it.
    bool setScale (double scale);
    uint32_t width() const;
    uint32_t height() const;

    void setVisible (bool shouldBeVisible);

    // Runs every message JUCE has waiting (Linux), on the host's main thread.
    static void pumpMessages();

private:
    struct Window;
    std::unique_ptr<Window> window;
};
