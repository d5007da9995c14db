// The LV2 plug-in: the instrument core behind LV2's ports, with nothing of
// JUCE's GUI or message thread in it, so a host loads and starts it in about a
// millisecond. The parameters are control ports, so the host keeps their
// values, automates them and saves them with its session; the plug-in's own
// state is the map of MIDI controllers, and the part of a sound a state held
// beyond the ports (Lv2Protocol.h). The editor is a separate binary
// (Lv2Editor.cpp) that talks to it through the host, as every LV2 UI may.
// What is here translates: the ports, the MIDI and the editor's requests into
// the core's events, and what the core tells back onto the out port.

#include "Lv2Protocol.h"

#include "Controllers/UserControllerDefaults.h"
#include "Core/InstrumentCore.h"
#include "Core/SoundState.h"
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
#include <optional>
#include <string_view>

namespace
{
    using namespace Lv2Protocol;

    // The engine works through longer blocks in pieces of the size it was prepared for.
    constexpr int fallbackMaxBlockSize = 4096;

    constexpr float noValue = std::numeric_limits<float>::quiet_NaN();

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

    class Lv2Plugin : private CoreListener
    {
    public:
        Lv2Plugin (double rate, LV2_URID_Map& map, const LV2_Options_Option* options)
            : urids (map), sampleRate (rate), maxBlockSize (maxBlockSizeFrom (options, map, urids)),
              unkeptLearnLapsesAfterFrames ((int64_t) (rate * unkeptLearnLapsesAfterSeconds))
        {
            portValuesSeen.fill (noValue);
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                restoredSound[i].store (noValue);
                heldOverPort[i].store (noValue);
                soundPlayed[i].store (parameterSpecs[i].defaultValue);
            }
            lv2_atom_forge_init (&forge, &map);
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
        // and activate only what is about to play: the player's controllers
        // are read and the recordings handed over (decoded by the first
        // activation in the process), and their resamplers and buffers made
        // ready here, before the first run.
        void activate()
        {
            takeThePlayersControllersUnlessGiven();
            if (! recordingsLoaded)
                loadEmbeddedRecordings (core.engine);
            recordingsLoaded = true;
            core.prepare (sampleRate, maxBlockSize);
            active = true;
        }

        void deactivate()
        {
            core.reset();
            active = false;
        }

        void run (uint32_t numFrames)
        {
            if (latencyPort != nullptr)
                *latencyPort = 0.0f;
            // An engine never prepared cannot render: a host that runs an
            // instance it has not activated hears silence.
            if (! active)
            {
                clearOutputs (numFrames);
                return;
            }

            core.beginBlock (outputs[0], outputs[1], (int) numFrames, this, isBypassed());
            playPortChanges();
            playEvents (numFrames);
            core.endBlock();
            keepTheSoundPlayed();
            letAnUnkeptLearnLapse (numFrames);
            writeEvents();
        }

        // Instantiation thread, or alongside run: the map and the sound are
        // read from atomics. A sound that still holds values over the ports
        // is saved with them, as the host saves the ports alone.
        LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
        {
            takeThePlayersControllersUnlessGiven();
            const auto map = core.controllers.map().toText();
            auto status = storeText (store, handle, urids.controllersState, map);
            if (const auto kept = keptComparison(); kept && status == LV2_STATE_SUCCESS)
                status = storeText (store, handle, urids.comparisonState, comparisonText (*kept));
            if (const auto sound = soundHeldOverThePorts(); sound && status == LV2_STATE_SUCCESS)
                return storeText (store, handle, urids.soundState, soundState.saveEncoded (*sound, nullptr));
            return status;
        }

