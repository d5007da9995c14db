#pragma once

#include "Processor/ParameterTable.h"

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

// What the LV2 plug-in and its editor say to each other through the host.
// The ports, the parameter URIs and the state keys are the ones the bundle
// has always published, so saved sessions and presets keep restoring.
namespace Lv2Protocol
{
    inline constexpr const char* pluginUri = CRUMBOTRON_LV2_URI;

    enum Port : uint32_t
    {
        audioOutLeft, audioOutRight,
        eventsIn,       // MIDI, patch:Set and patch:Get, the editor's pad hits and crackle
        eventsOut,      // patch:Set for every value that moved, the voice for the editor's lamp
        latency, freeWheeling, enabled,
        numPorts
    };

    // "<plug-in URI>:<name>", the form of every URI the plug-in makes up.
    std::string uriOf (const char* name);

    // Every URID either side needs, mapped once when an instance starts.
    struct Urids
    {
        explicit Urids (const LV2_URID_Map& map);

        // Which parameter a patch:property names, in host order.
        std::optional<size_t> parameterIndex (LV2_URID property) const;

        LV2_URID atomBool, atomDouble, atomFloat, atomInt, atomLong, atomObject, atomBlank, atomSequence,
                 atomString, atomUrid, atomEventTransfer, midiEvent, patchSet, patchGet, patchProperty, patchValue,
                 stateString, program, padHit, padSlot, crackle, crackleLevel, voice, voiceNote, voiceActive;
        std::array<LV2_URID, parameterSpecs.size()> parameters {};
    };

    // A number carried by an atom of any of the numeric types, as hosts send
    // Float, Double, Int, Long or Bool for a parameter's value.
    std::optional<double> numberIn (const LV2_Atom* atom, const Urids& urids);

    // An object's body when the atom is an object (atom:Object or the older
    // atom:Blank) of the given type.
    const LV2_Atom_Object* objectOfType (const LV2_Atom* atom, LV2_URID type, const Urids& urids);

    // The number an object holds under a key, when it holds one.
    std::optional<double> numberAt (const LV2_Atom_Object* object, LV2_URID key, const Urids& urids);

    // Which parameter a patch:Set names and the value it sets, as the
    // parameter keeps it; nothing when it names no parameter or no number.
    struct ParameterValue
    {
        size_t index;
        float value;
    };
    std::optional<ParameterValue> parameterSetBy (const LV2_Atom_Object* set, const Urids& urids);

    // A host feature's data, or null when the host did not offer it.
    const void* featureData (const LV2_Feature* const* features, const char* uri);

    // A parameter value as the parameter keeps it: inside its range, on its
    // step, a switch either 0 or 1. Nothing for a NaN, which the engine could
    // not play (the processor keeps the previous value for one).
    std::optional<float> legalValue (const ParameterSpec& spec, double value);
}
