#pragma once

#include "Settings/UserSettings.h"

// The presets a player starred, by name, kept in the per-user settings so
// every instance in every host shows the same stars.
class PresetFavourites
{
public:
    explicit PresetFavourites (UserSettings keptIn) : settings (std::move (keptIn)) {}

    bool contains (const juce::String& name) const { return all().contains (name); }

    // False when the settings cannot be written (the stars are then as they were).
    bool set (const juce::String& name, bool favourite) const;

    juce::StringArray all() const;

    // A name holds no line break (see PresetManager::isUsableName), so one
    // line per name keeps them apart.
    static constexpr const char* settingsKey = "favouritePresets";

private:
    UserSettings settings;
};
