#pragma once

#include "Parameters/ParameterValues.h"
#include "State/Comparison.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

// Where JUCE's copy of the LV2 headers is the one found (the editor and the
// tests see JUCE's include paths), its atom helpers draw warnings that say
// nothing about this code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What the LV2 plug-in and its editor say to each other through the host:
// the parameters are control ports, which every host shows, automates,
// saves and hands to the editor; keys, pads and the slider's crackle go on
// the "in" port, the voice comes back on the "out" port, and so does each
// move a MIDI controller made (ControllerMove: the parameter's index and its
// new value), which the editor writes to the port as a player's move. The
// editor asks the plug-in to learn, forget or restore a parameter's
// controller (LearnController, ForgetController, DefaultController, each
// with controllerParameter); the plug-in answers with its map
// (ControllerMap: controllerNumbers, a vector of an int per parameter, -1 for none)
// whenever it changes, after each learn and after a patch:Get. The map is the plug-in's LV2
// state (controllersState, a string). The sound is the ports', but for what a
// state held beyond them: the first LV2 builds, made by JUCE's LV2 wrapper,
// kept the nine values in a string of their own (soundState, JUCE's
// "<plug-in URI>:StateString", the state chunk as JUCE's text). The plug-in
// plays those values over the ports until each port changes, tells them to
// the editor as controller moves (and again after a patch:Get), and saves
// them in the same form while they last. A learn lasts only while its editor
// is there: the editor says every second that it still waits
// (KeepLearning, with controllerParameter) and calls the learn off as it
// closes (CancelLearning); a learn no editor kept up lapses. The editor's
// A/B comparison is kept by the plug-in for the session: the editor sends it
// (Comparison: comparisonShowsB, a bool, and comparisonSound, a vector of a
// float per parameter), the plug-in saves it in its LV2 state
// (comparisonState, the state document's Comparison element as text) and
// tells it back after a restore and a patch:Get.
namespace Lv2Protocol
{
    inline constexpr const char* pluginUri = CRUMBOTRON_LV2_URI;

    enum Port : uint32_t
    {
        audioOutLeft, audioOutRight,
        eventsIn,       // MIDI, the editor's pad hits and crackle, and its question for the voice (patch:Get)
        eventsOut,      // the voice, for the editor's lamp and keyboard
        latency, freeWheeling, enabled,
        firstParameter, // the parameters, each at its row's port and named by its ID
        numPorts = firstParameter + (uint32_t) parameterSpecs.size()
    };

    inline constexpr uint32_t portOf (size_t parameter) { return parameterSpecs[parameter].lv2Port; }

    // The rows' ports are distinct, so lying in this range they fill it: a
    // host finds no gap and no port twice.
    constexpr bool parameterPortsFollowTheFixedOnes()
    {
        for (const auto& spec : parameterSpecs)
            if (spec.lv2Port < firstParameter || spec.lv2Port >= numPorts)
                return false;
        return true;
    }
    static_assert (parameterPortsFollowTheFixedOnes(), "a parameter's LV2 port is outside the parameters' range");

    // How often an editor that armed a learn says it still waits, and how
    // long the plug-in keeps a learn nobody said so of: long enough for a
    // host that delivers the editor's messages late, short enough that an
    // editor gone without a word leaves nothing for the next controller.
    inline constexpr int keepLearningEveryMilliseconds = 1000;
    inline constexpr double unkeptLearnLapsesAfterSeconds = 3.0;

    // "<plug-in URI>:<name>", the form of every URI the plug-in makes up.
    std::string uriOf (const char* name);

    // Every URID either side needs, mapped once when an instance starts.
    struct Urids
    {
        explicit Urids (const LV2_URID_Map& map);

        LV2_URID atomVector, atomBool, atomDouble, atomFloat, atomInt, atomLong, atomObject, atomBlank, atomSequence,
                 atomEventTransfer, atomString, midiEvent, patchGet, padHit, padNumber, crackle, voice, voiceNote, voiceActive,
                 controllerMove, controllerParameter, controllerValue, controllersState, soundState,
                 learnController, keepLearning, cancelLearning, forgetController, defaultController,
                 controllerMap, controllerNumbers, comparison, comparisonShowsB, comparisonSound, comparisonState,
                 timePosition, timeBar, timeBarBeat, timeBeat, timeBeatUnit, timeBeatsPerBar, timeBeatsPerMinute, timeSpeed;
    };

    // A number carried by an atom of any of the numeric types, as hosts send
    // Float, Double, Int, Long or Bool for a parameter's value.
    std::optional<double> numberIn (const LV2_Atom* atom, const Urids& urids);

    // An object's body when the atom is an object (atom:Object or the older
    // atom:Blank) of the given type.
    const LV2_Atom_Object* objectOfType (const LV2_Atom* atom, LV2_URID type, const Urids& urids);

    // The number an object holds under a key, when it holds one.
    std::optional<double> numberAt (const LV2_Atom_Object* object, LV2_URID key, const Urids& urids);

    // The comparison a Comparison object holds, when it holds a whole one.
    std::optional<Comparison> comparisonIn (const LV2_Atom_Object* object, const Urids& urids);

    // Writes a Comparison object's properties.
    void writeComparison (LV2_Atom_Forge& forge, const Comparison& comparison, const Urids& urids);

    // A host feature's data, or null when the host did not offer it.
    const void* featureData (const LV2_Feature* const* features, const char* uri);
}
