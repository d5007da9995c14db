/*
 * Keeps the starred names as one newline-joined settings value, read afresh on each call and
 * rewritten whole on a change.
 */
#include "PresetFavourites.h"

juce::StringArray PresetFavourites::all() const
{
    auto names = juce::StringArray::fromLines (settings.get (settingsKey));
    names.removeEmptyStrings (false);
    return names;
}

bool PresetFavourites::set (const juce::String& name, bool favourite) const
{
    auto names = all();
    // Already as asked: nothing is written, and no name gets listed twice.
    if (favourite == names.contains (name))
        return true;
    if (favourite)
        names.add (name);
    else
        names.removeString (name);
    return settings.set (settingsKey, names.joinIntoString ("\n"));
}
