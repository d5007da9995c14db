#pragma once

#include "ControllerMap.h"
#include "Settings/UserSettings.h"

// The map a new instance starts from: the last one a player taught any
// instance (every learn and forget is kept), or the default table when they
// never taught one.
namespace UserControllerDefaults
{
    inline constexpr const char* settingsKey = "midiControllers";

    ControllerMap read (const UserSettings& settings);
    bool keep (const UserSettings& settings, const ControllerMap& map);
}
