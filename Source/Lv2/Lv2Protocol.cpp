/*
 * Turns the atoms that plug-in and editor exchange into checked C++ values, and writes a
 * comparison back into atoms. Urids asks the host for its numbers once, and the readers compare
 * atom types with those numbers instead of URI text. A message is matched by objectOfType first,
 * then its properties are read through numberAt or comparisonIn, which both rely on numberIn. The
 * readers test type and size before touching a body, and answer nullopt or null on a mismatch.
 */
#include "Lv2Protocol.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <cstring>

namespace Lv2Protocol
{
    std::string uriOf (const char* name)
    {
        return std::string (pluginUri) + ":" + name;
    }

    // The numbers mean something only to the host whose map gave them, so a Urids must come from
    // the same map as the atoms it is compared with.
    Urids::Urids (const LV2_URID_Map& map)
    {
        const auto id = [&map] (const std::string& uri) { return map.map (map.handle, uri.c_str()); };
        atomVector = id (LV2_ATOM__Vector);
        atomBool = id (LV2_ATOM__Bool);
        atomDouble = id (LV2_ATOM__Double);
        atomFloat = id (LV2_ATOM__Float);
        atomInt = id (LV2_ATOM__Int);
        atomLong = id (LV2_ATOM__Long);
        atomObject = id (LV2_ATOM__Object);
        atomBlank = id (LV2_ATOM__Blank);
        atomSequence = id (LV2_ATOM__Sequence);
        atomEventTransfer = id (LV2_ATOM__eventTransfer);
        atomString = id (LV2_ATOM__String);
        midiEvent = id (LV2_MIDI__MidiEvent);
        patchGet = id (LV2_PATCH__Get);
        timePosition = id (LV2_TIME__Position);
        timeBar = id (LV2_TIME__bar);
        timeBarBeat = id (LV2_TIME__barBeat);
        timeBeat = id (LV2_TIME__beat);
        timeBeatUnit = id (LV2_TIME__beatUnit);
        timeBeatsPerBar = id (LV2_TIME__beatsPerBar);
        timeBeatsPerMinute = id (LV2_TIME__beatsPerMinute);
        timeSpeed = id (LV2_TIME__speed);
        padHit = id (uriOf ("PadHit"));
        padNumber = id (uriOf ("padNumber"));
        crackle = id (uriOf ("Crackle"));
        voice = id (uriOf ("Voice"));
        voiceNote = id (uriOf ("voiceNote"));
        voiceActive = id (uriOf ("voiceActive"));
        controllerMove = id (uriOf ("ControllerMove"));
        controllerParameter = id (uriOf ("controllerParameter"));
        controllerValue = id (uriOf ("controllerValue"));
        controllersState = id (uriOf ("midiControllers"));
        soundState = id (uriOf ("StateString"));
        learnController = id (uriOf ("LearnController"));
        keepLearning = id (uriOf ("KeepLearning"));
        cancelLearning = id (uriOf ("CancelLearning"));
        forgetController = id (uriOf ("ForgetController"));
        defaultController = id (uriOf ("DefaultController"));
        controllerMap = id (uriOf ("ControllerMap"));
        controllerNumbers = id (uriOf ("controllerNumbers"));
        comparison = id (uriOf ("Comparison"));
        comparisonShowsB = id (uriOf ("comparisonShowsB"));
        comparisonSound = id (uriOf ("comparisonSound"));
        // Differs from the Comparison object's URI only in the capital letter; URIs are
        // case-sensitive, so the two get separate numbers.
        comparisonState = id (uriOf ("comparison"));
    }

    std::optional<Comparison> comparisonIn (const LV2_Atom_Object* object, const Urids& urids)
    {
        const LV2_Atom* showsB = nullptr;
        const LV2_Atom* sound = nullptr;
        lv2_atom_object_get (object, urids.comparisonShowsB, &showsB, urids.comparisonSound, &sound, 0);
        const auto shown = numberIn (showsB, urids);
        // The size test has to precede the subtraction below: sizes are unsigned, so a body
        // shorter than the vector header would wrap to a huge count.
        if (! shown || sound == nullptr || sound->type != urids.atomVector || sound->size < sizeof (LV2_Atom_Vector_Body))
            return std::nullopt;

        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (sound);
        const auto count = (sound->size - sizeof (LV2_Atom_Vector_Body)) / sizeof (float);
        // With nine parameters a 44-byte body passes: 8 bytes of vector header leave 36, which is
        // 9 floats. Another count is refused whole, since values are matched to parameters by
        // index alone.
        if (vector->body.child_type != urids.atomFloat || vector->body.child_size != sizeof (float) || count != parameterSpecs.size())
            return std::nullopt;

        Comparison read { *shown != 0.0, {} };
        const auto* values = reinterpret_cast<const float*> (vector + 1);
        for (size_t i = 0; i < read.otherSound.size(); ++i)
        {
            // A value that legalValue refuses costs only its own parameter, which takes its
            // default; the rest of the sound is kept.
            const auto legal = legalValue (parameterSpecs[i], (double) values[i]);
            read.otherSound[i] = legal.value_or (parameterSpecs[i].defaultValue);
        }
        return read;
    }

    // Writes properties only: the caller must have opened the object on the forge and must close
    // it afterwards.
    void writeComparison (LV2_Atom_Forge& forge, const Comparison& comparison, const Urids& urids)
    {
        lv2_atom_forge_key (&forge, urids.comparisonShowsB);
        lv2_atom_forge_bool (&forge, comparison.showingB);
        lv2_atom_forge_key (&forge, urids.comparisonSound);
        lv2_atom_forge_vector (&forge, sizeof (float), urids.atomFloat, (uint32_t) comparison.otherSound.size(),
                               comparison.otherSound.data());
    }

    // Null is an ordinary input, since numberAt and comparisonIn pass on a null pointer for an
    // absent key. NaN and infinity are returned as they are, so callers test the range.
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
        // An atom's size counts its body alone, so this makes sure that otype is there before it
        // is read.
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

    // The array ends at a null pointer, and a null array counts as empty. A feature offered with
    // null data gives the same answer as one not offered.
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return (*feature)->data;
        return nullptr;
    }
}
