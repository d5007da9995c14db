#pragma once

#include "UndoableInstrument.h"
#include "Settings/UserSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The helpers for hunting a sound, along the top left of the panel: undo and
// redo of the player's changes; Init (shift-click keeps the sound as the
// player's own init); the previous and next preset in the preset bar's
// list, round from the last to the first; crumb, which nudges every control a
// little, and CRUMBLE, which draws a new sound; and the A/B comparison with
// the copy of the slot shown to the other.
class SoundHuntBar : public juce::Component
{
public:
    SoundHuntBar (UndoableInstrument& instrument, juce::ComboBox& presetList, UserSettings settings);

    void resized() override;

    // Shows what can be undone or redone and the slot shown (the panel's timer).
    void followInstrument();

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (Cmd on a Mac).
    bool keyPressed (const juce::KeyPress& key) override;

    void stepPreset (int direction);
    void init (bool keepAsInit);
    void crumble (bool big, uint32_t seed);

    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" }, initButton { "Init" },
                     previousButton { "<" }, nextButton { ">" },
                     crumbButton { "crumb" }, crumbleButton { "CRUMBLE" },
                     slotAButton { "A" }, slotBButton { "B" }, copyButton { "A>B" };

private:
    std::vector<juce::Button*> buttons();
    void showSlot (bool slotB);

    UndoableInstrument& instrument;
    juce::ComboBox& presetList;
    UserSettings settings;
};
