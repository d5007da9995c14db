#pragma once

#include <array>

// The presets the instrument ships with, in install order, each written to
// the preset folder as its display name plus ".xml".
struct FactoryPreset
{
    const char* displayName;
    const char* data;
    int size;
};

const std::array<FactoryPreset, 8>& factoryPresets();
