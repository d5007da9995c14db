#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Presets are plain XML files holding the state document, one per name, in a
// per-user folder. The factory presets are written there whenever missing.
class PresetManager
{
public:
    // The user's folder: application data / TALLOWMERE LABS / Crumbotron / Presets.
    PresetManager();
    explicit PresetManager (const juce::File& folder);

    static juce::File defaultFolder();

    juce::StringArray getPresetList() const;

    // The state document a preset holds, or nothing when the file is missing
    // or is not one.
    std::unique_ptr<juce::XmlElement> loadPreset (const juce::String& name) const;

    // Each returns whether it did what it was asked; a refusal changes nothing.
    bool savePreset (const juce::String& name, const juce::XmlElement& document) const;
    bool deletePreset (const juce::String& name) const;

    const juce::File& getFolder() const { return presetFolder; }

    // Whether a preset may have this name: not empty, and neither a control
    // character nor a path separator in it.
    static bool isUsableName (const juce::String& name);

private:
    void installFactoryPresets() const;
    static std::optional<juce::String> readPresetText (const juce::File& file);

    // The preset file for a name, or nothing when the name would lead outside the folder.
    std::optional<juce::File> fileFor (const juce::String& name) const;

    const juce::File presetFolder;
};
