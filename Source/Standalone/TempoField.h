#pragma once

#include "AppSong.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The tempo of the app's song, on its title bar: dragged sideways, or
// clicked and typed. It keeps the player's tempo in the app's settings.
class TempoField : public juce::Slider
{
public:
    TempoField (AppSong& song, juce::PropertySet& settings);

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

    // The tempo the player last set, or the song's own.
    static double keptTempo (const juce::PropertySet& settings) { return settings.getDoubleValue (settingName, AppSong::defaultTempo); }

private:
    static constexpr const char* settingName = "songTempo";

    void valueChanged() override;

    AppSong& song;
    juce::PropertySet& settings;
};
