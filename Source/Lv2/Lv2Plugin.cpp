// The LV2 plug-in: the engine behind LV2's ports, with nothing of JUCE's GUI
// or message thread in it, so a host loads and starts it in about a
// millisecond. The editor is a separate binary (Lv2Editor.cpp) that talks to
// it through the host, as every LV2 UI may.

#include "Lv2Protocol.h"
#include "Lv2State.h"

#include "Engine/GrittleEngine.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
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
                    reportEverything = true;
                else if (const auto* pad = objectOfType (&body, urids.padHit, urids))
                    hitPad (pad);
                else if (const auto* crackle = objectOfType (&body, urids.crackle, urids))
                    touchCrackle (crackle);
            }
        }

        // The engine plays nothing longer than three bytes (system exclusive
        // is ignored), and a flood of events that would not fit in the buffer
        // is cut short rather than the buffer grown on the audio thread.
        void addMidi (const LV2_Atom& message, int64_t frame)
        {
            const auto bytesNeeded = (int) (sizeof (int32_t) + sizeof (uint16_t) + message.size);
            if (message.size > 3 || midi.data.size() + bytesNeeded > midiBufferBytes)
                return;
            midi.addEvent (LV2_ATOM_BODY_CONST (&message), (int) message.size, (int) std::clamp<int64_t> (frame, 0, 1 << 30));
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

            if (! active || (enabledPort != nullptr && *enabledPort < 0.5f))
            {
                buffer.clear();
                return;
            }

            takeParameterSnapshot();
            engine.renderBlock (buffer, midi);
        }

        // What the editor, and the host's own controls, need to follow:
        // every parameter that moved since it was last told, and the voice.
        void writeEvents()
        {
            if (eventsOutPort == nullptr)
                return;

            const auto capacity = eventsOutPort->atom.size;
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (eventsOutPort), capacity);
            LV2_Atom_Forge_Frame sequence;
            if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
                return;

            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                const auto value = values[i].load (std::memory_order_relaxed);
                if (! reportEverything && value == reported[i])
                    continue;
                if (! writePatchSet (urids.parameters[i], value))
                    break;
                reported[i] = value;
            }

            const int note = engine.getCurrentNote();
            const bool sounding = engine.voiceActive.load (std::memory_order_relaxed);
            if ((reportEverything || note != reportedNote || sounding != reportedSounding) && writeVoice (note, sounding))
            {
                reportedNote = note;
                reportedSounding = sounding;
            }

            reportEverything = false;
            lv2_atom_forge_pop (&forge, &sequence);
        }

        bool writePatchSet (LV2_URID property, float value)
        {
            LV2_Atom_Forge_Frame object;
            if (lv2_atom_forge_frame_time (&forge, 0) == 0 || lv2_atom_forge_object (&forge, &object, 0, urids.patchSet) == 0)
                return false;
            const bool written = lv2_atom_forge_key (&forge, urids.patchProperty) != 0
                              && lv2_atom_forge_urid (&forge, property) != 0
                              && lv2_atom_forge_key (&forge, urids.patchValue) != 0
                              && lv2_atom_forge_float (&forge, value) != 0;
            lv2_atom_forge_pop (&forge, &object);
            return written;
        }

        bool writeVoice (int note, bool sounding)
        {
            LV2_Atom_Forge_Frame object;
            if (lv2_atom_forge_frame_time (&forge, 0) == 0 || lv2_atom_forge_object (&forge, &object, 0, urids.voice) == 0)
                return false;
            const bool written = lv2_atom_forge_key (&forge, urids.voiceNote) != 0
                              && lv2_atom_forge_int (&forge, note) != 0
                              && lv2_atom_forge_key (&forge, urids.voiceActive) != 0
                              && lv2_atom_forge_bool (&forge, sounding) != 0;
            lv2_atom_forge_pop (&forge, &object);
            return written;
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
        bool reportEverything = true;

        float* outputs[2] {};
        const LV2_Atom_Sequence* eventsInPort = nullptr;
        LV2_Atom_Sequence* eventsOutPort = nullptr;
        float* latencyPort = nullptr;
        const float* enabledPort = nullptr;
    };

    // JUCE's default logging writes to std::cerr, which this binary leaves
    // unbuilt (NoStreamStartup.h); its rare messages go to stderr through stdio.
    struct StdioLogger final : juce::Logger
    {
        void logMessage (const juce::String& message) override { std::fprintf (stderr, "%s\n", message.toRawUTF8()); }
    };

    void useStdioLogger()
    {
        static StdioLogger logger;
        juce::Logger::setCurrentLogger (&logger);
    }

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
    static const bool loggerSet = (useStdioLogger(), true);
    juce::ignoreUnused (loggerSet);
    return index == 0 ? &descriptor : nullptr;
}
