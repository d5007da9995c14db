#pragma once

#include "Parameters/ParameterTable.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where every live part of the editor lies on the panel picture, in editor
// pixels. The knobs and switches are centred on the bodies the picture shows.
namespace EditorLayout
{
    constexpr int width = 750;
    constexpr int height = 500;

    inline juce::Rectangle<int> knobAround (int centreX, int centreY)   { return { centreX - 17, centreY - 17, 35, 35 }; }
    inline juce::Rectangle<int> switchAround (int centreX, int centreY) { return { centreX - 6, centreY - 13, 13, 26 }; }

    // A knob: where it lies, the parameter it turns and its picture's file
    // name without ".png". The editor and the web page both build their knobs
    // from this table.
    struct Knob
    {
        juce::Rectangle<int> area;
        const char* parameterId;
        const char* picture;
    };

    inline const std::array<Knob, 6> knobs { {
        { knobAround (299, 145), ParameterIDs::masterTune,   "knob_tune" },
        { knobAround (349, 145), ParameterIDs::pulseWidth,   "knob_pulsewidth" },
        { knobAround (398, 145), ParameterIDs::filterCutoff, "knob_cutoff" },
        { knobAround (447, 145), ParameterIDs::resonance,    "knob_resonance" },
        { knobAround (497, 145), ParameterIDs::lfoRate,      "knob_lforate" },
        { knobAround (547, 145), ParameterIDs::glitchAmount, "knob_glitch" },
    } };

    inline const juce::Rectangle<int> waveSwitch    = switchAround (581, 146);
    inline const juce::Rectangle<int> chaosSwitch   = switchAround (611, 146);
    inline const juce::Rectangle<int> releaseSlider { 538, 198, 84, 13 };

    // The "SIGNAL" lamp.
    inline const juce::Rectangle<int> activityLight { 630, 85, 30, 30 };

    // The preset bar hangs from the top right corner.
    inline const juce::Rectangle<int> presetBox    { width - 160, 10, 100, 22 };
    inline const juce::Rectangle<int> saveButton   { width - 55, 10, 22, 22 };
    inline const juce::Rectangle<int> deleteButton { width - 30, 10, 22, 22 };
    inline const juce::Rectangle<int> presetBar = presetBox.getUnion (deleteButton);

    // The stand-alone app's notice when no audio device is open, on the wood below the panel.
    inline const juce::Rectangle<int> noAudioNotice { 90, 452, 570, 38 };

    // The keyboard and the voice pads: see KeyRegions.
    constexpr float firstWhiteKeyX = 212.0f;
    constexpr float whiteKeyWidth = 28.5f;
    constexpr float keyTop = 225.0f;
    constexpr float whiteKeyHeight = 145.0f;
    constexpr float blackKeyOffset = 19.5f;
    constexpr float blackKeyWidth = 18.0f;
    constexpr float blackKeyHeight = 90.0f;
    constexpr int numWhiteKeys = 15;
    constexpr int lowestNote = 48;

    constexpr float padX = 117.0f;
    constexpr float firstPadY = 230.0f;
    constexpr float padSpacing = 28.0f;
    constexpr float padHeight = 20.0f;
    constexpr std::array<float, 4> padWidths { 28.0f, 35.0f, 42.0f, 27.0f };
}
