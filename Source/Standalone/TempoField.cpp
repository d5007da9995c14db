/*
 * Shows the song's tempo as a slider and passes each change on to both the song and the settings.
 */
#include "TempoField.h"

TempoField::TempoField (AppSong& songToSet, juce::PropertySet& settingsToKeep)
    : juce::Slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft), song (songToSet), settings (settingsToKeep)
{
    setRange (AppSong::slowest, AppSong::fastest, 0.1);
    setTextBoxIsEditable (true);
    setTitle ("Tempo");
    setTooltip ("The tempo LFO Sync follows: drag sideways, or click and type");
    // No notification, so merely showing the tempo does not write it to the settings.
    setValue (song.currentTempo(), juce::dontSendNotification);
}

juce::String TempoField::getTextFromValue (double value)
{
    const bool whole = std::abs (value - std::round (value)) < 0.05;
    return juce::String (value, whole ? 0 : 1) + " BPM";
}

double TempoField::getValueFromText (const juce::String& text)
{
    // The unit is stripped; text with neither a digit nor a point leaves the tempo as it was.
    const auto number = text.retainCharacters ("0123456789.");
    return number.isEmpty() ? getValue() : number.getDoubleValue();
}

void TempoField::valueChanged()
{
    song.setTempo (getValue());
    settings.setValue (settingName, getValue());
}
