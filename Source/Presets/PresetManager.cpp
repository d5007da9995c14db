#include "PresetManager.h"

#include "FactoryPresets.h"
#include "Processor/StateDocument.h"

namespace
{
    const juce::String presetExtension (".xml");
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree)
    : PresetManager (tree, defaultFolder())
{
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, const juce::File& folder)
    : parameters (tree), presetFolder (folder)
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();
    installFactoryPresets();
}

juce::File PresetManager::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("TALLOWMERE LABS")
        .getChildFile ("Crumbotron")
        .getChildFile ("Presets");
}

// A factory file the user has edited is theirs: only missing files are written.
void PresetManager::installFactoryPresets() const
{
    for (const auto& preset : factoryPresets())
    {
        if (preset.data == nullptr || preset.size <= 0)
            continue;

        const auto target = presetFolder.getChildFile (juce::String (preset.displayName) + presetExtension);
        if (! target.existsAsFile())
            target.replaceWithData (preset.data, (size_t) preset.size);
    }
}

juce::StringArray PresetManager::getPresetList() const
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder, false, "*" + presetExtension,
                                                            juce::File::findFiles))
        names.add (entry.getFile().getFileNameWithoutExtension());

    std::sort (names.begin(), names.end());
    return names;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    const auto file = fileFor (name);
    if (! file || ! file->existsAsFile())
        return false;

    const auto document = juce::XmlDocument::parse (*file);
    return document != nullptr && StateDocument::apply (parameters, *document);
}

// replaceWithText writes a temporary file beside the target and renames it
// over the target, so a failed save leaves the old preset whole.
bool PresetManager::savePreset (const juce::String& name)
{
    const auto file = fileFor (name);
    if (! file)
        return false;

    const auto document = StateDocument::capture (parameters).createXml();
    return document != nullptr && file->replaceWithText (document->toString(), false, false, "\r\n");
}

bool PresetManager::deletePreset (const juce::String& name)
{
    const auto file = fileFor (name);
    return file && file->existsAsFile() && file->deleteFile();
}

std::optional<juce::File> PresetManager::fileFor (const juce::String& name) const
{
    if (name.isEmpty())
        return std::nullopt;

    auto file = presetFolder.getChildFile (name + presetExtension);
    if (file.getParentDirectory() != presetFolder)
        return std::nullopt;
    return file;
}
