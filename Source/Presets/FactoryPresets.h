#pragma once

#include <vector>

// The presets the instrument ships with, in install order, each written to
// the preset folder as its display name plus ".xml". Their order is the
// programs' numbering, so a new preset goes at the end. Everything else (the
// programs, the preset folder, the LV2 bundle, the web page) reads this list;
// the build compiles in every file under Resources/presets. The first eight
// files hold no category: the bytes shipped stay as they were, and the
// category is kept here beside them (see PresetCategories). The later ones
// name theirs in the file too, the same as here.
struct FactoryPreset
{
    const char* displayName;
    const char* data;
    int size;
    const char* category;
};

const std::vector<FactoryPreset>& factoryPresets();