        // A state without a map (saved by an older version) keeps the one
        // the instance started from, or the one the sound's document holds.
        // A sound the state holds beyond its ports is handed to the next
        // block, which plays it where the host left the ports as they were.
        LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
        {
            const auto map = retrieveText (retrieve, handle, urids.controllersState);
            const auto sound = retrieveText (retrieve, handle, urids.soundState);
            const auto restored = sound ? soundState.loadEncoded (sound->data(), sound->size(), soundAsPlayed()) : std::nullopt;

            if (map)
                useControllers (ControllerMap::fromText (juce::String::fromUTF8 (map->data(), (int) map->size())));
            else if (restored && restored->controllers)
                useControllers (*restored->controllers);

            for (size_t i = 0; i < parameterSpecs.size(); ++i)
                restoredSound[i].store (restored ? restored->values[i] : noValue, std::memory_order_relaxed);
            restoredSoundWaits.store (true, std::memory_order_release);

            const auto comparison = retrieveText (retrieve, handle, urids.comparisonState);
            keepComparison (comparison ? comparisonFrom (*comparison) : std::nullopt);
            comparisonToTell.store (true, std::memory_order_release);
            return LV2_STATE_SUCCESS;
        }

    private:
        // The editor's A/B comparison, written by the block that hears it from
        // the editor, or by a restore, and read by a save alongside run.
        void keepComparison (const std::optional<Comparison>& comparison)
        {
            if (comparison)
                for (size_t i = 0; i < comparedSound.size(); ++i)
                    comparedSound[i].store (comparison->otherSound[i], std::memory_order_relaxed);
            comparisonShown.store (comparison ? (comparison->showingB ? 1 : 0) : noComparison, std::memory_order_release);
        }

        std::optional<Comparison> keptComparison() const
        {
            const auto shown = comparisonShown.load (std::memory_order_acquire);
            if (shown == noComparison)
                return std::nullopt;
            Comparison kept { shown == 1, {} };
            for (size_t i = 0; i < kept.otherSound.size(); ++i)
                kept.otherSound[i] = comparedSound[i].load (std::memory_order_relaxed);
            return kept;
        }

        static juce::String comparisonText (const Comparison& comparison)
        {
            juce::XmlElement document (StateDocument::stateType);
            StateDocument::setComparison (document, comparison);
            return document.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }

        static std::optional<Comparison> comparisonFrom (std::string_view text)
        {
            const auto document = StateDocument::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
            return document != nullptr ? StateDocument::comparisonIn (*document) : std::nullopt;
        }

        // A new instance plays by the controllers its player taught the
        // instrument (kept in their settings), unless a state gave it a map
        // first. The settings are read only once the instance needs a map,
        // as it plays or is saved: hosts make many instances only to scan
        // them, read their presets or restore a session over them.
        void takeThePlayersControllersUnlessGiven()
        {
            if (! controllersGiven)
                useControllers (UserControllerDefaults::read (UserSettings()));
        }

        void useControllers (const ControllerMap& map)
        {
            core.controllers.useMap (map);
            controllersGiven = true;
        }

        std::optional<std::string_view> retrieveText (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, LV2_URID key) const
        {
            size_t size = 0;
            uint32_t type = 0, flags = 0;
            const auto* text = static_cast<const char*> (retrieve (handle, key, &size, &type, &flags));
            if (text == nullptr || type != urids.atomString || size == 0)
                return std::nullopt;
            return std::string_view (text, ::strnlen (text, size));
        }

