/*
 * Reads and writes the category element among a preset document's direct children.
 */
#include "PresetCategories.h"

const juce::StringArray& PresetCategories::all()
{
    static const juce::StringArray categories { "bass", "lead", "noise", "drone", "percussive", "voice", "pad", "fx" };
    return categories;
}

juce::String PresetCategories::in (const juce::XmlElement& document)
{
    // Of several such elements the last one wins, even when its name is empty.
    juce::String category;
    for (const auto* child : document.getChildWithTagNameIterator (tag))
        category = child->getStringAttribute ("name").trim();
    return category;
}

void PresetCategories::set (juce::XmlElement& document, const juce::String& category)
{
    // Removes every one, since after an empty category in() would read any left behind.
    while (auto* old = document.getChildByName (tag))
        document.removeChildElement (old, true);

    if (category.isNotEmpty())
        document.createNewChildElement (tag)->setAttribute ("name", category);
}
