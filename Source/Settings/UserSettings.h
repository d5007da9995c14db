#pragma once

#include <juce_core/juce_core.h>

// Choices a player makes once for every instance (the editor's zoom, the
// controllers they taught it), kept in one small file per user. Every read
// goes to the file, so an instance opened later, in this host or another,
// starts from the latest choice.
class UserSettings
{
public:
    UserSettings();
    explicit UserSettings (juce::File settingsFile);

    // ~/.config/TALLOWMERE LABS/Crumbotron/Settings.xml on Linux, beside the
    // preset folder; the same folder under %APPDATA% on Windows.
    static juce::File defaultFile();

    // The value stored under a key, or the fallback when the file, the key or
    // a readable document is missing. Keys are XML names (letters, digits, '-', '_').
    juce::String get (const juce::String& key, const juce::String& fallback = {}) const;

    // Stores one value and keeps every other; false when it cannot be
    // written whole (the file is then left as it was).
    bool set (const juce::String& key, const juce::String& value) const;

    // Takes a key away; true when the file no longer holds it.
    bool remove (const juce::String& key) const;

    const juce::File& file() const { return settingsFile; }

    // Far more than the settings need; a larger file is not read.
    static constexpr size_t largestFileBytes = 64 * 1024;

private:
    std::unique_ptr<juce::XmlElement> readDocument() const;
    bool writeDocument (const juce::XmlElement& document) const;

    juce::File settingsFile;
};
