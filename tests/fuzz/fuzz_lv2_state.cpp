// Any bytes as the sound a state of the first LV2 builds kept (JUCE's text of
// the processor's chunk, under "<plug-in URI>:StateString"): given to the LV2
// plug-in's restore as they are, and written as JUCE's text of a chunk that
// holds them, so that mutations reach the document as well as the text. The
// plug-in plays on with a finite sound; its save holds the sound again
// exactly when the bytes held one that differs from the ports, and a fresh
// instance restored from that save saves it the same.
#include "FuzzSupport.h"
#include "Lv2FuzzSupport.h"

#include "Core/SoundState.h"
#include "Lv2/Lv2Protocol.h"

#include <lv2/state/state.h>

#include <array>
#include <map>
#include <string>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

namespace
{
    // A state as a host keeps one: each property's bytes and type.
    struct Property
    {
        std::string bytes;
        LV2_URID type;
    };
    using State = std::map<LV2_URID, Property>;

    // A low rate a host may run at: activating an instance resamples the
    // recordings to its rate, which takes most of each run's time.
    constexpr double sampleRate = 8000.0;
    constexpr uint32_t blockSize = 256;

    class Instance
    {
    public:
        explicit Instance (UridMap& uridMap) : map (uridMap)
        {
            const LV2_Feature mapping { LV2_URID__map, &map.feature };
            const LV2_Feature* features[] { &mapping, nullptr };
            descriptor = lv2_descriptor (0);
            handle = descriptor->instantiate (descriptor, sampleRate, "", features);
            require (handle != nullptr, "the plug-in instantiates");
            states = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));

            using namespace Lv2Protocol;
            descriptor->connect_port (handle, audioOutLeft, left.data());
            descriptor->connect_port (handle, audioOutRight, right.data());
            descriptor->connect_port (handle, eventsIn, events.data());
            for (size_t i = 0; i < ports.size(); ++i)
            {
                ports[i] = parameterSpecs[i].defaultValue;
                descriptor->connect_port (handle, portOf (i), &ports[i]);
            }
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (events.data());
            sequence->atom = { sizeof (LV2_Atom_Sequence_Body), map (LV2_ATOM__Sequence) };
            descriptor->activate (handle);
        }

        ~Instance()
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }

        void restore (const State& state)
        {
            states->restore (handle, retrieve, const_cast<State*> (&state), 0, nullptr);
        }

        State save()
        {
            State saved;
            states->save (handle, store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
            return saved;
        }

        void playABlock()
        {
            descriptor->run (handle, blockSize);
            for (uint32_t i = 0; i < blockSize; ++i)
            {
                require (std::isfinite (left[i]) && std::isfinite (right[i]), "output is finite");
                require (std::abs (left[i]) <= outputBound && std::abs (right[i]) <= outputBound, "output stays within the stated bound");
            }
        }

    private:
        static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            const auto& state = *static_cast<const State*> (handle);
            const auto found = state.find (key);
            if (found == state.end())
                return nullptr;
            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return found->second.bytes.data();
        }

        static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            (*static_cast<State*> (handle))[key] = { std::string (static_cast<const char*> (value), size), type };
            return LV2_STATE_SUCCESS;
        }

        UridMap& map;
        const LV2_Descriptor* descriptor = nullptr;
        const LV2_State_Interface* states = nullptr;
        LV2_Handle handle = nullptr;
        std::array<float, blockSize> left {}, right {};
        std::array<uint64_t, 8> events {};
        std::array<float, parameterSpecs.size()> ports {};
    };

    // Whether the bytes hold a sound the plug-in plays over its ports, by
    // the core's own reading: one with a value its port does not hold.
    bool holdsASoundBeyondThePorts (const std::string& bytes)
    {
        SoundState reading;
        const auto restored = reading.loadEncoded (bytes.data(), bytes.size());
        return restored && restored->values != defaultParameterValues();
    }

    void requireTheSaveRestoresItself (UridMap& map, const std::string& stateString)
    {
        const auto key = map (Lv2Protocol::uriOf ("StateString")), text = map (LV2_ATOM__String);
        Instance instance (map);
        instance.restore ({ { key, { stateString, text } } });
        instance.playABlock();
        const auto saved = instance.save();
        const auto savedSound = saved.find (key);
        require ((savedSound != saved.end()) == holdsASoundBeyondThePorts (stateString),
                 "a save holds a sound exactly when the state held one beyond the ports");
        if (savedSound == saved.end())
            return;

        Instance reopened (map);
        reopened.restore (saved);
        reopened.playABlock();
        const auto again = reopened.save();
        const auto soundAgain = again.find (key);
        require (soundAgain != again.end() && soundAgain->second.bytes == savedSound->second.bytes,
                 "a saved sound restores to the same sound");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;

    static UridMap map;
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    requireTheSaveRestoresItself (map, bytes);

    const auto wrapped = StateDocument::encodedChunk (wrappedAsChunk (data, size));
    requireTheSaveRestoresItself (map, wrapped.toStdString() + '\0');
    return 0;
}
