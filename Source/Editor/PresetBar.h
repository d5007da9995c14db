#pragma once

#include "IconButton.h"
#include "Core/Instrument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetManager;

// The preset selector at the top right: a combo box that is both the list of
// presets and the name field, a save button and a delete button. Every action
// takes effect at once; the list shows the result, nothing asks or reports.
// Loading a preset moves the values as a player would, each in a
// gesture of its own; saving keeps the values the instrument reports.
class PresetBar : public juce::Component
{
public:
    // The store may be missing; the bar then does nothing.
    PresetBar (const PresetManager* store, Instrument& instrument, ScaledImage saveIcon, ScaledImage deleteIcon);

    void resized() override;

    // Refills the list from the preset folder, and tells `onListChanged`.
    void updatePresetMenu();
    std::function<void()> onListChanged;

    // What an empty box saves as: "User Preset " and the local date and time,
    // with '.' between hours, minutes and seconds where ':' is not allowed in file names.
    static juce::String defaultPresetName (juce::Time when, bool colonsAllowed);

    juce::ComboBox presetBox;
    IconButton saveButton, deleteButton;

private:
    void loadChosenPreset();
    void saveCurrentPreset();
    void deleteCurrentPreset();

    const PresetManager* presetManager;
    Instrument& instrument;
};
