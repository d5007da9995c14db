#pragma once

#include "ComputerKeyboard.h"
#include "EditorZoom.h"
#include "InstrumentPanel.h"

#include <functional>

// The panel at the player's zoom times the host's scale: this component is
// the size the panel shows at, and the panel inside it keeps its own 750 x 500
// under a scaling transform, so every click lands on the same control at
// every size, and JUCE's physical pixel scale rises with the zoom, which
// makes the pictures come from their double-size renderings.
//
// The player picks a step from the menu on the panel's background or with
// Ctrl + (or =), Ctrl - and Ctrl 0; each choice is kept for every new editor.
// Whoever shows it (the VST3 and stand-alone editor, the LV2 window, a CLAP
// view) passes on the host's scale and tells the host about the new size in
// onSizeChanged.
//
// Every key the editor hears ends here, once the focused child has passed it
// on (JUCE offers a key to the focused component, then to each parent in
// turn): the preset name box keeps what is typed into it, a focused control
// takes the keys it answers to, and what is left plays the instrument
// (ComputerKeyboard), but for Ctrl (Command) with + - 0, which zoom.
class ZoomedPanel : public juce::Component
{
public:
    ZoomedPanel (Instrument& instrument, const PresetManager* presets, UserSettings settings = {});

    InstrumentPanel& getPanel() { return panel; }

    float getZoom() const      { return zoom; }
    float getHostScale() const { return hostScale; }

    // The player's choice, kept for every new editor.
    void chooseZoom (float step);

    // A step picked for this editor alone, as when a host resizes the window.
    void showZoom (float step);

    // The host's own scale factor, which multiplies the zoom.
    void setHostScale (float scale);

    // The menu the panel's background offers: "Zoom", with the current step ticked.
    juce::PopupMenu backgroundMenu();

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;

    // Called after the size changed, with the component already at its new size.
    std::function<void()> onSizeChanged;

private:
    void applyScale();
    bool zoomKeyPressed (const juce::KeyPress& key);
    void releaseKeysUnlessFocused();

    UserSettings settings;
    InstrumentPanel panel;
    ComputerKeyboard computerKeyboard;
    float zoom;
    float hostScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomedPanel)
};
