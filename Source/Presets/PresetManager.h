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
    // A document saved without a category keeps the one of the preset it replaces.
    bool savePreset (const juce::String& name, const juce::XmlElement& document) const;
    bool deletePreset (const juce::String& name) const;

    // A preset's category (see PresetCategories): its file's, or for a
    // factory preset's name whose file names none, the one it ships with.
    juce::String categoryOf (const juce::String& name) const;
    bool setCategory (const juce::String& name, const juce::String& category) const;

    // A preset file from elsewhere, read with the same refusals as the
    // folder's own, kept under its file's name. One that would replace a
    // preset of that name is only kept when replacing is allowed.
    enum class Import { kept, notAPreset, wouldReplace, notWritten };
    Import importPreset (const juce::File& file, bool mayReplace) const;
    static juce::String importedName (const juce::File& file) { return file.getFileNameWithoutExtension(); }

    // Writes a preset, its category with it, to a file elsewhere.
    bool exportPreset (const juce::String& name, const juce::File& target) const;

    const juce::File& getFolder() const { return presetFolder; }

    // Whether a preset may have this name: not empty, and neither a control
    // character nor a path separator in it.
    static bool isUsableName (const juce::String& name);

private:
    void installFactoryPresets() const;
    static std::optional<juce::String> readPresetText (const juce::File& file);
    static std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);
    static bool writePresetFile (const juce::File& file, const juce::XmlElement& document);

    // The preset file for a name, or nothing when the name would lead outside the folder.
    std::optional<juce::File> fileFor (const juce::String& name) const;

    const juce::File presetFolder;
};
