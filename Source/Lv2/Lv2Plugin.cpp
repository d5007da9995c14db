// The LV2 plug-in: the engine behind LV2's ports, with nothing of JUCE's GUI
// or message thread in it, so a host loads and starts it in about a
// millisecond. The editor is a separate binary (Lv2Editor.cpp) that talks to
// it through the host, as every LV2 UI may.

#include "Lv2Protocol.h"
#include "Lv2State.h"

#include "Engine/GrittleEngine.h"
#include "Engine/MidiBytes.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
    using namespace Lv2Protocol;

    // The engine works through longer blocks in pieces of the size it was prepared for.
    constexpr int fallbackMaxBlockSize = 4096;
    constexpr int midiBufferBytes = 8192;   // reserved when an instance is made: room for 900 short messages a block

    // The host's largest block, when it says (JUCE-built hosts and Ardour do).
    int maxBlockSizeFrom (const LV2_Options_Option* options, const LV2_URID_Map& map, const Urids& urids)
    {
        const auto key = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        for (auto* option = options; option != nullptr && option->key != 0; ++option)
        {
            if (option->key != key || option->value == nullptr)
                continue;
            int64_t size = 0;
            if (option->type == urids.atomInt && option->size == sizeof (int32_t))
                size = *static_cast<const int32_t*> (option->value);
            else if (option->type == urids.atomLong && option->size == sizeof (int64_t))
                size = *static_cast<const int64_t*> (option->value);
            if (size >= 1)
                return (int) std::min<int64_t> (size, 1 << 20);
        }
        return fallbackMaxBlockSize;
    }

    class Lv2Instrument
    {
    public:
        Lv2Instrument (double rate, LV2_URID_Map& map, const LV2_Options_Option* options)
            : urids (map), sampleRate (rate)
        {
            lv2_atom_forge_init (&forge, &map);
            maxBlockSize = maxBlockSizeFrom (options, map, urids);
            midi.ensureSize (midiBufferBytes);
            for (size_t i = 0; i < values.size(); ++i)
                values[i].store (parameterSpecs[i].defaultValue, std::memory_order_relaxed);
            askForEverything();
        }

        void connect (uint32_t port, void* data)
        {
            switch (port)
            {
                case audioOutLeft:  outputs[0] = static_cast<float*> (data); break;
                case audioOutRight: outputs[1] = static_cast<float*> (data); break;
                case eventsIn:      eventsInPort = static_cast<const LV2_Atom_Sequence*> (data); break;
                case eventsOut:     eventsOutPort = static_cast<LV2_Atom_Sequence*> (data); break;
                case latency:       latencyPort = static_cast<float*> (data); break;
                case enabled:       enabledPort = static_cast<const float*> (data); break;
                default: break;
            }
        }

        // Hosts instantiate to scan, to read presets and to build a session,
        // and activate only what is about to play: the recordings' resamplers
        // and buffers are made ready here, before the first run.
        void activate()
        {
            engine.prepare (sampleRate, maxBlockSize);
            active = true;
        }

        void deactivate()
        {
            engine.reset();
            active = false;
        }

        void run (uint32_t numFrames)
        {
            midi.clear();
            readEvents();

            if (latencyPort != nullptr)
                *latencyPort = 0.0f;

            render ((int) numFrames);

            writeEvents();
        }

        LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
        {
            const auto text = Lv2State::stateString (currentValues());
            return store (handle, urids.stateString, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1,
                          urids.atomString, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }

        LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
        {
            size_t size = 0;
            uint32_t type = 0, flags = 0;

            if (const auto* program = retrieve (handle, urids.program, &size, &type, &flags);
                program != nullptr && type == urids.atomInt && size == sizeof (int32_t))
            {
                int32_t index = 0;
                std::memcpy (&index, program, sizeof index);
                return apply (Lv2State::factoryPreset (index, currentValues()));
            }

            const auto* text = static_cast<const char*> (retrieve (handle, urids.stateString, &size, &type, &flags));
            if (text == nullptr)
                return LV2_STATE_ERR_NO_PROPERTY;
            if (type != urids.atomString)
                return LV2_STATE_ERR_BAD_TYPE;

            return apply (Lv2State::fromStateString (text, size, currentValues()));
        }

    private:
        Lv2State::Values currentValues() const
        {
            Lv2State::Values current;
            for (size_t i = 0; i < current.size(); ++i)
                current[i] = values[i].load (std::memory_order_relaxed);
            return current;
        }

        LV2_State_Status apply (const std::optional<Lv2State::Values>& restored)
        {
            if (! restored)
                return LV2_STATE_ERR_UNKNOWN;
            for (size_t i = 0; i < values.size(); ++i)
                values[i].store ((*restored)[i], std::memory_order_relaxed);
            return LV2_STATE_SUCCESS;
        }

        void readEvents()
        {
            if (eventsInPort == nullptr || eventsInPort->atom.type != urids.atomSequence)
                return;

            LV2_ATOM_SEQUENCE_FOREACH (eventsInPort, event)
            {
                const auto& body = event->body;
                if (body.type == urids.midiEvent)
                    addMidi (body, event->time.frames);
                else if (const auto* set = objectOfType (&body, urids.patchSet, urids))
                    applyPatchSet (set);
                else if (objectOfType (&body, urids.patchGet, urids) != nullptr)
                    askForEverything();
                else if (const auto* pad = objectOfType (&body, urids.padHit, urids))
                    hitPad (pad);
                else if (const auto* crackle = objectOfType (&body, urids.crackle, urids))
                    touchCrackle (crackle);
            }
        }

        // Only whole channel messages are kept (see MidiBytes.h), and a flood
        // of events that would not fit in the buffer is cut short rather than
        // the buffer grown on the audio thread.
        void addMidi (const LV2_Atom& message, int64_t frame)
        {
            if (message.size > 3)
                return;
            const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&message));
            const int length = MidiBytes::wholeChannelMessageLength (bytes, (int) message.size);
            const auto bytesNeeded = (int) (sizeof (int32_t) + sizeof (uint16_t)) + length;
            if (length == 0 || midi.data.size() + bytesNeeded > midiBufferBytes)
                return;
            midi.addEvent (bytes, length, (int) std::clamp<int64_t> (frame, 0, 1 << 30));
        }

        void applyPatchSet (const LV2_Atom_Object* set)
        {
            if (const auto change = parameterSetBy (set, urids))
                values[change->index].store (change->value, std::memory_order_relaxed);
        }

        void hitPad (const LV2_Atom_Object* pad)
        {
            if (const auto slot = numberAt (pad, urids.padSlot, urids); slot && *slot >= 0.0 && *slot < SampleSlots::numSlots)
                engine.triggerSample ((int) *slot);
        }

        void touchCrackle (const LV2_Atom_Object* crackle)
        {
            if (const auto level = numberAt (crackle, urids.crackleLevel, urids); level && std::isfinite (*level))
                engine.crackleLevel.store ((float) std::clamp (*level, 0.0, 1.0), std::memory_order_relaxed);
        }

        void takeParameterSnapshot()
        {
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                const auto& spec = parameterSpecs[i];
                const auto value = values[i].load (std::memory_order_relaxed);
                if (spec.isSwitch())
                    engine.params.*spec.switchField = value > 0.5f;
                else
                    engine.params.*spec.floatField = value;
            }
        }

        void render (int numSamples)
        {
            if (outputs[0] == nullptr)
                return;

            // A host may hand both channels the same buffer.
            const bool stereo = outputs[1] != nullptr && outputs[1] != outputs[0];
            float* channels[2] = { outputs[0], stereo ? outputs[1] : nullptr };
            juce::AudioBuffer<float> buffer (channels, stereo ? 2 : 1, numSamples);

            if (! active)
            {
                buffer.clear();
                return;
            }

            // Bypassed, the instrument is silent but still follows the
            // player, so a note let go meanwhile does not come back with it.
            takeParameterSnapshot();
            engine.renderBlock (buffer, midi);
            if (enabledPort != nullptr && *enabledPort < 0.5f)
                buffer.clear();
        }

        // What the editor, and the host's own controls, need to follow:
        // every parameter that moved since it was last told, and the voice;
        // after a patch:Get, all of them. What the host's buffer has no room
        // for this time waits for a later block.
        void writeEvents()
        {
            if (eventsOutPort == nullptr)
                return;

            const auto capacity = eventsOutPort->atom.size;
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (eventsOutPort), capacity);
            LV2_Atom_Forge_Frame sequence;
            if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
                return;

            if (reportParameters())
                reportVoice();

            lv2_atom_forge_pop (&forge, &sequence);
        }

        bool reportParameters()
        {
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                const auto value = values[i].load (std::memory_order_relaxed);
                if (! asked[i] && value == reported[i])
                    continue;
                if (! writePatchSet (urids.parameters[i], value))
                    return false;
                reported[i] = value;
                asked[i] = false;
            }
            return true;
        }

        void reportVoice()
        {
            const int note = engine.getCurrentNote();
            const bool sounding = engine.voiceActive.load (std::memory_order_relaxed);
            if ((askedForVoice || note != reportedNote || sounding != reportedSounding) && writeVoice (note, sounding))
            {
                reportedNote = note;
                reportedSounding = sounding;
                askedForVoice = false;
            }
        }

        void askForEverything()
        {
            asked.fill (true);
            askedForVoice = true;
        }

        bool writePatchSet (LV2_URID property, float value)
        {
            return writeWholeEvent ([&] (LV2_Atom_Forge& f) {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&f, &object, 0, urids.patchSet);
                lv2_atom_forge_key (&f, urids.patchProperty);
                lv2_atom_forge_urid (&f, property);
                lv2_atom_forge_key (&f, urids.patchValue);
                lv2_atom_forge_float (&f, value);
                lv2_atom_forge_pop (&f, &object);
            });
        }

        bool writeVoice (int note, bool sounding)
        {
            return writeWholeEvent ([&] (LV2_Atom_Forge& f) {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&f, &object, 0, urids.voice);
                lv2_atom_forge_key (&f, urids.voiceNote);
                lv2_atom_forge_int (&f, note);
                lv2_atom_forge_key (&f, urids.voiceActive);
                lv2_atom_forge_bool (&f, sounding);
                lv2_atom_forge_pop (&f, &object);
            });
        }

        // An event goes into the sequence whole or not at all: it is made
        // apart first, so a buffer that runs out half-way through an event
        // never leaves a broken one behind.
        template <typename MakeBody>
        bool writeWholeEvent (MakeBody&& makeBody)
        {
            alignas (LV2_Atom) std::array<uint8_t, 128> scratch {};
            LV2_Atom_Forge apart = forge;
            lv2_atom_forge_set_buffer (&apart, scratch.data(), scratch.size());
            makeBody (apart);

            const auto* body = reinterpret_cast<const LV2_Atom*> (scratch.data());
            const auto bodyBytes = (uint32_t) sizeof (LV2_Atom) + body->size;
            const auto eventBytes = (uint32_t) sizeof (int64_t) + lv2_atom_pad_size (bodyBytes);
            if (apart.offset != lv2_atom_pad_size (bodyBytes) || forge.size - forge.offset < eventBytes)
                return false;

            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_write (&forge, body, bodyBytes);
            return true;
        }

        Urids urids;
        LV2_Atom_Forge forge {};
        double sampleRate;
        int maxBlockSize = fallbackMaxBlockSize;
        bool active = false;

        GrittleEngine engine;
        juce::MidiBuffer midi;

        // Written by the audio thread, read by a state save on another thread.
        std::array<std::atomic<float>, parameterSpecs.size()> values {};
        std::array<float, parameterSpecs.size()> reported {};
        int reportedNote = -1;
        bool reportedSounding = false;
        // Still to be told whatever their value, as after a patch:Get; at
        // first every value, since the host knows none of them yet.
        std::array<bool, parameterSpecs.size()> asked {};
        bool askedForVoice = true;

        float* outputs[2] {};
        const LV2_Atom_Sequence* eventsInPort = nullptr;
        LV2_Atom_Sequence* eventsOutPort = nullptr;
        float* latencyPort = nullptr;
        const float* enabledPort = nullptr;
    };

    Lv2Instrument* instrument (LV2_Handle handle) { return static_cast<Lv2Instrument*> (handle); }

    const LV2_State_Interface stateInterface {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
            return instrument (h)->save (store, state);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
            return instrument (h)->restore (retrieve, state);
        }
    };

    const LV2_Descriptor descriptor {
        pluginUri,
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
            auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (featureData (features, LV2_URID__map)));
            if (map == nullptr || ! (sampleRate > 0.0))
                return nullptr;
            const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
            return new Lv2Instrument (sampleRate, *map, options);
        },
        [] (LV2_Handle h, uint32_t port, void* data) { instrument (h)->connect (port, data); },
        [] (LV2_Handle h) { instrument (h)->activate(); },
        [] (LV2_Handle h, uint32_t frames) { instrument (h)->run (frames); },
        [] (LV2_Handle h) { instrument (h)->deactivate(); },
        [] (LV2_Handle h) { delete instrument (h); },
        [] (const char* uri) -> const void* {
            return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
        }
    };
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