        LV2_State_Status storeText (LV2_State_Store_Function store, LV2_State_Handle handle, LV2_URID key, const juce::String& text) const
        {
            return store (handle, key, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }

        ParameterValues soundAsPlayed() const
        {
            ParameterValues sound;
            for (size_t i = 0; i < sound.size(); ++i)
                sound[i] = soundPlayed[i].load (std::memory_order_relaxed);
            return sound;
        }

        // The whole sound, when part of it is held over the ports: the values
        // a restore is about to hold, or those the last block held, with the
        // rest as it played.
        std::optional<ParameterValues> soundHeldOverThePorts() const
        {
            const bool restoring = restoredSoundWaits.load (std::memory_order_acquire);
            const auto& held = restoring ? restoredSound : heldOverPort;
            auto sound = soundAsPlayed();
            bool anyHeld = false;
            for (size_t i = 0; i < sound.size(); ++i)
                if (const auto value = held[i].load (std::memory_order_relaxed); ! std::isnan (value))
                {
                    sound[i] = value;
                    anyHeld = true;
                }
            if (! anyHeld)
                return std::nullopt;
            return sound;
        }

        // Bypassed, the instrument is silent but still follows the player, so
        // a note let go meanwhile does not come back with it.
        bool isBypassed() const { return enabledPort != nullptr && *enabledPort < 0.5f; }

        void clearOutputs (uint32_t numFrames)
        {
            for (auto* output : outputs)
                if (output != nullptr)
                    std::fill (output, output + numFrames, 0.0f);
        }

        // A port the host changed plays from the block's start. The plug-in
        // cannot write its own input ports, so a value a MIDI controller or a
        // restored state set holds until the port's own next change.
        void playPortChanges()
        {
            if (restoredSoundWaits.exchange (false, std::memory_order_acquire))
                holdTheRestoredSound();

            for (size_t i = 0; i < parameterPorts.size(); ++i)
            {
                if (parameterPorts[i] == nullptr || *parameterPorts[i] == portValuesSeen[i])
                    continue;
                portValuesSeen[i] = *parameterPorts[i];
                heldOverPort[i].store (noValue, std::memory_order_relaxed);
                core.play (CoreEvent::parameterValue (0, i, *parameterPorts[i]));
            }
        }

        // Hosts restore the ports from the state's own list, so a port the
        // host changed since the last block (or, before the first, from the
        // default it gives a port the state says nothing of) holds the
        // state's value: a state with both plays its ports. So does a port
        // that holds the state's value already. Each value held over a port
        // sounds at once and is told to the editor, which writes it to the
        // port as a controller's move.
        void holdTheRestoredSound()
        {
            for (size_t i = 0; i < parameterPorts.size(); ++i)
            {
                const auto restored = restoredSound[i].load (std::memory_order_relaxed);
                const auto* port = parameterPorts[i];
                const auto before = std::isnan (portValuesSeen[i]) ? parameterSpecs[i].defaultValue : portValuesSeen[i];
                if (std::isnan (restored) || port == nullptr || *port != before || *port == restored)
                {
                    heldOverPort[i].store (noValue, std::memory_order_relaxed);
                    portValuesSeen[i] = noValue;   // the port plays again from this block
                    continue;
                }
                portValuesSeen[i] = *port;
                heldOverPort[i].store (restored, std::memory_order_relaxed);
                core.play (CoreEvent::parameterValue (0, i, restored));
                movesToReport[i] = restored;
            }
        }

        void keepTheSoundPlayed()
        {
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
                soundPlayed[i].store (core.values()[i], std::memory_order_relaxed);
        }

        void playEvents (uint32_t numFrames)
        {
            if (eventsInPort == nullptr || eventsInPort->atom.type != urids.atomSequence)
                return;

            LV2_ATOM_SEQUENCE_FOREACH (eventsInPort, event)
            {
                const auto& body = event->body;
                const auto frame = (int) std::clamp<int64_t> (event->time.frames, 0, numFrames);
                if (body.type == urids.midiEvent)
                    playMidi (body, frame);
                else if (const auto* pad = objectOfType (&body, urids.padHit, urids))
                    playPad (pad, frame);
                else if (const auto* position = objectOfType (&body, urids.timePosition, urids))
                    followSong (position, frame);
                else
                    answerEditor (body);
            }
        }

        // An LV2 MIDI event is one message; one longer than any channel
        // message is none the instrument plays.
        void playMidi (const LV2_Atom& message, int frame)
        {
            if (message.size <= 3)
                core.play (CoreEvent::midi (frame, static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&message)), (int) message.size));
        }

