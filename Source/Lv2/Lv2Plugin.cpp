// The LV2 plug-in: the engine behind LV2's ports, with nothing of JUCE's GUI
// or message thread in it, so a host loads and starts it in about a
// millisecond. The nine parameters are control ports, so the host keeps their
// values, automates them and saves them with its session; the plug-in's own
// state is the map of MIDI controllers alone. The editor is a separate binary (Lv2Editor.cpp) that
// talks to it through the host, as every LV2 UI may.

#include "Lv2Protocol.h"

#include "Controllers/ControllerResponder.h"
#include "Controllers/UserControllerDefaults.h"
#include "Engine/CrumbotronEngine.h"
#include "Engine/MidiBytes.h"
#include "Recordings/EmbeddedRecordings.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    using namespace Lv2Protocol;

    // The engine works through longer blocks in pieces of the size it was prepared for.
    constexpr int fallbackMaxBlockSize = 4096;
    // Reserved when an instance is made: room for 900 short messages. A block
    // that brings more is played in parts, each as long as its messages fill this.
    constexpr int midiBufferBytes = 8192;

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
            : urids (map), sampleRate (rate), controllers (UserControllerDefaults::read (UserSettings()))
        {
            portValuesSeen.fill (std::numeric_limits<float>::quiet_NaN());
            lv2_atom_forge_init (&forge, &map);
            maxBlockSize = maxBlockSizeFrom (options, map, urids);
            midi.ensureSize (midiBufferBytes);

            loadEmbeddedRecordings (engine);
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
                default:
                    if (const auto parameter = parameterAtLv2Port (port))
                        parameterPorts[*parameter] = static_cast<const float*> (data);
                    break;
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
            beginBlock ((int) numFrames);
            readParameterPorts();
            respondToControllers();
            engine.params = EngineParams::from (values);

            if (latencyPort != nullptr)
                *latencyPort = 0.0f;

            readEvents();
            renderUpTo (blockLength);

            writeEvents();
        }

        // Instantiation thread, or alongside run: the map is read from atomics.
        LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
        {
            const auto text = controllers.map().toText();
            return store (handle, urids.controllersState, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1,
                          urids.atomString, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }

        // A state without a map (saved by an older version) keeps the one
        // the instance started from.
        LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
        {
            size_t size = 0;
            uint32_t type = 0, flags = 0;
            const auto* text = static_cast<const char*> (retrieve (handle, urids.controllersState, &size, &type, &flags));
            if (text != nullptr && type == urids.atomString && size > 0)
            {
                controllers.useMap (ControllerMap::fromText (juce::String::fromUTF8 (text, (int) ::strnlen (text, size))));
                mapToReport = true;
            }
            return LV2_STATE_SUCCESS;
        }

    private:
        // A port value outside its range is clamped and a NaN keeps the last
        // good value, so nothing a host sends can reach the engine unplayable.
        // A value a MIDI controller set holds until the port's own next changes.
        void readParameterPorts()
        {
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                if (parameterPorts[i] == nullptr || *parameterPorts[i] == portValuesSeen[i])
                    continue;
                portValuesSeen[i] = *parameterPorts[i];
                if (const auto legal = legalValue (parameterSpecs[i], (double) *parameterPorts[i]))
                    values[i] = *legal;
            }
        }

        // The plug-in cannot write its own input ports: a controller's move
        // plays at once from here, and goes out to the editor, which writes
        // the port as the player's move (with the host's touch).
        void respondToControllers()
        {
            if (eventsInPort == nullptr || eventsInPort->atom.type != urids.atomSequence)
                return;

            LV2_ATOM_SEQUENCE_FOREACH (eventsInPort, event)
            {
                const auto& body = event->body;
                if (body.type != urids.midiEvent || body.size != 3)
                    continue;
                const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&body));
                if ((bytes[0] & 0xf0) != 0xb0 || bytes[1] > 127 || bytes[2] > 127)
                    continue;
                if (const auto move = controllers.respond (bytes[1], bytes[2], values))
                {
                    values[move->parameter] = move->value;
                    movesToReport[move->parameter] = true;
                }
            }

            if (const auto learnt = controllers.mapChangeCount(); learnt != learntSeen)
            {
                learntSeen = learnt;
                mapToReport = true;
            }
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
                else if (objectOfType (&body, urids.patchGet, urids) != nullptr)
                    askedForVoice = mapToReport = true;
                else if (const auto* learn = objectOfType (&body, urids.learnController, urids))
                    armLearning (learn);
                else if (const auto* forget = objectOfType (&body, urids.forgetController, urids))
                    changeController (forget, &ControllerMap::forget);
                else if (const auto* restore = objectOfType (&body, urids.defaultController, urids))
                    changeController (restore, &ControllerMap::restoreDefault);
                else if (const auto* pad = objectOfType (&body, urids.padHit, urids))
                    hitPad (pad);
                else if (objectOfType (&body, urids.crackle, urids) != nullptr)
                    engine.touchReleaseSlider();
            }
        }

        // Only whole channel messages are kept (see MidiBytes.h). When the
        // buffer has no room for one more, the block is played up to this
        // message's frame and the buffer emptied, rather than the buffer grown
        // on the audio thread or a message lost: a note-off after a flood of
        // controllers still ends its note, on its frame.
        void addMidi (const LV2_Atom& message, int64_t frame)
        {
            if (message.size > 3)
                return;
            const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&message));
            const int length = MidiBytes::wholeChannelMessageLength (bytes, (int) message.size);
            if (length == 0)
                return;

            const int position = (int) std::clamp<int64_t> (frame, renderedFrames, blockLength);
            const auto bytesNeeded = (int) (sizeof (int32_t) + sizeof (uint16_t)) + length;
            if (midi.data.size() + bytesNeeded > midiBufferBytes)
                renderUpTo (position);
            midi.addEvent (bytes, length, position - renderedFrames);
        }

        // The editor's choices from a control's menu. A learn is armed here
        // and answered by the next controller that arrives; the map has no
        // heap, so changing it here allocates nothing.
        void armLearning (const LV2_Atom_Object* request)
        {
            if (const auto parameter = parameterIn (request))
                controllers.armLearning (*parameter);
        }

        void changeController (const LV2_Atom_Object* request, void (ControllerMap::*change) (size_t))
        {
            const auto parameter = parameterIn (request);
            if (! parameter)
                return;
            controllers.cancelLearning();
            auto map = controllers.map();
            (map.*change) (*parameter);
            controllers.useMap (map);
            mapToReport = true;
        }

        std::optional<size_t> parameterIn (const LV2_Atom_Object* request) const
        {
            const auto parameter = numberAt (request, urids.controllerParameter, urids);
            if (! parameter || ! (*parameter >= 0.0 && *parameter < (double) parameterSpecs.size()))
                return std::nullopt;
            return (size_t) *parameter;
        }

        void hitPad (const LV2_Atom_Object* pad)
        {
            if (const auto slot = numberAt (pad, urids.padSlot, urids); slot && *slot >= 0.0 && *slot < SampleSlots::numSlots)
                engine.triggerSample ((int) *slot);
        }

        void beginBlock (int numFrames)
        {
            midi.clear();
            blockLength = numFrames;
            renderedFrames = 0;
        }

        // Plays the block from where it stands up to this frame with the
        // MIDI gathered meanwhile, which is then spent.
        void renderUpTo (int frame)
        {
            const int numSamples = frame - renderedFrames;
            if (outputs[0] != nullptr && (numSamples > 0 || ! midi.isEmpty()))
                renderPart (renderedFrames, numSamples);

            renderedFrames = frame;
            midi.clear();
        }

        void renderPart (int start, int numSamples)
        {
            // A host may hand both channels the same buffer.
            const bool stereo = outputs[1] != nullptr && outputs[1] != outputs[0];
            float* channels[2] = { outputs[0], stereo ? outputs[1] : nullptr };
            juce::AudioBuffer<float> buffer (channels, stereo ? 2 : 1, start, numSamples);

            if (! active)
            {
                buffer.clear();
                return;
            }

            // Bypassed, the instrument is silent but still follows the
            // player, so a note let go meanwhile does not come back with it.
            engine.renderBlock (buffer, midi);
            if (enabledPort != nullptr && *enabledPort < 0.5f)
                buffer.clear();
        }

        // What the editor needs to follow: the voice, whenever it changed and
        // after a patch:Get. What the host's buffer has no room for this time
        // waits for a later block.
        void writeEvents()
        {
            if (eventsOutPort == nullptr)
                return;

            const auto capacity = eventsOutPort->atom.size;
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (eventsOutPort), capacity);
            LV2_Atom_Forge_Frame sequence;
            if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
                return;

            const int note = engine.getCurrentNote();
            const bool sounding = engine.voiceActive.load (std::memory_order_relaxed);
            if ((askedForVoice || note != reportedNote || sounding != reportedSounding) && writeVoice (note, sounding))
            {
                reportedNote = note;
                reportedSounding = sounding;
                askedForVoice = false;
            }

            for (size_t i = 0; i < movesToReport.size(); ++i)
                if (movesToReport[i] && writeControllerMove (i))
                    movesToReport[i] = false;
            if (mapToReport && writeControllerMap())
                mapToReport = false;

            lv2_atom_forge_pop (&forge, &sequence);
        }

        bool writeControllerMap()
        {
            const auto map = controllers.map();
            std::array<int32_t, parameterSpecs.size()> numbers {};
            for (size_t i = 0; i < numbers.size(); ++i)
                numbers[i] = map.controllerOf (i);
            return writeWholeEvent ([&] (LV2_Atom_Forge& f) {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&f, &object, 0, urids.controllerMap);
                lv2_atom_forge_key (&f, urids.controllerNumbers);
                lv2_atom_forge_vector (&f, sizeof (int32_t), urids.atomInt, (uint32_t) numbers.size(), numbers.data());
                lv2_atom_forge_pop (&f, &object);
            });
        }

        bool writeControllerMove (size_t parameter)
        {
            return writeWholeEvent ([&] (LV2_Atom_Forge& f) {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&f, &object, 0, urids.controllerMove);
                lv2_atom_forge_key (&f, urids.controllerParameter);
                lv2_atom_forge_int (&f, (int32_t) parameter);
                lv2_atom_forge_key (&f, urids.controllerValue);
                lv2_atom_forge_float (&f, values[parameter]);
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

        CrumbotronEngine engine;
        juce::MidiBuffer midi;   // this part of the block's messages, placed from its start
        int blockLength = 0;
        int renderedFrames = 0;

        ParameterValues values = defaultParameterValues();
        std::array<float, parameterSpecs.size()> portValuesSeen {};
        ControllerResponder controllers;
        std::array<bool, parameterSpecs.size()> movesToReport {};
        uint32_t learntSeen = 0;
        bool mapToReport = true;
        int reportedNote = -1;
        bool reportedSounding = false;
        bool askedForVoice = true;   // at first, and after a patch:Get

        float* outputs[2] {};
        const LV2_Atom_Sequence* eventsInPort = nullptr;
        LV2_Atom_Sequence* eventsOutPort = nullptr;
        float* latencyPort = nullptr;
        const float* enabledPort = nullptr;
        std::array<const float*, parameterSpecs.size()> parameterPorts {};
    };

    Lv2Instrument* instrument (LV2_Handle handle) { return static_cast<Lv2Instrument*> (handle); }

    const LV2_State_Interface stateInterface {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return instrument (h)->save (store, handle);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return instrument (h)->restore (retrieve, handle);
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
        [] (const char* uri) -> const void* { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; }
    };
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
