#pragma once

#include <juce_core/juce_core.h>

// What kind of sound a preset is, kept in its file as an element of its own
// that a reader of the values passes over (one from before categories keeps
// it among the document's foreign children), so a file with one loads its
// sound in every version.
namespace PresetCategories
{
    inline constexpr const char* tag = "PresetCategory";

    // The categories a player chooses from, in menu order.
    const juce::StringArray& all();

    // The category a document names, or an empty string for none.
    juce::String in (const juce::XmlElement& document);

    // Names the category in place of any the document named; an empty one takes it away.
    void set (juce::XmlElement& document, const juce::String& category);
}
