#pragma once

#include "Parameters/ParameterTable.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Where every live part of the editor lies on the panel picture, in editor
// pixels. The parameters' controls lie where their rows say.
namespace EditorLayout
{
    constexpr int width = 750;
    constexpr int height = 500;

    inline juce::Rectangle<int> rectangleOf (const PanelArea& area) { return { area.x, area.y, area.width, area.height }; }

    // A parameter's control: where it lies, the parameter it moves and its
    // picture's file name without ".png", from the parameter's row. The editor
    // and the web page both build their controls from these lists.
    struct Control
    {
        juce::Rectangle<int> area;
        size_t parameter;
        const char* parameterId;
        const char* picture;
    };

    // The controls of one kind, in host order.
    inline std::vector<Control> controlsOfKind (ParameterSpec::Control::Kind kind)
    {
        std::vector<Control> controls;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            if (const auto& spec = parameterSpecs[i]; spec.control.kind == kind)
                controls.push_back ({ rectangleOf (spec.control.area), i, spec.id, spec.control.picture });
        return controls;
    }

    inline const std::vector<Control> knobs = controlsOfKind (ParameterSpec::Control::Kind::knob);
    inline const std::vector<Control> levers = controlsOfKind (ParameterSpec::Control::Kind::lever);
    inline const std::vector<Control> sliders = controlsOfKind (ParameterSpec::Control::Kind::slider);
    inline const std::vector<Control> settings = controlsOfKind (ParameterSpec::Control::Kind::setting);

    // A knob that moves another parameter while a switch is on, and shows
    // that one's value: the LFO Rate knob turns the note value while the
    // LFO follows the host's tempo.
    struct SharedKnob
    {
        size_t knob, whileOn, moves;
    };
    inline constexpr std::array<SharedKnob, 1> sharedKnobs { { { ParameterIndex::lfoRate, ParameterIndex::lfoSync, ParameterIndex::lfoNote } } };

    inline juce::Rectangle<int> areaOf (size_t parameter) { return rectangleOf (parameterSpecs[parameter].control.area); }

    constexpr bool everyControlLiesOnThePanel()
    {
        for (const auto& spec : parameterSpecs)
        {
            if (spec.control.kind == ParameterSpec::Control::Kind::none)
                continue;
            const auto& area = spec.control.area;
            if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0
                || area.x + area.width > width || area.y + area.height > height)
                return false;
        }
        return true;
    }
    static_assert (everyControlLiesOnThePanel(), "a parameter's control lies off the panel");

    // The "SET" button below the lamp, and the settings panel it opens,
    // which holds the settings' rows (ParameterTable.h's settingsRow).
    inline const juce::Rectangle<int> settingsButton { 631, 196, 28, 16 };
    inline const juce::Rectangle<int> settingsPanel { 336, 48, 290, 190 };

    // The "SIGNAL" lamp.
    inline const juce::Rectangle<int> activityLight { 630, 85, 30, 30 };

    // The preset bar hangs from the top right corner.
    inline const juce::Rectangle<int> presetBox    { width - 160, 10, 100, 22 };
    inline const juce::Rectangle<int> saveButton   { width - 55, 10, 22, 22 };
    inline const juce::Rectangle<int> deleteButton { width - 30, 10, 22, 22 };
    inline const juce::Rectangle<int> presetBar = presetBox.getUnion (deleteButton);

    // The sound-hunting buttons on the wood along the top left, in the order
    // SoundHuntBar lists them: undo, redo, init, previous, next, crumb,
    // CRUMBLE, A, B and the copy between them.
    inline const std::array<juce::Rectangle<int>, 10> huntButtons {
        juce::Rectangle<int> { 10, 12, 42, 22 }, { 54, 12, 42, 22 }, { 104, 12, 38, 22 },
        { 150, 12, 22, 22 }, { 174, 12, 22, 22 }, { 204, 12, 50, 22 }, { 256, 12, 68, 22 },
        { 332, 12, 22, 22 }, { 356, 12, 22, 22 }, { 380, 12, 40, 22 } };
    inline const juce::Rectangle<int> huntBar = huntButtons.front().getUnion (huntButtons.back());
    // Left of the preset bar, the button that opens the preset browser, which
    // hangs below the bar over the panel while it is open.
    inline const juce::Rectangle<int> browseButton  { width - 186, 10, 22, 22 };
    inline const juce::Rectangle<int> presetBrowser { width - 320, 38, 312, 300 };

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
