#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Presets are plain XML files holding the state document, one per name, in a
// per-user folder. The factory presets are written there whenever missing.
class PresetManager
{
public:
    // The user's folder: application data / TALLOWMERE LABS / Crumbotron / Presets.
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameters);
    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::File& folder);

    static juce::File defaultFolder();

    juce::StringArray getPresetList() const;

    // Each returns whether it did what it was asked; a refusal changes nothing.
    bool loadPreset (const juce::String& name);
    bool savePreset (const juce::String& name);
    bool deletePreset (const juce::String& name);

    const juce::File& getFolder() const { return presetFolder; }

private:
    void installFactoryPresets() const;
    static std::optional<juce::String> readPresetText (const juce::File& file);

    // The preset file for a name, or nothing when the name would lead outside the folder.
    std::optional<juce::File> fileFor (const juce::String& name) const;

    juce::AudioProcessorValueTreeState& parameters;
    const juce::File presetFolder;
};
