#include "PresetManager.h"

#include "FactoryPresets.h"
#include "PresetCategories.h"
#include "Files/BoundedRead.h"
#include "Files/WholeFileWriter.h"
#include "State/StateChunk.h"

#include <cstring>

namespace
{
    const juce::String presetExtension (".xml");
}

PresetManager::PresetManager()
    : PresetManager (defaultFolder())
{
}

PresetManager::PresetManager (const juce::File& folder)
    : presetFolder (folder)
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
            WholeFileWriter::replace (target, preset.data, (size_t) preset.size, WholeFileWriter::Visibility::hidden);
    }
}

juce::StringArray PresetManager::getPresetList() const
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder, false, "*" + presetExtension,
                                                            juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileNameWithoutExtension();
        if (isUsableName (name) && BoundedRead::isRegularFile (entry.getFile())
            && entry.getFileSize() <= (juce::int64) StateDocument::largestFileBytes)
            names.add (name);
    }

    std::sort (names.begin(), names.end());
    return names;
}

std::unique_ptr<juce::XmlElement> PresetManager::loadPreset (const juce::String& name) const
{
    const auto file = fileFor (name);
    return file ? readPresetFile (*file) : nullptr;
}

std::unique_ptr<juce::XmlElement> PresetManager::readPresetFile (const juce::File& file)
{
    const auto text = readPresetText (file);
    if (! text)
        return nullptr;

    auto document = StateDocument::parse (*text);
    if (document == nullptr || ! StateDocument::isStateDocument (*document))
        return nullptr;
    return document;
}

// A preset is a few hundred bytes of UTF-8. Anything far larger, or anything
// but a regular file, is not one of ours and is refused unread, so a stray
// file cannot stall the editor or eat memory. Unless a byte-order mark says
// the text is UTF-16 (an editor may have saved it so), bytes that are not
// UTF-8, or a zero byte (after which the text would silently end), make a
// document that is not well-formed.
std::optional<juce::String> PresetManager::readPresetText (const juce::File& file)
{
    // An empty file holds no document, and an empty block has no data to scan.
    const auto contents = BoundedRead::readRegularFile (file, StateDocument::largestFileBytes);
    const auto& bytes = contents.bytes;
    if (contents.refusal || bytes.isEmpty())
        return std::nullopt;

    const auto* data = static_cast<const char*> (bytes.getData());
    const bool markedUtf16 = bytes.getSize() >= 2
                             && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                                 || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    if (! markedUtf16
        && (std::memchr (data, 0, bytes.getSize()) != nullptr
            || ! StateDocument::isWellFormedUtf8 (data, bytes.getSize())))
        return std::nullopt;

    return juce::String::createStringFromData (data, (int) bytes.getSize());
}

// A failed save leaves the old preset whole.
bool PresetManager::savePreset (const juce::String& name, const juce::XmlElement& document) const
{
    const auto file = fileFor (name);
    if (! file)
        return false;

    if (PresetCategories::in (document).isEmpty())
        if (const auto kept = categoryOf (name); kept.isNotEmpty())
        {
            juce::XmlElement categorised (document);
            PresetCategories::set (categorised, kept);
            return writePresetFile (*file, categorised);
        }

    return writePresetFile (*file, document);
}

bool PresetManager::writePresetFile (const juce::File& file, const juce::XmlElement& document)
{
    juce::MemoryOutputStream text;
    text.writeText (document.toString(), false, false, "\r\n");
    return WholeFileWriter::replace (file, text.getData(), text.getDataSize(), WholeFileWriter::Visibility::hidden);
}

bool PresetManager::deletePreset (const juce::String& name) const
{
    const auto file = fileFor (name);
    return file && file->existsAsFile() && file->deleteFile();
}

juce::String PresetManager::categoryOf (const juce::String& name) const
{
    if (const auto document = loadPreset (name))
        if (const auto category = PresetCategories::in (*document); category.isNotEmpty())
            return category;

    for (const auto& preset : factoryPresets())
        if (name == preset.displayName)
            return preset.category;
    return {};
}

bool PresetManager::setCategory (const juce::String& name, const juce::String& category) const
{
    const auto file = fileFor (name);
    auto document = loadPreset (name);
    if (! file || document == nullptr)
        return false;
    PresetCategories::set (*document, category);
    return writePresetFile (*file, *document);
}

// A document naming none of the parameters would load no sound: it is not a preset.
PresetManager::Import PresetManager::importPreset (const juce::File& source, bool mayReplace) const
{
    const auto document = readPresetFile (source);
    const auto target = fileFor (importedName (source));
    if (document == nullptr || ! target || ! StateDocument::valuesIn (*document, defaultParameterValues()))
        return Import::notAPreset;
    if (target->exists() && ! mayReplace)
        return Import::wouldReplace;
    return writePresetFile (*target, *document) ? Import::kept : Import::notWritten;
}

bool PresetManager::exportPreset (const juce::String& name, const juce::File& target) const
{
    auto document = loadPreset (name);
    if (document == nullptr)
        return false;
    PresetCategories::set (*document, categoryOf (name));
    return writePresetFile (target, *document);
}

// A name becomes a file name, shown in menus and typed on command lines: a
// control character or either path separator in it is refused on every
// system, so that a preset made on one opens on all.
bool PresetManager::isUsableName (const juce::String& name)
{
    if (name.isEmpty())
        return false;
    for (const auto character : name)
        if (character < 0x20 || (character >= 0x7f && character < 0xa0) || character == '/' || character == '\\')
            return false;
    return true;
}

std::optional<juce::File> PresetManager::fileFor (const juce::String& name) const
{
    if (! isUsableName (name))
        return std::nullopt;

    auto file = presetFolder.getChildFile (name + presetExtension);
    if (file.getParentDirectory() != presetFolder)
        return std::nullopt;
    return file;
}