        // A host tells only what changed: the metre and tempo are kept from
        // the last position that held them. The place is the bar and its beat,
        // or the beats from the song's start alone; without either, or with
        // the transport stopped, the song runs on from where it is.
        void followSong (const LV2_Atom_Object* position, int frame)
        {
            const auto keep = [&] (double& known, LV2_URID key) {
                if (const auto number = numberAt (position, key, urids); number && *number > 0.0)
                    known = *number;
            };
            keep (metre.beatsPerMinute, urids.timeBeatsPerMinute);
            keep (metre.beatsPerBar, urids.timeBeatsPerBar);
            keep (metre.beatUnit, urids.timeBeatUnit);
            if (const auto speed = numberAt (position, urids.timeSpeed, urids))
                metre.moving = *speed != 0.0;

            const double quartersPerBeat = 4.0 / metre.beatUnit;
            SongTransport song;
            song.beatsPerMinute = metre.beatsPerMinute * quartersPerBeat;
            if (const auto beats = beatsOf (position))
            {
                song.playing = metre.moving;
                song.quarters = beats->fromTheStart * quartersPerBeat;
                song.barStartQuarters = beats->barStart * quartersPerBeat;
            }
            core.play (CoreEvent::transport (frame, song));
        }

        struct Beats
        {
            double fromTheStart, barStart;
        };

        std::optional<Beats> beatsOf (const LV2_Atom_Object* position) const
        {
            const auto bar = numberAt (position, urids.timeBar, urids);
            const auto barBeat = numberAt (position, urids.timeBarBeat, urids);
            if (bar && barBeat)
                return Beats { *bar * metre.beatsPerBar + *barBeat, *bar * metre.beatsPerBar };
            if (const auto beat = numberAt (position, urids.timeBeat, urids))
                return Beats { *beat, std::floor (*beat / metre.beatsPerBar) * metre.beatsPerBar };
            return std::nullopt;
        }

        void playPad (const LV2_Atom_Object* hit, int frame)
        {
            if (const auto pad = numberAt (hit, urids.padNumber, urids); pad && *pad >= 0.0 && *pad < PadRecordings::numPads)
                core.play (CoreEvent::padHit (frame, (int) *pad));
        }

        // The editor's requests besides its keys and pads. The controllers'
        // map has no heap, so changing it here allocates nothing.
        void answerEditor (const LV2_Atom& body)
        {
            if (objectOfType (&body, urids.patchGet, urids) != nullptr)
                answerPatchGet();
            else if (const auto* comparison = objectOfType (&body, urids.comparison, urids))
                keepComparison (comparisonIn (comparison, urids));
            else if (objectOfType (&body, urids.crackle, urids) != nullptr)
                core.engine.touchReleaseSlider();
            else if (objectOfType (&body, urids.cancelLearning, urids) != nullptr)
                core.controllers.cancelLearning();
            else if (const auto learn = parameterAskedAbout (body, urids.learnController))
                armLearning (*learn);
            else if (const auto kept = parameterAskedAbout (body, urids.keepLearning))
                keepLearning (*kept);
            else if (const auto forget = parameterAskedAbout (body, urids.forgetController))
                core.controllers.forget (*forget);
            else if (const auto restore = parameterAskedAbout (body, urids.defaultController))
                core.controllers.restoreDefault (*restore);
        }

        // An editor that opens after a state's values began to hold over the
        // ports hears them again, so the host's ports follow then.
        void answerPatchGet()
        {
            askedForVoice = askedForMap = true;
            comparisonToTell.store (true, std::memory_order_relaxed);
            for (size_t i = 0; i < heldOverPort.size(); ++i)
                if (const auto held = heldOverPort[i].load (std::memory_order_relaxed); ! std::isnan (held))
                    movesToReport[i] = held;
        }

        // A learn lasts while its editor says it still waits: one whose
        // editor closed without a word reaching the plug-in (a host that drops
        // the editor's last message, an editor in another process that ended)
        // lapses, rather than take whatever controller comes next.
        void armLearning (size_t parameter)
        {
            core.controllers.armLearning (parameter);
            learnFramesLeft = unkeptLearnLapsesAfterFrames;
        }

        void keepLearning (size_t parameter)
        {
            if (core.controllers.parameterLearning() == parameter)
                learnFramesLeft = unkeptLearnLapsesAfterFrames;
        }

