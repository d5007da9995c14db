#pragma once

#include "Settings/UserSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The sizes a player may choose for the editor, as a factor of the panel's
// own 750 x 500, and the one the player chose last, which every new editor
// opens at. A host's own scale factor multiplies whichever step is chosen.
namespace EditorZoom
{
    inline constexpr std::array<float, 5> steps { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
    inline constexpr float unzoomed = 1.0f;

    // Where the choice is kept in the user's settings: the percentage, e.g. "125".
    inline const char* const settingsKey = "editorZoom";

    float nearestStep (float zoom);

    // The step one larger (direction > 0) or one smaller, held at the ends.
    float stepBeside (float zoom, int direction);

    // The step whose panel fits a size best, at a host's scale.
    float stepFitting (int width, int height, float hostScale);

    // The largest step whose panel, at a host's scale, lies inside a size;
    // the smallest step when none does.
    float largestStepInside (int width, int height, float hostScale);

    // The panel's size at a scale (a step times the host's scale), in whole pixels.
    juce::Rectangle<int> panelSizeAt (float scale);

    juce::String percentText (float zoom);

    // The player's last choice, or 100 % when none was stored or it cannot be read.
    float remembered (const UserSettings& settings);
    bool remember (const UserSettings& settings, float zoom);
}
