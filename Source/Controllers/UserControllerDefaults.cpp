#include "UserControllerDefaults.h"

namespace UserControllerDefaults
{
    ControllerMap read (const UserSettings& settings)
    {
        // A key that is missing is told apart from one that holds no controllers.
        const juce::String missing ("-");
        const auto text = settings.get (settingsKey, missing);
        return text == missing ? ControllerMap::defaults() : ControllerMap::fromText (text);
    }

    bool keep (const UserSettings& settings, const ControllerMap& map)
    {
        return settings.set (settingsKey, map.toText());
    }
}
