/*
 * Stores the player's starting sound in the user settings as a one-line XML state document, and
 * reads it back.
 */
#include "InitSound.h"

#include "State/StateChunk.h"

ParameterValues InitSound::of (const UserSettings& settings)
{
    const auto text = settings.get (settingsKey);
    // Each stage may come up empty: no text, text that does not parse, or no values found. All end
    // in the defaults.
    const auto document = text.isNotEmpty() ? StateDocument::parse (text) : nullptr;
    const auto kept = document != nullptr ? StateDocument::valuesIn (*document, defaultParameterValues()) : std::nullopt;
    return kept.value_or (defaultParameterValues());
}

bool InitSound::keep (const UserSettings& settings, const ParameterValues& sound)
{
    return settings.set (settingsKey, StateDocument::documentWith (sound)->toString (juce::XmlElement::TextFormat().singleLine()));
}