        void letAnUnkeptLearnLapse (uint32_t numFrames)
        {
            if (! core.controllers.parameterLearning())
                return;
            learnFramesLeft -= numFrames;
            if (learnFramesLeft <= 0)
                core.controllers.cancelLearning();
        }

        std::optional<size_t> parameterAskedAbout (const LV2_Atom& body, LV2_URID request) const
        {
            const auto* object = objectOfType (&body, request, urids);
            const auto parameter = object != nullptr ? numberAt (object, urids.controllerParameter, urids) : std::nullopt;
            if (! parameter || ! (*parameter >= 0.0 && *parameter < (double) parameterSpecs.size()))
                return std::nullopt;
            return (size_t) *parameter;
        }

        // The core's news, from inside the block: each goes out on the out
        // port for the editor, which writes a controller's move to the port
        // as the player's move (with the host's touch). A controller that
        // moves a value held over its port holds its own in its place.
        void controllerMoved (size_t parameter, float value, int) override
        {
            movesToReport[parameter] = value;
            if (! std::isnan (heldOverPort[parameter].load (std::memory_order_relaxed)))
                heldOverPort[parameter].store (value, std::memory_order_relaxed);
        }

        // A learn is answered even when it left the map as it was: the
        // editor stops waiting when it is told the map.
        void controllersLearnt() override { askedForMap = true; }

        // What the editor needs to follow: the voice and the controllers' map,
        // whenever they changed and after a patch:Get, and each controller's
        // move. What the host's buffer has no room for this time waits for a
        // later block.
        void writeEvents()
        {
            if (eventsOutPort == nullptr)
                return;

            const auto capacity = eventsOutPort->atom.size;
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (eventsOutPort), capacity);
            LV2_Atom_Forge_Frame sequence;
            if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
                return;

            const int note = core.engine.getCurrentNote();
            const bool sounding = core.engine.voiceActive.load (std::memory_order_relaxed);
            if ((askedForVoice || note != reportedNote || sounding != reportedSounding) && writeVoice (note, sounding))
            {
                reportedNote = note;
                reportedSounding = sounding;
                askedForVoice = false;
            }

            for (size_t i = 0; i < movesToReport.size(); ++i)
                if (movesToReport[i] && writeControllerMove (i, *movesToReport[i]))
                    movesToReport[i].reset();
            if (const auto map = core.controllers.map(); (askedForMap || ! (map == reportedMap)) && writeControllerMap (map))
            {
                reportedMap = map;
                askedForMap = false;
            }
            if (comparisonToTell.load (std::memory_order_acquire) && writeKeptComparison())
                comparisonToTell.store (false, std::memory_order_relaxed);

