#include "Lv2Protocol.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lv2Protocol
{
    std::string uriOf (const char* name)
    {
        return std::string (pluginUri) + ":" + name;
    }

    Urids::Urids (const LV2_URID_Map& map)
    {
        const auto id = [&map] (const std::string& uri) { return map.map (map.handle, uri.c_str()); };
        atomBool = id (LV2_ATOM__Bool);
        atomDouble = id (LV2_ATOM__Double);
        atomFloat = id (LV2_ATOM__Float);
        atomInt = id (LV2_ATOM__Int);
        atomLong = id (LV2_ATOM__Long);
        atomObject = id (LV2_ATOM__Object);
        atomBlank = id (LV2_ATOM__Blank);
        atomSequence = id (LV2_ATOM__Sequence);
        atomString = id (LV2_ATOM__String);
        atomUrid = id (LV2_ATOM__URID);
        atomEventTransfer = id (LV2_ATOM__eventTransfer);
        midiEvent = id (LV2_MIDI__MidiEvent);
        patchSet = id (LV2_PATCH__Set);
        patchGet = id (LV2_PATCH__Get);
        patchProperty = id (LV2_PATCH__property);
        patchValue = id (LV2_PATCH__value);
        stateString = id (uriOf ("StateString"));
        program = id (uriOf ("Program"));
        padHit = id (uriOf ("PadHit"));
        padSlot = id (uriOf ("padSlot"));
        crackle = id (uriOf ("Crackle"));
        crackleLevel = id (uriOf ("crackleLevel"));
        voice = id (uriOf ("Voice"));
        voiceNote = id (uriOf ("voiceNote"));
        voiceActive = id (uriOf ("voiceActive"));
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            parameters[i] = id (uriOf (parameterSpecs[i].id));
    }

    std::optional<size_t> Urids::parameterIndex (LV2_URID property) const
    {
        const auto found = std::find (parameters.begin(), parameters.end(), property);
        if (property == 0 || found == parameters.end())
            return std::nullopt;
        return (size_t) (found - parameters.begin());
    }

    std::optional<double> numberIn (const LV2_Atom* atom, const Urids& urids)
    {
        if (atom == nullptr)
            return std::nullopt;
        const auto* body = LV2_ATOM_BODY_CONST (atom);
        const auto fits = [atom] (size_t size) { return atom->size >= size; };

        if (atom->type == urids.atomFloat && fits (sizeof (float)))
            return *static_cast<const float*> (body);
        if (atom->type == urids.atomDouble && fits (sizeof (double)))
            return *static_cast<const double*> (body);
        if ((atom->type == urids.atomInt || atom->type == urids.atomBool) && fits (sizeof (int32_t)))
            return *static_cast<const int32_t*> (body);
        if (atom->type == urids.atomLong && fits (sizeof (int64_t)))
            return (double) *static_cast<const int64_t*> (body);
        return std::nullopt;
    }

    const LV2_Atom_Object* objectOfType (const LV2_Atom* atom, LV2_URID type, const Urids& urids)
    {
        if (atom == nullptr || (atom->type != urids.atomObject && atom->type != urids.atomBlank)
            || atom->size < sizeof (LV2_Atom_Object_Body))
            return nullptr;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
        return object->body.otype == type ? object : nullptr;
    }

    std::optional<double> numberAt (const LV2_Atom_Object* object, LV2_URID key, const Urids& urids)
    {
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, key, &value, 0);
        return numberIn (value, urids);
    }

    std::optional<ParameterValue> parameterSetBy (const LV2_Atom_Object* set, const Urids& urids)
    {
        const LV2_Atom* property = nullptr;
        lv2_atom_object_get (set, urids.patchProperty, &property, 0);
        if (property == nullptr || property->type != urids.atomUrid || property->size < sizeof (LV2_URID))
            return std::nullopt;

        const auto index = urids.parameterIndex (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        const auto number = numberAt (set, urids.patchValue, urids);
        if (! index || ! number)
            return std::nullopt;

        if (const auto legal = legalValue (parameterSpecs[*index], *number))
            return ParameterValue { *index, *legal };
        return std::nullopt;
    }

    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return (*feature)->data;
        return nullptr;
    }

    std::optional<float> legalValue (const ParameterSpec& spec, double value)
    {
        if (std::isnan (value))
            return std::nullopt;

        // The way the processor's parameters take a plain value, to the bit:
        // snapped to its step (a switch's step is its whole range) and kept in
        // range, an infinity at the end it points to.
        const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.isSwitch() ? 1.0f : parameterStep);
        const auto inRange = (float) std::clamp (value, (double) spec.minimum, (double) spec.maximum);
        const auto normalised = range.convertTo0to1 (range.snapToLegalValue (inRange));
        return range.snapToLegalValue (range.convertFrom0to1 (normalised));
    }


}
