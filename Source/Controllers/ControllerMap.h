#pragma once

#include "Parameters/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// Which MIDI controller (CC number, any channel) moves which of the
// parameters: at most one controller per parameter, at most one parameter per
// controller.
namespace ControllerNumbers
{
    inline constexpr int none = -1;
    inline constexpr int count = 128;

    // The controllers the engine answers to itself: the mod wheel (vibrato),
    // data entry (6, 38) and the registered and non-registered parameter
    // numbers (98-101) that say what it enters (RPN 0 sets the bend range),
    // the sustain pedal and the channel-mode messages (120-127: sound off,
    // reset, notes off and the rest). None of them may move a parameter.
    constexpr bool belongsToEngine (int number)
    {
        return number == 1 || number == 6 || number == 38 || number == 64 || (number >= 98 && number <= 101) || number >= 120;
    }

    constexpr bool canMoveAParameter (int number)
    {
        return number >= 0 && number < count && ! belongsToEngine (number);
    }

    // The controller each parameter answers to out of the box is its row's
    // (ParameterSpec::defaultController).
    constexpr bool everyDefaultCanMoveItsParameter()
    {
        for (const auto& spec : parameterSpecs)
            if (spec.hasDefaultController() && ! canMoveAParameter (spec.defaultController.number))
                return false;
        return true;
    }
    static_assert (everyDefaultCanMoveItsParameter(), "a parameter's default controller is one the engine answers to itself");
}

class ControllerMap
{
public:
    // No parameter answers to any controller.
    ControllerMap();

    static ControllerMap defaults();

    // The controller moving a parameter, or ControllerNumbers::none.
    int controllerOf (size_t parameter) const { return controllers[parameter]; }
    std::optional<size_t> parameterOf (int controller) const;

    // Gives the controller to the parameter, taking it from whichever
    // parameter had it; ControllerNumbers::none takes the parameter's away.
    // A controller the engine answers to itself is refused (false).
    bool assign (size_t parameter, int controller);
    void forget (size_t parameter) { assign (parameter, ControllerNumbers::none); }
    void restoreDefault (size_t parameter);

    // "74:filterCutoff 71:resonance ...": the controllers in use, as the
    // per-user settings and the state document keep them. Reading skips any
    // pair it cannot use (an unknown parameter, a number out of range or the
    // engine's), so a later version's map is read as far as it goes.
    juce::String toText() const;
    static ControllerMap fromText (const juce::String& text);

    bool operator== (const ControllerMap& other) const { return controllers == other.controllers; }
    bool operator!= (const ControllerMap& other) const { return ! (*this == other); }

private:
    std::array<int8_t, parameterSpecs.size()> controllers;
};