            lv2_atom_forge_pop (&forge, &sequence);
        }

        bool writeControllerMap (const ControllerMap& map)
        {
            std::array<int32_t, parameterSpecs.size()> numbers {};
            for (size_t i = 0; i < numbers.size(); ++i)
                numbers[i] = map.controllerOf (i);
            return writeWholeObject (urids.controllerMap, [&] (LV2_Atom_Forge& f) {
                lv2_atom_forge_key (&f, urids.controllerNumbers);
                lv2_atom_forge_vector (&f, sizeof (int32_t), urids.atomInt, (uint32_t) numbers.size(), numbers.data());
            });
        }

        bool writeControllerMove (size_t parameter, float value)
        {
            return writeWholeObject (urids.controllerMove, [&] (LV2_Atom_Forge& f) {
                lv2_atom_forge_key (&f, urids.controllerParameter);
                lv2_atom_forge_int (&f, (int32_t) parameter);
                lv2_atom_forge_key (&f, urids.controllerValue);
                lv2_atom_forge_float (&f, value);
            });
        }

        bool writeVoice (int note, bool sounding)
        {
            return writeWholeObject (urids.voice, [&] (LV2_Atom_Forge& f) {
                lv2_atom_forge_key (&f, urids.voiceNote);
                lv2_atom_forge_int (&f, note);
                lv2_atom_forge_key (&f, urids.voiceActive);
                lv2_atom_forge_bool (&f, sounding);
            });
        }

        // None to tell is told at once.
        bool writeKeptComparison()
        {
            const auto kept = keptComparison();
            return ! kept || writeWholeObject (urids.comparison, [&] (LV2_Atom_Forge& f) { writeComparison (f, *kept, urids); });
        }

        // An event goes into the sequence whole or not at all: it is made
        // apart first, so a buffer that runs out half-way through an event
        // never leaves a broken one behind.
        template <typename WriteProperties>
        bool writeWholeObject (LV2_URID type, WriteProperties&& writeProperties)
        {
            alignas (LV2_Atom) std::array<uint8_t, 256> scratch {};
            LV2_Atom_Forge apart = forge;
            lv2_atom_forge_set_buffer (&apart, scratch.data(), scratch.size());
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&apart, &object, 0, type);
            writeProperties (apart);
            lv2_atom_forge_pop (&apart, &object);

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

        // The song's metre and tempo as the host last told them, in its beats.
        struct Metre
        {
            double beatsPerMinute = 120.0, beatsPerBar = 4.0, beatUnit = 4.0;
            bool moving = false;
        } metre;
        LV2_Atom_Forge forge {};
        double sampleRate;
        int maxBlockSize;
        bool active = false, recordingsLoaded = false, controllersGiven = false;
        const int64_t unkeptLearnLapsesAfterFrames;
        int64_t learnFramesLeft = 0;

        InstrumentCore core;
        SoundState soundState;   // keeps what a restored document held that this version does not read

        std::array<float, parameterSpecs.size()> portValuesSeen {};
        // A restored state's sound beyond its ports, from the restore to the
        // next block (none where it held none); the value the sound holds
        // over each port until the port changes (none where the port plays);
        // and the sound as the last block left it, for a save alongside run.
        using AtomicValues = std::array<std::atomic<float>, parameterSpecs.size()>;
        AtomicValues restoredSound, heldOverPort, soundPlayed;
        std::atomic<bool> restoredSoundWaits { false };
        // The editor's comparison: which slot it shows (none until it kept
        // one), the other slot's sound, and whether the editor is to hear it.
        static constexpr int noComparison = -1;
        AtomicValues comparedSound;
        std::atomic<int> comparisonShown { noComparison };
        std::atomic<bool> comparisonToTell { false };
        std::array<std::optional<float>, parameterSpecs.size()> movesToReport {};
        int reportedNote = -1;
        bool reportedSounding = false;
        ControllerMap reportedMap;
        bool askedForVoice = true, askedForMap = true;   // at first, and after a patch:Get

        float* outputs[2] {};
        const LV2_Atom_Sequence* eventsInPort = nullptr;
        LV2_Atom_Sequence* eventsOutPort = nullptr;
        float* latencyPort = nullptr;
        const float* enabledPort = nullptr;
        std::array<const float*, parameterSpecs.size()> parameterPorts {};
    };

    Lv2Plugin* plugin (LV2_Handle handle) { return static_cast<Lv2Plugin*> (handle); }

    const LV2_State_Interface stateInterface {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return plugin (h)->save (store, handle);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return plugin (h)->restore (retrieve, handle);
        }
    };

    const LV2_Descriptor descriptor {
        pluginUri,
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
            auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (featureData (features, LV2_URID__map)));
            if (map == nullptr || ! (sampleRate > 0.0))
                return nullptr;
            const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
            return new Lv2Plugin (sampleRate, *map, options);
        },
        [] (LV2_Handle h, uint32_t port, void* data) { plugin (h)->connect (port, data); },
        [] (LV2_Handle h) { plugin (h)->activate(); },
        [] (LV2_Handle h, uint32_t frames) { plugin (h)->run (frames); },
        [] (LV2_Handle h) { plugin (h)->deactivate(); },
        [] (LV2_Handle h) { delete plugin (h); },
        [] (const char* uri) -> const void* { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; }
    };
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
