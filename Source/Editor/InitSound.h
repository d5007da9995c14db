#pragma once

#include "Parameters/ParameterValues.h"
#include "Settings/UserSettings.h"

// The sound the editor's Init button starts from: the one the player kept as
// their own, for every instance, or else every control at its default.
namespace InitSound
{
    inline const char* const settingsKey = "initSound";

    ParameterValues of (const UserSettings& settings);

    // Keeps a sound as the player's init; false when it cannot be written.
    bool keep (const UserSettings& settings, const ParameterValues& sound);
}
