// The LV2 bundle as an LV2 host sees it, through lilv, the reference host
// library: what the bundle declares, and an instance played block by block,
// its control ports set, saved and restored as hosts do.

#include "HostTestSupport.h"
#include "Analysis/FourierTransform.h"
#include "Controllers/ControllerPickup.h"
#include "Controllers/UserControllerDefaults.h"
#include "Lv2Urids.h"
#include "Parameters/ParameterText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
// JUCE's copy of the LV2 headers, found first here, has parentheses GCC warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>

using namespace HostTest;

namespace
{
    struct Lv2Fixture : ::testing::Test
    {
        static inline LilvWorld* world = nullptr;
        static inline const LilvPlugin* plugin = nullptr;
        static inline UridMap urids;

        static void SetUpTestSuite()
        {
            world = lilv_world_new();
            const auto bundle = juce::String ("file://") + CRUMBOTRON_LV2_BUNDLE + "/";
            LilvNode* bundleNode = lilv_new_uri (world, bundle.toRawUTF8());
            lilv_world_load_bundle (world, bundleNode);
            lilv_node_free (bundleNode);

            LilvNode* uri = lilv_new_uri (world, CRUMBOTRON_LV2_URI);
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        static void TearDownTestSuite()
        {
            lilv_world_free (world);
            world = nullptr;
            plugin = nullptr;
        }

        void SetUp() override { ASSERT_NE (plugin, nullptr) << "no plug-in " << CRUMBOTRON_LV2_URI << " in " << CRUMBOTRON_LV2_BUNDLE; }

        struct Node
        {
            LilvNode* node;
            explicit Node (LilvNode* n) : node (n) {}
            Node (const char* uri) : node (lilv_new_uri (world, uri)) {}
            ~Node() { lilv_node_free (node); }
            Node (const Node&) = delete;
            operator const LilvNode*() const { return node; }
        };

        static std::optional<float> number (const LilvNode* subject, const char* predicate)
        {
            Node value { lilv_world_get (world, subject, Node (predicate), nullptr) };
            if (value.node == nullptr || ! (lilv_node_is_float (value) || lilv_node_is_int (value)))
                return std::nullopt;
            return lilv_node_as_float (value);
        }

        static juce::String text (const LilvNode* subject, const char* predicate)
        {
            Node value { lilv_world_get (world, subject, Node (predicate), nullptr) };
            return value.node != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (value)) : juce::String();
        }
    };

    juce::String pluginUri (const char* name) { return juce::String (CRUMBOTRON_LV2_URI) + ":" + name; }

    // One instance, connected as a host connects it: audio out, the nine
    // control ports, the atom input for MIDI and the editor's objects, the
    // atom output for the voice.
    class Lv2Instance
    {
    public:
        Lv2Instance (const LilvPlugin* lv2Plugin, UridMap& map)
            : plugin (lv2Plugin), urids (map)
        {
            options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &rate },
                        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &block },
                        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &block },
                        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &block },
                        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
            features = { { LV2_URID__map, &urids.mapFeature }, { LV2_URID__unmap, &urids.unmapFeature },
                         { LV2_OPTIONS__options, options.data() }, { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
            for (auto& feature : features)
                featureList.push_back (&feature);
            featureList.push_back (nullptr);

            instance = lilv_plugin_instantiate (plugin, sampleRate, featureList.data());
            if (instance == nullptr)
                return;

            connectPorts();
            lilv_instance_activate (instance);
        }

        ~Lv2Instance()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        bool isValid() const { return instance != nullptr && audioOutputs.size() == 2 && input != nullptr; }

        void noteOn (int note) { midiBytes ({ 0x90, (uint8_t) note, 110 }); }
        void noteOff (int note) { midiBytes ({ 0x80, (uint8_t) note, 0 }); }
        // At a frame of the next block; frames go in the order they are sent.
        void midiBytes (std::vector<uint8_t> bytes, int64_t frame = 0) { pending.push_back ({ frame, std::move (bytes) }); }

        // How many bytes the host offers the out port for each block.
        void offerOutBytes (uint32_t bytes) { outCapacity = bytes; }

        // The out port's sequence as the last block left it.
        const LV2_Atom_Sequence* outSequence() const { return outputs.empty() ? nullptr : outputs.front(); }

        // What a host does when its control, its automation or its preset moves a parameter.
        void set (const juce::String& id, float value) { controls[portIndex (id)] = value; }
        float portValue (const juce::String& id) const { return controls[portIndex (id)]; }

        // The nine port values, as the host holds them.
        Values values() const
        {
            Values held;
            for (const auto& expected : parameters)
                held[expected.id] = portValue (expected.id);
            return held;
        }

        // What the editor sends besides notes: an object of the plug-in's own
        // type, with one number in it or none, at a frame of the next block.
        void sendObject (const char* type, const char* key = nullptr, int number = 0, int64_t frame = 0)
        {
            pending.push_back ({ frame, {}, type, key, number });
        }
        void askForTheVoice() { pendingGet = true; }

        // The editor's A/B comparison, as the editor sends it: the slot shown and the other's sound.
        using Compared = std::pair<bool, std::vector<float>>;
        void sendComparison (const Compared& comparison) { pending.push_back ({ 0, {}, "Comparison", nullptr, 0, comparison }); }

        // The comparison the out port told during the last block, if it did.
        std::optional<Compared> reportedComparison() const
        {
            std::optional<Compared> found;
            const auto* sequence = outputs.empty() ? nullptr : outputs.front();
            if (sequence == nullptr || sequence->atom.type != urids.map (LV2_ATOM__Sequence))
                return found;
            for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (event->body.type != urids.map (LV2_ATOM__Object) || object->body.otype != urids.map (pluginUri ("Comparison").toRawUTF8()))
                    continue;
                const LV2_Atom* showsB = nullptr;
                const LV2_Atom* sound = nullptr;
                lv2_atom_object_get (object, urids.map (pluginUri ("comparisonShowsB").toRawUTF8()), &showsB,
                                     urids.map (pluginUri ("comparisonSound").toRawUTF8()), &sound, 0);
                if (showsB == nullptr || sound == nullptr || sound->type != urids.map (LV2_ATOM__Vector))
                    continue;
                const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (sound);
                const auto* first = reinterpret_cast<const float*> (vector + 1);
                const auto count = (sound->size - sizeof (LV2_Atom_Vector_Body)) / sizeof (float);
                found = Compared { reinterpret_cast<const LV2_Atom_Bool*> (showsB)->body != 0, std::vector<float> (first, first + count) };
            }
            return found;
        }

        // The host's transport at a frame of the next block, as a time:Position
        // object with the song's bar, beat, metre, tempo and speed.
        void tellSong (const HostSong& song, int64_t frame = 0)
        {
            pending.push_back ({ frame, {}, nullptr, nullptr, 0, {}, song });
        }

        // Hosts that count the song in beats alone tell time:beat instead of the bar and its beat.
        bool songInBeatsAlone = false;

        // Every block told the song, which moves on with it, as hosts that
        // report the transport each cycle do.
        std::vector<float> renderInSong (double seconds, HostSong& song)
        {
            std::vector<float> out;
            const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                tellSong (song);
                const auto part = render ((double) blockSize / sampleRate);
                out.insert (out.end(), part.begin(), part.end());
                song.advance (blockSize);
            }
            return out;
        }

        // Each object of the plug-in's own type the out port told during the
        // last block, with the two numbers it holds under the keys named.
        template <typename First, typename Second, typename Visit>
        void forEachReportedObject (const char* type, const char* firstKey, const char* secondKey, Visit visit) const
        {
            const auto* sequence = outputs.empty() ? nullptr : outputs.front();
            if (sequence == nullptr || sequence->atom.type != urids.map (LV2_ATOM__Sequence))
                return;

            for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                if (event->body.type != urids.map (LV2_ATOM__Object))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype != urids.map (pluginUri (type).toRawUTF8()))
                    continue;
                const LV2_Atom* first = nullptr;
                const LV2_Atom* second = nullptr;
                lv2_atom_object_get (object, urids.map (pluginUri (firstKey).toRawUTF8()), &first,
                                     urids.map (pluginUri (secondKey).toRawUTF8()), &second, 0);
                if (first != nullptr && second != nullptr)
                    visit (reinterpret_cast<const First*> (first)->body, reinterpret_cast<const Second*> (second)->body);
            }
        }

        // The voice as the out port told it during the last block: the note and whether it sounds.
        std::optional<std::pair<int, bool>> reportedVoice() const
        {
            std::optional<std::pair<int, bool>> found;
            forEachReportedObject<LV2_Atom_Int, LV2_Atom_Bool> ("Voice", "voiceNote", "voiceActive", [&] (int note, int32_t active) {
                found = std::make_pair (note, active != 0);
            });
            return found;
        }

        // The moves MIDI controllers made, as the out port told them during
        // the last block: each parameter's index and its new value.
        std::vector<std::pair<int, float>> reportedControllerMoves() const
        {
            std::vector<std::pair<int, float>> moves;
            forEachReportedObject<LV2_Atom_Int, LV2_Atom_Float> ("ControllerMove", "controllerParameter", "controllerValue",
                                                                 [&] (int parameter, float value) { moves.emplace_back (parameter, value); });
            return moves;
        }

        // The controllers' map as the out port told it during the last block, if it did.
        std::optional<std::vector<int>> reportedControllerMap() const
        {
            std::optional<std::vector<int>> found;
            const auto* sequence = outputs.empty() ? nullptr : outputs.front();
            if (sequence == nullptr || sequence->atom.type != urids.map (LV2_ATOM__Sequence))
                return found;

            for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                if (event->body.type != urids.map (LV2_ATOM__Object))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype != urids.map (pluginUri ("ControllerMap").toRawUTF8()))
                    continue;
                const LV2_Atom* numbers = nullptr;
                lv2_atom_object_get (object, urids.map (pluginUri ("controllerNumbers").toRawUTF8()), &numbers, 0);
                if (numbers == nullptr || numbers->type != urids.map (LV2_ATOM__Vector))
                    continue;
                const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (numbers);
                const auto* first = reinterpret_cast<const int32_t*> (vector + 1);
                found = std::vector<int> (first, first + (numbers->size - sizeof (LV2_Atom_Vector_Body)) / sizeof (int32_t));
            }
            return found;
        }

        // Channel 0 of the rendered seconds; both channels must carry the same signal.
        std::vector<float> render (double seconds)
        {
            std::vector<float> left, right;
            const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                fillInput();
                lilv_instance_run (instance, (uint32_t) blockSize);
                left.insert (left.end(), audioOutputs[0]->begin(), audioOutputs[0]->end());
                right.insert (right.end(), audioOutputs[1]->begin(), audioOutputs[1]->end());
            }
            EXPECT_EQ (left, right);
            return left;
        }

        // The instance's state as a host saves it with its session: the port values.
        std::unique_ptr<LilvState, void (*) (LilvState*)> saveState()
        {
            return { lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                   valueOfPort, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList.data()),
                     lilv_state_free };
        }

        // A saved state or a preset applied as hosts apply one: lilv sets the ports.
        void apply (const LilvState* state)
        {
            lilv_state_restore (state, instance, setPort, this, 0, featureList.data());
        }

    private:
        // As much as the largest buffers hosts give (jalv's 32 KB) and more.
        static constexpr uint32_t atomCapacity = 1 << 18;

        uint32_t portIndex (const juce::String& symbol) const
        {
            const Lv2Fixture::Node name { lilv_new_string (Lv2Fixture::world, symbol.toRawUTF8()) };
            const auto* port = lilv_plugin_get_port_by_symbol (plugin, name);
            EXPECT_NE (port, nullptr) << symbol;
            return port == nullptr ? 0 : lilv_port_get_index (plugin, port);
        }

        static const void* valueOfPort (const char* symbol, void* user, uint32_t* size, uint32_t* type)
        {
            auto* self = static_cast<Lv2Instance*> (user);
            *size = sizeof (float);
            *type = self->urids.map (LV2_ATOM__Float);
            return &self->controls[self->portIndex (symbol)];
        }

        static void setPort (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto* self = static_cast<Lv2Instance*> (user);
            ASSERT_EQ (size, sizeof (float));
            ASSERT_EQ (type, self->urids.map (LV2_ATOM__Float));
            self->controls[self->portIndex (symbol)] = *static_cast<const float*> (value);
        }

        void connectPorts()
        {
            LilvWorld* world = Lv2Fixture::world;
            const auto node = [world] (const char* uri) { return std::unique_ptr<LilvNode, void (*) (LilvNode*)> (lilv_new_uri (world, uri), lilv_node_free); };
            const auto inputPort = node (LV2_CORE__InputPort), audioPort = node (LV2_CORE__AudioPort),
                       controlPort = node (LV2_CORE__ControlPort), atomPort = node (LV2_ATOM__AtomPort),
                       midiEvent = node (LV2_MIDI__MidiEvent);

            const auto count = lilv_plugin_get_num_ports (plugin);
            controls.resize (count);
            std::vector<float> defaults (count);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
            for (uint32_t i = 0; i < count; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                const bool isInput = lilv_port_is_a (plugin, port, inputPort.get());
                void* buffer = nullptr;
                if (lilv_port_is_a (plugin, port, audioPort.get()))
                {
                    audio.push_back (std::make_unique<std::vector<float>> (blockSize, 0.0f));
                    buffer = audio.back()->data();
                    if (! isInput)
                        audioOutputs.push_back (audio.back().get());
                }
                else if (lilv_port_is_a (plugin, port, controlPort.get()))
                {
                    controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                    buffer = &controls[i];
                }
                else if (lilv_port_is_a (plugin, port, atomPort.get()))
                {
                    atoms.push_back (std::make_unique<std::vector<uint64_t>> (atomCapacity / 8, 0));
                    buffer = atoms.back()->data();
                    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer);
                    if (isInput && lilv_port_supports_event (plugin, port, midiEvent.get()))
                        input = sequence;
                    else if (! isInput)
                        outputs.push_back (sequence);
                }
                lilv_instance_connect_port (instance, i, buffer);
            }
        }

        void fillInput()
        {
            for (auto* output : outputs)
                output->atom = { outCapacity, urids.map (LV2_ATOM__Chunk) };

            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input), atomCapacity);
            LV2_Atom_Forge_Frame sequenceFrame;
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

            if (pendingGet)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &objectFrame);
                pendingGet = false;
            }

            for (const auto& event : pending)
            {
                lv2_atom_forge_frame_time (&forge, event.frame);
                if (event.song)
                {
                    writePosition (forge, *event.song);
                    continue;
                }
                if (event.objectType == nullptr)
                {
                    lv2_atom_forge_atom (&forge, (uint32_t) event.midi.size(), urids.map (LV2_MIDI__MidiEvent));
                    lv2_atom_forge_write (&forge, event.midi.data(), (uint32_t) event.midi.size());
                    continue;
                }
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (pluginUri (event.objectType).toRawUTF8()));
                if (event.key != nullptr)
                {
                    lv2_atom_forge_key (&forge, urids.map (pluginUri (event.key).toRawUTF8()));
                    lv2_atom_forge_int (&forge, event.number);
                }
                if (const auto& compared = event.comparison)
                {
                    lv2_atom_forge_key (&forge, urids.map (pluginUri ("comparisonShowsB").toRawUTF8()));
                    lv2_atom_forge_bool (&forge, compared->first);
                    lv2_atom_forge_key (&forge, urids.map (pluginUri ("comparisonSound").toRawUTF8()));
                    lv2_atom_forge_vector (&forge, sizeof (float), urids.map (LV2_ATOM__Float), (uint32_t) compared->second.size(),
                                           compared->second.data());
                }
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            pending.clear();
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }

        void writePosition (LV2_Atom_Forge& forge, const HostSong& song)
        {
            const auto bar = std::floor (song.quarters / 4.0);
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_TIME__Position));
            if (songInBeatsAlone)
            {
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beat));
                lv2_atom_forge_double (&forge, song.quarters);
            }
            else
            {
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__bar));
                lv2_atom_forge_long (&forge, (int64_t) bar);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__barBeat));
                lv2_atom_forge_float (&forge, (float) (song.quarters - 4.0 * bar));
            }
            lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatUnit));
            lv2_atom_forge_int (&forge, 4);
            lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forge, 4.0f);
            lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, (float) song.beatsPerMinute);
            lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, song.playing ? 1.0f : 0.0f);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }

        const LilvPlugin* plugin;
        UridMap& urids;
        float rate = (float) sampleRate;
        int32_t block = blockSize;
        std::vector<LV2_Options_Option> options;
        std::vector<LV2_Feature> features;
        std::vector<const LV2_Feature*> featureList;
        LilvInstance* instance = nullptr;

        std::vector<std::unique_ptr<std::vector<float>>> audio;
        std::vector<std::vector<float>*> audioOutputs;
        std::vector<float> controls;
        uint32_t outCapacity = atomCapacity - (uint32_t) sizeof (LV2_Atom);
        std::vector<std::unique_ptr<std::vector<uint64_t>>> atoms;
        LV2_Atom_Sequence* input = nullptr;
        std::vector<LV2_Atom_Sequence*> outputs;

        // What the next block brings on the in port, in the order it was sent:
        // MIDI bytes, or an object of the plug-in's own type.
        struct PendingEvent
        {
            int64_t frame;
            std::vector<uint8_t> midi;
            const char* objectType = nullptr;
            const char* key = nullptr;
            int number = 0;
            std::optional<Compared> comparison = {};
            std::optional<HostSong> song = {};
        };
        std::vector<PendingEvent> pending;
        bool pendingGet = false;
    };

    double pitchOfNote (Lv2Instance& instance, int note)
    {
        instance.noteOn (note);
        const auto out = instance.render (1.0);
        instance.noteOff (note);
        instance.render (0.5);
        return frequencyOf (out, (size_t) (settleSeconds * sampleRate), sampleRate);
    }

    Values defaults()
    {
        Values values;
        for (const auto& expected : parameters)
            values[expected.id] = expected.defaultValue;
        return values;
    }

    // A factory preset as the bundle lists it, its resource loaded.
    std::unique_ptr<LilvState, void (*) (LilvState*)> factoryPreset (UridMap& urids, const juce::String& name)
    {
        // preset1 to preset9, then presetA10 on, so that the URIs sort in the programs' order.
        const auto number = programNames.indexOf (name) + 1;
        const auto uri = pluginUri (("preset" + juce::String (number > 9 ? "A" : "") + juce::String (number)).toRawUTF8());
        const Lv2Fixture::Node node { uri.toRawUTF8() };
        lilv_world_load_resource (Lv2Fixture::world, node);
        EXPECT_EQ (Lv2Fixture::text (node, "http://www.w3.org/2000/01/rdf-schema#label"), name);
        return { lilv_state_new_from_world (Lv2Fixture::world, &urids.mapFeature, node), lilv_state_free };
    }

    // The values of a factory preset file, as the processor reads them.
    Values presetFileValues (const juce::String& name)
    {
        const auto file = juce::File (CRUMBOTRON_SOURCE_DIR).getChildFile ("Resources/presets").getChildFile (name.replaceCharacter (' ', '_') + ".xml");
        return valuesInDocument (juce::parseXML (file).get());
    }

    // The sound's level in octave bands from 63 Hz to 16 kHz (dB), over
    // whole windows of a render: how a listener tells two patches apart,
    // whatever the noise and glitches of each run.
    std::vector<double> octaveBandLevels (const std::vector<float>& y, size_t begin)
    {
        constexpr size_t window = 4096;
        std::vector<double> energy (9, 1.0e-12);
        for (size_t start = begin; start + window <= y.size(); start += window)
        {
            std::vector<std::complex<double>> x (window);
            for (size_t i = 0; i < window; ++i)
                x[i] = y[start + i] * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / window));
            fourierTransform (x);
            for (size_t k = 1; k < window / 2; ++k)
            {
                const auto hz = (double) k * sampleRate / window;
                const auto band = (int) std::floor (std::log2 (hz / 44.5));
                if (band >= 0 && band < (int) energy.size())
                    energy[(size_t) band] += std::norm (x[k]);
            }
        }
        std::vector<double> levels;
        for (const auto e : energy)
            levels.push_back (10.0 * std::log10 (e));
        return levels;
    }

    // Two instances' sounds differ in their noise, glitches and random
    // drift: compared over this long, by octave bands within this much (dB).
    constexpr double secondsToCompare = 4.0;
    constexpr double bandTolerance = 3.0;

    double largestBandDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        double largest = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    }

    // The renderer playing the same phrase with a factory preset.
    std::vector<float> renderedByTheRenderer (const juce::String& preset, int note, double seconds)
    {
        const auto out = juce::File::createTempFile (".wav");
        juce::ChildProcess renderer;
        const juce::StringArray command { CRUMBOTRON_RENDER_PATH, out.getFullPathName(), "--preset", preset,
                                          "--note", juce::String (note) + ":110:0:" + juce::String (seconds),
                                          "--seconds", juce::String (seconds), "--rate", juce::String ((int) sampleRate),
                                          "--block", juce::String (blockSize) };
        std::vector<float> samples;
        if (! renderer.start (command) || ! renderer.waitForProcessToFinish (120000) || renderer.getExitCode() != 0)
        {
            ADD_FAILURE() << "the renderer failed: " << command.joinIntoString (" ") << "\n" << renderer.readAllProcessOutput();
            return samples;
        }
        if (const auto audio = readWav (out); audio.getNumChannels() > 0)
            samples.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        out.deleteFile();
        return samples;
    }
}

TEST_F (Lv2Fixture, DeclaresTheInstrumentsIdentity)
{
    Node name { lilv_plugin_get_name (plugin) };
    EXPECT_STREQ (lilv_node_as_string (name), "Crumbotron");
    Node author { lilv_plugin_get_author_name (plugin) };
    ASSERT_NE (author.node, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "TALLOWMERE LABS");
    EXPECT_TRUE (lilv_world_ask (world, lilv_plugin_get_uri (plugin), Node (LILV_NS_RDF "type"), Node (LV2_CORE__InstrumentPlugin)));
    // The project's version; LV2 reads a minor version of 0, or an odd one, as unstable.
    EXPECT_EQ (number (lilv_plugin_get_uri (plugin), LV2_CORE__minorVersion), (float) CRUMBOTRON_VERSION_MINOR);
    EXPECT_EQ (number (lilv_plugin_get_uri (plugin), LV2_CORE__microVersion), (float) CRUMBOTRON_VERSION_MICRO);
    EXPECT_TRUE (CRUMBOTRON_VERSION_MINOR > 0 && CRUMBOTRON_VERSION_MINOR % 2 == 0) << "a stable version";

    const Node inputPort { LV2_CORE__InputPort }, outputPort { LV2_CORE__OutputPort }, audioPort { LV2_CORE__AudioPort },
        atomPort { LV2_ATOM__AtomPort }, midiEvent { LV2_MIDI__MidiEvent };
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, inputPort.node, audioPort.node, nullptr), 0u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin, outputPort.node, audioPort.node, nullptr), 2u);

    int midiInputs = 0, midiOutputs = 0;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, atomPort) && lilv_port_supports_event (plugin, port, midiEvent))
            ++(lilv_port_is_a (plugin, port, inputPort) ? midiInputs : midiOutputs);
    }
    EXPECT_EQ (midiInputs, 1);
    EXPECT_EQ (midiOutputs, 0);
}

// What distributions' linters ask of a plug-in's description, and hosts show:
// the licence (the repository's own, GPL 3), a maintainer who can be reached,
// a one-line description, a tooltip on every port, and the unit of each
// parameter's plain value where it has one.
TEST_F (Lv2Fixture, DescribesItsLicenceMaintainerAndEveryPort)
{
    // Through the plug-in, so lilv reads the plug-in's data file first.
    const auto valueOf = [] (const char* predicate) {
        LilvNodes* values = lilv_plugin_get_value (plugin, Node (predicate));
        Node first { values != nullptr ? lilv_node_duplicate (lilv_nodes_get_first (values)) : nullptr };
        lilv_nodes_free (values);
        return juce::String (first.node != nullptr ? lilv_node_as_string (first) : "");
    };
    EXPECT_EQ (valueOf ("http://usefulinc.com/ns/doap#license"), "http://spdx.org/licenses/GPL-3.0-or-later");
    const auto licenceText = juce::File (CRUMBOTRON_SOURCE_DIR).getChildFile ("LICENSE").loadFileAsString();
    EXPECT_TRUE (licenceText.contains ("GNU GENERAL PUBLIC LICENSE") && licenceText.contains ("Version 3, 29 June 2007"))
        << "the repository's LICENSE is the GPL 3 the Turtle names";

    EXPECT_TRUE (valueOf ("http://usefulinc.com/ns/doap#shortdesc").isNotEmpty());
    Node mail { lilv_plugin_get_author_email (plugin) }, homepage { lilv_plugin_get_author_homepage (plugin) };
    ASSERT_TRUE (mail.node != nullptr && homepage.node != nullptr) << "a maintainer with an address and a homepage";
    EXPECT_TRUE (juce::String (lilv_node_as_uri (mail)).startsWith ("mailto:"));
    EXPECT_TRUE (juce::String (lilv_node_as_uri (homepage)).startsWith ("https://"));

    const Node comment { "http://www.w3.org/2000/01/rdf-schema#comment" };
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        Node tooltip { lilv_port_get (plugin, port, comment) };
        EXPECT_TRUE (tooltip.node != nullptr && juce::String (lilv_node_as_string (tooltip)).length() > 10)
            << lilv_node_as_string (lilv_port_get_symbol (plugin, port));
    }
}

// A host that shows a port's unit shows what the instrument plays: Master
// Tune's plain value is a fraction of two octaves (its text says how many
// semitones), the percentages' are fractions of one, and the cutoff and LFO
// rate, knob positions on a curve, claim no unit.
TEST_F (Lv2Fixture, EachParameterPortStatesTheUnitOfItsPlainValue)
{
    const Node unit { "http://lv2plug.in/ns/extensions/units#unit" }, conversion { "http://lv2plug.in/ns/extensions/units#conversion" },
        to { "http://lv2plug.in/ns/extensions/units#to" };
    const juce::String units = "http://lv2plug.in/ns/extensions/units#";
    struct Row
    {
        const char* id;
        const char* unit;            // a unit of LV2's, or empty for one of the plug-in's own
        const char* convertsTo;      // for one of its own
        bool hasUnit;
    };
    const Row rows[] {
        { "masterTune", "", "semitone12TET", true },
        { "pulseWidth", "coef", "", true },
        { "resonance", "coef", "", true },
        { "glitchAmount", "coef", "", true },
        { "release", "coef", "", true },
        { "filterCutoff", "", "", false },
        { "lfoRate", "", "", false },
        { "waveSelect", "", "", false },
        { "chaosMode", "", "", false },
    };
    for (const auto& row : rows)
    {
        const Node symbol { lilv_new_string (world, row.id) };
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        ASSERT_NE (port, nullptr) << row.id;
        Node stated { lilv_port_get (plugin, port, unit) };
        ASSERT_EQ (stated.node != nullptr, row.hasUnit) << row.id;
        if (! row.hasUnit)
            continue;
        if (*row.unit != 0)
        {
            EXPECT_EQ (juce::String (lilv_node_as_string (stated)), units + row.unit) << row.id;
            continue;
        }

        Node converted { lilv_world_get (world, stated, conversion, nullptr) };
        ASSERT_NE (converted.node, nullptr) << row.id;
        Node target { lilv_world_get (world, converted, to, nullptr) };
        ASSERT_NE (target.node, nullptr) << row.id;
        EXPECT_EQ (juce::String (lilv_node_as_string (target)), units + row.convertsTo) << row.id;
        const auto spec = std::find_if (parameterSpecs.begin(), parameterSpecs.end(), [&] (const auto& p) { return juce::String (p.id) == row.id; });
        ASSERT_NE (spec, parameterSpecs.end());
        EXPECT_EQ (number (converted, "http://lv2plug.in/ns/extensions/units#factor"),
                   ParameterText::of (*spec, 1.0f).getFloatValue()) << row.id << ": the plain value 1 is the semitones its text shows";
    }
}

namespace
{
    // What a host that reads no unit (Qtractor) shows at a port's ends and
    // default, as the other formats show them there; the switches' two positions.
    const std::map<juce::String, std::map<float, juce::String>> scalePointLabels {
        { "masterTune", { { -1.0f, "-24.0 st" }, { 0.0f, "0.0 st" }, { 1.0f, "24.0 st" } } },
        { "pulseWidth", { { 0.05f, "5%" }, { 0.5f, "50%" }, { 0.95f, "95%" } } },
        { "filterCutoff", { { 0.0f, "100 Hz" }, { 0.8f, "6.37 kHz" }, { 1.0f, "18.0 kHz" } } },
        { "resonance", { { 0.0f, "0%" }, { 1.0f, "100%" } } },
        { "lfoRate", { { 0.0f, "0.100 Hz" }, { 0.1f, "0.200 Hz" }, { 1.0f, "100 Hz" } } },
        { "glitchAmount", { { 0.0f, "0%" }, { 1.0f, "100%" } } },
        { "release", { { 0.0f, "0%" }, { 0.5f, "50%" }, { 1.0f, "100%" } } },
        { "waveSelect", { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "chaosMode", { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "noteMemory", { { 0.0f, "Off" }, { 1.0f, "Last" }, { 2.0f, "Lowest" }, { 3.0f, "Highest" } } },
        { "legato", { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "glide", { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "glideTime", { { 0.0f, "Off" }, { 0.37f, "101 ms" }, { 1.0f, "2.00 s" } } },
        { "glideMode", { { 0.0f, "Always" }, { 1.0f, "Joined" } } },
        { "bendRange", { { 1.0f, "1 st" }, { 2.0f, "2 st" }, { 24.0f, "24 st" } } },
        { "pressureTarget", { { 0.0f, "Off" }, { 1.0f, "Vibrato" }, { 2.0f, "Cutoff" }, { 3.0f, "Both" } } },
        { "pressureAmount", { { 0.0f, "0%" }, { 0.5f, "50%" }, { 1.0f, "100%" } } },
        { "mpe", { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "lfoSync", { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "lfoNote", { { 0.0f, "8 bars" }, { 1.0f, "4 bars" }, { 2.0f, "2 bars" }, { 3.0f, "1 bar" }, { 4.0f, "1/2 D" },
                       { 5.0f, "1/2" }, { 6.0f, "1/2 T" }, { 7.0f, "1/4 D" }, { 8.0f, "1/4" }, { 9.0f, "1/4 T" },
                       { 10.0f, "1/8 D" }, { 11.0f, "1/8" }, { 12.0f, "1/8 T" }, { 13.0f, "1/16 D" }, { 14.0f, "1/16" },
                       { 15.0f, "1/16 T" }, { 16.0f, "1/32" } } },
    };
}

// Hosts show, automate and save control ports. The parameters are control
// ports after the seven the bundle has always had, in host order, and
// nothing else carries their values: no properties, no state of its own. A
// choice is a list of its names, and the stepped ones take whole numbers.
TEST_F (Lv2Fixture, TheParametersAreControlPortsWithTheirRangesDefaultsAndProperties)
{
    const Node inputPort { LV2_CORE__InputPort }, controlPort { LV2_CORE__ControlPort }, toggled { LV2_CORE__toggled },
        integer { LV2_CORE__integer }, enumeration { LV2_CORE__enumeration };
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), 7 + parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = parameters[i];
        const auto* port = lilv_plugin_get_port_by_index (plugin, (uint32_t) (7 + i));
        ASSERT_NE (port, nullptr);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), expected.id);
        Node name { lilv_port_get_name (plugin, port) };
        EXPECT_STREQ (lilv_node_as_string (name), expected.name);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, inputPort) && lilv_port_is_a (plugin, port, controlPort)) << expected.id;

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue != nullptr && minimum != nullptr && maximum != nullptr) << expected.id;
        EXPECT_EQ (lilv_node_as_float (defaultValue), expected.defaultValue) << expected.id;
        EXPECT_EQ (lilv_node_as_float (minimum), expected.minimum) << expected.id;
        EXPECT_EQ (lilv_node_as_float (maximum), expected.maximum) << expected.id;
        for (auto* node : { defaultValue, minimum, maximum })
            lilv_node_free (node);

        EXPECT_EQ (lilv_port_has_property (plugin, port, toggled), expected.isSwitch()) << expected.id;
        EXPECT_EQ (lilv_port_has_property (plugin, port, integer), expected.isStepped() && ! expected.isSwitch()) << expected.id;
        EXPECT_EQ (lilv_port_has_property (plugin, port, enumeration), expected.steps == HostTest::Steps::choice) << expected.id;

        std::map<float, juce::String> points;
        if (LilvScalePoints* scalePoints = lilv_port_get_scale_points (plugin, port))
        {
            LILV_FOREACH (scale_points, p, scalePoints)
            {
                const auto* point = lilv_scale_points_get (scalePoints, p);
                points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (scalePoints);
        }
        EXPECT_EQ (points, scalePointLabels.at (expected.id)) << expected.id;
    }

    LilvNodes* properties = lilv_plugin_get_value (plugin, Node (LV2_PATCH__writable));
    EXPECT_EQ (lilv_nodes_size (properties), 0u) << "the values live in the ports alone";
    lilv_nodes_free (properties);
    EXPECT_TRUE (lilv_plugin_has_extension_data (plugin, Node (LV2_STATE__interface)))
        << "the plug-in's own state is the MIDI controllers' map";
}

// The ports the host sets for itself (free-wheeling, bypass) and reads
// (latency) say so, and ask hosts to keep them off the player's form of the
// parameters.
TEST_F (Lv2Fixture, TheHostsOwnPortsAreDesignatedAndNotForThePlayersForm)
{
    const Node designation { LV2_CORE__designation }, notOnGui { LV2_PORT_PROPS__notOnGUI };
    const std::pair<const char*, const char*> ports[] { { "freeWheeling", LV2_CORE__freeWheeling },
                                                         { "enabled", LV2_CORE_PREFIX "enabled" },   // not in JUCE's older copy of the headers, found first
                                                         { "latency", LV2_CORE__latency } };
    for (const auto& [symbol, designated] : ports)
    {
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, Node (lilv_new_string (world, symbol)));
        ASSERT_NE (port, nullptr) << symbol;
        Node stated { lilv_port_get (plugin, port, designation) };
        ASSERT_NE (stated.node, nullptr) << symbol;
        EXPECT_STREQ (lilv_node_as_uri (stated), designated) << symbol;
        EXPECT_TRUE (lilv_port_has_property (plugin, port, notOnGui)) << symbol;
    }
}

// Every preset a host lists must carry its name; a nameless one shows as a
// blank entry in the host's menu. lilv hands them over in no order of its
// own, so hosts sort them, by URI or by label: by URI they come in the order
// the VST3 lists its programs, the released ones first (a host sorting by
// label shows them in the alphabet's).
TEST_F (Lv2Fixture, ListsTheFactoryPresetsByNameInTheProgramsOrder)
{
    LilvNodes* presets = lilv_plugin_get_related (plugin, Node (LV2_PRESETS__Preset));
    ASSERT_NE (presets, nullptr);
    std::map<std::string, juce::String> labelsByUri;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        labelsByUri[lilv_node_as_uri (preset)] = text (preset, "http://www.w3.org/2000/01/rdf-schema#label");
    }
    lilv_nodes_free (presets);

    juce::StringArray byUri;
    for (const auto& [uri, label] : labelsByUri)
        byUri.add (label);
    EXPECT_EQ (byUri, programNames) << "sorted by URI";
}

// A host's preset menu sets the ports. Each factory preset sets the
// ports to its file's values and sounds as the renderer plays the same preset.
TEST_F (Lv2Fixture, EachFactoryPresetSetsThePortsAndSoundsAsTheRendererPlaysIt)
{
    constexpr int note = 45;
    constexpr double seconds = secondsToCompare;
    const auto start = (size_t) (0.2 * sampleRate);

    Lv2Instance defaultSound (plugin, urids);
    ASSERT_TRUE (defaultSound.isValid());
    defaultSound.noteOn (note);
    const auto defaultBands = octaveBandLevels (defaultSound.render (seconds), start);

    for (const auto& name : programNames)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid());
        const auto preset = factoryPreset (urids, name);
        ASSERT_NE (preset, nullptr) << name;
        instance.apply (preset.get());
        expectValues (instance.values(), presetFileValues (name));

        instance.noteOn (note);
        const auto played = octaveBandLevels (instance.render (seconds), start);
        const auto rendered = octaveBandLevels (renderedByTheRenderer (name, note, seconds), start);
        EXPECT_LT (largestBandDifference (played, rendered), bandTolerance) << name;
        EXPECT_GT (largestBandDifference (played, defaultBands), bandTolerance) << name << " does not sound like the default sound";
    }
}

TEST_F (Lv2Fixture, ANoteOnTheMidiPortSoundsAtItsPitch)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    expectValues (instance.values(), defaults());

    for (int note : { 57, 69 })
        EXPECT_NEAR (semitonesBetween (pitchOfNote (instance, note), noteFrequency (note)), 0.0, pitchTolerance) << note;
}

TEST_F (Lv2Fixture, APortChangeChangesTheSoundOfThatInstanceOnly)
{
    Lv2Instance changed (plugin, urids), untouched (plugin, urids);
    ASSERT_TRUE (changed.isValid() && untouched.isValid());

    changed.set ("masterTune", 0.5f);
    EXPECT_NEAR (semitonesBetween (pitchOfNote (changed, 57), 440.0), 0.0, pitchTolerance) << "up an octave";
    EXPECT_NEAR (semitonesBetween (pitchOfNote (untouched, 57), 220.0), 0.0, pitchTolerance);

    changed.set ("masterTune", 0.0f);
    EXPECT_NEAR (semitonesBetween (pitchOfNote (changed, 57), 220.0), 0.0, pitchTolerance) << "and back";
}

// Whatever a host writes to a port, the engine plays a value the parameter can take.
TEST_F (Lv2Fixture, APortValueOutsideItsRangeIsClampedAndANaNKeepsTheLastGoodValue)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());

    struct Row { const char* what; float tune; double semitonesUp; };
    const Row rows[] {
        { "half the range, an octave", 0.5f, 12.0 },
        { "not a number keeps it", std::numeric_limits<float>::quiet_NaN(), 12.0 },
        { "far above the range, its top", 7.0f, 24.0 },
        { "infinitely below, its bottom", -std::numeric_limits<float>::infinity(), -24.0 },
        { "not a number again", std::numeric_limits<float>::quiet_NaN(), -24.0 },
    };
    for (const auto& row : rows)
    {
        instance.set ("masterTune", row.tune);
        EXPECT_NEAR (semitonesBetween (pitchOfNote (instance, 57), noteFrequency (57)), row.semitonesUp, pitchTolerance) << row.what;
    }
}

// A host saves its session as the plug-in's port values, through lilv's
// state, and a fresh instance restored from it sounds the same.
TEST_F (Lv2Fixture, AStateSavedAndRestoredThroughLilvSoundsTheSame)
{
    Lv2Instance original (plugin, urids), restored (plugin, urids);
    ASSERT_TRUE (original.isValid() && restored.isValid());

    const Values chosen { { "masterTune", -0.25f }, { "pulseWidth", 0.2f }, { "filterCutoff", 0.35f },
                          { "resonance", 0.7f }, { "lfoRate", 0.2f }, { "glitchAmount", 0.0f },
                          { "release", 0.125f }, { "waveSelect", 0.0f }, { "chaosMode", 0.0f } };
    for (const auto& [id, value] : chosen)
        original.set (id, value);

    const auto saved = original.saveState();
    ASSERT_NE (saved, nullptr);
    char* text = lilv_state_to_string (world, &urids.mapFeature, &urids.unmapFeature, saved.get(), "urn:session", nullptr);
    ASSERT_NE (text, nullptr);
    std::unique_ptr<LilvState, void (*) (LilvState*)> reread { lilv_state_new_from_string (world, &urids.mapFeature, text), lilv_state_free };
    lilv_free (text);
    ASSERT_NE (reread, nullptr);

    restored.apply (reread.get());
    expectValues (restored.values(), chosen);

    const auto start = (size_t) (0.2 * sampleRate);
    original.noteOn (50);
    restored.noteOn (50);
    const auto first = original.render (secondsToCompare), second = restored.render (secondsToCompare);
    EXPECT_LT (largestBandDifference (octaveBandLevels (first, start), octaveBandLevels (second, start)), bandTolerance);
    EXPECT_NEAR (frequencyOf (first, start, sampleRate), frequencyOf (second, start, sampleRate), 1.0);
}

namespace
{
    using LilvStatePointer = std::unique_ptr<LilvState, void (*) (LilvState*)>;

    // A state as lilv reads it from a session's file: Turtle text.
    LilvStatePointer stateFromText (UridMap& urids, const juce::String& turtle)
    {
        return { lilv_state_new_from_string (Lv2Fixture::world, &urids.mapFeature, turtle.toRawUTF8()), lilv_state_free };
    }

    // A saved state written out as a session's file and read back.
    LilvStatePointer throughText (UridMap& urids, const LilvState& state, juce::String* text = nullptr)
    {
        char* written = lilv_state_to_string (Lv2Fixture::world, &urids.mapFeature, &urids.unmapFeature, &state, "urn:session", nullptr);
        const auto turtle = juce::String::fromUTF8 (written);
        lilv_free (written);
        if (text != nullptr)
            *text = turtle;
        return stateFromText (urids, turtle);
    }

    // The state of a session saved with the first LV2 builds, made by JUCE's
    // LV2 wrapper: the processor's chunk as JUCE's text of a memory block
    // under "<plug-in URI>:StateString", and no value for the nine
    // parameters' ports, which those builds did not have. The ports given
    // are ones a state of today's ports would add.
    LilvStatePointer earlierBuildsState (UridMap& urids, const juce::String& stateString, const Values& ports = {})
    {
        juce::String turtle;
        turtle << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                  "<urn:session> a pset:Preset ;\n"
                  "    lv2:appliesTo <" CRUMBOTRON_LV2_URI "> ;\n";
        for (const auto& [symbol, value] : ports)
            turtle << "    lv2:port [ lv2:symbol \"" << symbol << "\" ; pset:value " << juce::String (value, 4) << " ] ;\n";
        turtle << "    state:state [ <" << pluginUri ("StateString") << "> \"" << stateString << "\" ] .\n";
        return stateFromText (urids, turtle);
    }

    // What JUCE's wrapper stored: the processor's chunk, in JUCE's own text.
    juce::String stateStringWith (const Values& values)
    {
        return chunkWith (values).toBase64Encoding();
    }

    Values allAtTheirDefaultsBut (const Values& changed)
    {
        Values values;
        for (const auto& parameter : parameters)
            values[parameter.id] = parameter.defaultValue;
        for (const auto& [id, value] : changed)
            values[id] = value;
        return values;
    }

    double semitonesUpPlayed (Lv2Instance& instance, int note = 57)
    {
        return semitonesBetween (pitchOfNote (instance, note), noteFrequency (note));
    }
}

// A session saved with the first LV2 builds kept its sound in a string of
// JUCE's, not in the ports. Restored, it sounds as its values on the ports
// would, while the host's ports stay as the host holds them; the editor is
// told each value, as a controller's move, so it writes them to the ports.
// The editor's A/B comparison lives in the plug-in's state: an editor that
// opens hears it, and a session saved and reopened through lilv tells it
// again; a session without one tells none.
TEST_F (Lv2Fixture, TheEditorsComparisonIsKeptInTheSessionAndToldToTheEditor)
{
    Lv2Instance original (plugin, urids), reopened (plugin, urids), plain (plugin, urids);
    ASSERT_TRUE (original.isValid() && reopened.isValid() && plain.isValid());
    std::vector<float> slotA;
    for (const auto& spec : parameterSpecs)
    {
        // A quarter of the way along, on one of a stepped parameter's whole values.
        const auto quarterWay = spec.minimum + 0.25f * (spec.maximum - spec.minimum);
        slotA.push_back (spec.isSwitch() ? 1.0f : (spec.isStepped() ? std::round (quarterWay) : quarterWay));
    }

    original.sendComparison ({ true, slotA });
    original.render (1.0 / sampleRate);
    original.askForTheVoice();
    original.render (1.0 / sampleRate);
    EXPECT_EQ (original.reportedComparison(), std::make_optional (Lv2Instance::Compared { true, slotA })) << "an editor opening hears it";

    const auto saved = original.saveState();
    ASSERT_NE (saved, nullptr);
    char* text = lilv_state_to_string (world, &urids.mapFeature, &urids.unmapFeature, saved.get(), "urn:session", nullptr);
    ASSERT_NE (text, nullptr);
    std::unique_ptr<LilvState, void (*) (LilvState*)> reread { lilv_state_new_from_string (world, &urids.mapFeature, text), lilv_state_free };
    lilv_free (text);

    reopened.apply (reread.get());
    reopened.render (1.0 / sampleRate);
    EXPECT_EQ (reopened.reportedComparison(), std::make_optional (Lv2Instance::Compared { true, slotA })) << "told after the restore";

    const auto withoutOne = plain.saveState();
    reopened.apply (withoutOne.get());
    reopened.askForTheVoice();
    reopened.render (1.0 / sampleRate);
    EXPECT_EQ (reopened.reportedComparison(), std::nullopt) << "a session without one holds none";
}

TEST_F (Lv2Fixture, AStateTheFirstBuildsSavedSoundsAsItsValuesWouldOnThePorts)
{
    Lv2Instance restored (plugin, urids), onThePorts (plugin, urids);
    ASSERT_TRUE (restored.isValid() && onThePorts.isValid());

    const auto state = earlierBuildsState (urids, stateStringWith (killerLead));
    ASSERT_NE (state, nullptr);
    restored.apply (state.get());
    restored.render (1.0 / sampleRate);
    expectValues (restored.values(), defaults());

    auto moves = restored.reportedControllerMoves();
    std::sort (moves.begin(), moves.end());
    auto told = moves.begin();
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // A state of the first builds names none of the later parameters: they stay at their defaults.
        const auto found = killerLead.find (parameters[i].id);
        const auto value = found != killerLead.end() ? found->second : parameters[i].defaultValue;
        if (value == parameters[i].defaultValue)
            continue;
        ASSERT_TRUE (told != moves.end() && told->first == (int) i) << parameters[i].id << " told to the editor";
        EXPECT_NEAR ((told++)->second, value, 1.0e-6f) << parameters[i].id;
    }
    EXPECT_EQ (told, moves.end()) << "a value the port holds already is not told";

    for (const auto& [id, value] : killerLead)
        onThePorts.set (id, value);
    const auto start = (size_t) (0.2 * sampleRate);
    restored.noteOn (50);
    onThePorts.noteOn (50);
    const auto played = restored.render (secondsToCompare), expected = onThePorts.render (secondsToCompare);
    EXPECT_LT (largestBandDifference (octaveBandLevels (played, start), octaveBandLevels (expected, start)), bandTolerance);
    EXPECT_NEAR (semitonesBetween (frequencyOf (played, start, sampleRate), frequencyOf (expected, start, sampleRate)), 0.0, pitchTolerance);
}

// What a state holds, heard through Master Tune: the string's value plays
// unless the state's own ports say otherwise, and a string that is no state
// chunk changes nothing (nor crashes the host, whatever count it claims).
TEST_F (Lv2Fixture, AStatesPortsTakeOverItsStringAndAStringThatIsNoChunkChangesNothing)
{
    const auto upAnOctave = stateStringWith (allAtTheirDefaultsBut ({ { "masterTune", 0.5f } }));
    struct Row
    {
        const char* what;
        juce::String stateString;
        Values ports;
        double semitonesUp;
    };
    const Row rows[] {
        { "the string alone", upAnOctave, {}, 12.0 },
        { "the string and the ports", upAnOctave, { { "masterTune", -0.5f } }, -12.0 },
        { "the string and ports that leave Master Tune out", upAnOctave, { { "release", 0.2f } }, 12.0 },
        { "a count larger than its characters hold", "100000." + upAnOctave.fromFirstOccurrenceOf (".", false, false), {}, 0.0 },
        { "a count larger than any state", "99999999999999999999." + upAnOctave.fromFirstOccurrenceOf (".", false, false), {}, 0.0 },
        { "a count that is no number", "12a4." + upAnOctave.fromFirstOccurrenceOf (".", false, false), {}, 0.0 },
        { "no count", upAnOctave.fromFirstOccurrenceOf (".", false, false), {}, 0.0 },
        { "a character outside the alphabet", upAnOctave.replaceSection (upAnOctave.indexOfChar ('.') + 20, 1, "/"), {}, 0.0 },
        { "cut short", upAnOctave.dropLastCharacters (30), {}, 0.0 },
        { "a chunk of no state document", chunkWith ({}).toBase64Encoding(), {}, 0.0 },
        { "not JUCE's text at all", "GrittleState", {}, 0.0 },
    };
    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.what;
        const auto state = earlierBuildsState (urids, row.stateString, row.ports);
        ASSERT_NE (state, nullptr) << row.what;
        instance.apply (state.get());
        EXPECT_NEAR (semitonesUpPlayed (instance), row.semitonesUp, pitchTolerance) << row.what;
    }
}

// The plug-in cannot write its own ports: a value the string held plays
// until its port next changes, whatever the other ports do, and an editor
// that opens later is told it again (patch:Get) so the ports follow then.
TEST_F (Lv2Fixture, AValueTheStringHeldLastsUntilItsPortChanges)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    const auto state = earlierBuildsState (urids, stateStringWith (allAtTheirDefaultsBut ({ { "masterTune", 0.5f } })));
    instance.apply (state.get());
    EXPECT_NEAR (semitonesUpPlayed (instance), 12.0, pitchTolerance);

    instance.askForTheVoice();
    instance.render (1.0 / sampleRate);
    const auto toldAgain = instance.reportedControllerMoves();
    ASSERT_EQ (toldAgain.size(), 1u) << "told again to an editor that asks";
    EXPECT_EQ (toldAgain[0].first, (int) ParameterIndex::masterTune);
    EXPECT_NEAR (toldAgain[0].second, 0.5f, 1.0e-6f);

    instance.set ("release", 0.2f);
    EXPECT_NEAR (semitonesUpPlayed (instance), 12.0, pitchTolerance) << "another port moved";
    instance.set ("masterTune", -0.25f);
    EXPECT_NEAR (semitonesUpPlayed (instance), -6.0, pitchTolerance) << "its own port moved";

    instance.askForTheVoice();
    instance.render (1.0 / sampleRate);
    EXPECT_EQ (instance.reportedControllerMoves(), (std::vector<std::pair<int, float>> {})) << "nothing held any more";
}

// A host saves the ports and the plug-in's state. While a value the string
// held still plays over its port, the session saved keeps it, in the same
// form; once every port plays its own, the state is the ports' again.
TEST_F (Lv2Fixture, ASessionSavedWhileTheStringsValuesHoldKeepsThem)
{
    Lv2Instance opened (plugin, urids);
    ASSERT_TRUE (opened.isValid());
    opened.apply (earlierBuildsState (urids, stateStringWith (allAtTheirDefaultsBut ({ { "masterTune", 0.5f } }))).get());
    opened.render (1.0 / sampleRate);

    for (const bool portMoved : { false, true })
    {
        if (portMoved)
        {
            opened.set ("masterTune", -0.25f);
            opened.render (1.0 / sampleRate);
        }
        const auto saved = opened.saveState();
        ASSERT_NE (saved, nullptr);
        juce::String text;
        const auto reread = throughText (urids, *saved, &text);
        ASSERT_NE (reread, nullptr);
        EXPECT_EQ (text.contains ("StateString"), ! portMoved) << text;

        Lv2Instance reopened (plugin, urids);
        ASSERT_TRUE (reopened.isValid());
        reopened.apply (reread.get());
        EXPECT_NEAR (semitonesUpPlayed (reopened), portMoved ? -6.0 : 12.0, pitchTolerance) << text;
    }
}

// The editor follows the voice on the out port: once at the start, whenever
// it changes, and again when an editor that opens late asks.
TEST_F (Lv2Fixture, TheOutPortReportsTheVoice)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());

    instance.render (0.001);
    EXPECT_EQ (instance.reportedVoice(), std::make_optional (std::make_pair (-1, false)));

    instance.render (0.001);
    EXPECT_FALSE (instance.reportedVoice().has_value()) << "nothing changed";

    instance.noteOn (64);
    instance.render (0.001);
    EXPECT_EQ (instance.reportedVoice(), std::make_optional (std::make_pair (64, true)));

    instance.render (0.001);
    EXPECT_FALSE (instance.reportedVoice().has_value());
    instance.askForTheVoice();
    instance.render (0.001);
    EXPECT_EQ (instance.reportedVoice(), std::make_optional (std::make_pair (64, true)));
}

// The pads and the release slider's crackle reach the plug-in as objects of
// its own. Both are heard over the hiss and hum a played note leaves behind
// (pads stay silent until a first note has woken the instrument).
TEST_F (Lv2Fixture, PadHitsAndCrackleFromTheEditorSound)
{
    Lv2Instance padded (plugin, urids), crackled (plugin, urids), untouched (plugin, urids);
    ASSERT_TRUE (padded.isValid() && crackled.isValid() && untouched.isValid());
    for (auto* instance : { &padded, &crackled, &untouched })
    {
        instance->set ("release", 0.0f);   // the shortest release leaves the hiss and hum alone
        instance->noteOn (60);
        instance->render (0.2);
        instance->noteOff (60);
        instance->render (1.0);
    }

    const auto energy = [] (const std::vector<float>& y) { return std::inner_product (y.begin(), y.end(), y.begin(), 0.0); };
    padded.sendObject ("PadHit", "padNumber", 2);
    crackled.sendObject ("Crackle");
    const auto withPad = padded.render (0.3), withCrackle = crackled.render (0.3), without = untouched.render (0.3);

    EXPECT_GT (energy (withPad), 10.0 * energy (without)) << "the recording plays";
    // The crackle is white and dies away within a few milliseconds: it shows
    // in the sample-to-sample steps, where the 50 Hz hum does not.
    const auto stepEnergy = [] (const std::vector<float>& y) {
        double sum = 0.0;
        for (size_t i = 1; i < 64; ++i)
            sum += (double) (y[i] - y[i - 1]) * (y[i] - y[i - 1]);
        return sum;
    };
    EXPECT_GT (stepEnergy (withCrackle), 20.0 * stepEnergy (without)) << "touching the slider crackles";
}

// Hosts bypass an LV2 plug-in through its `enabled` port. Meanwhile the
// output is silent, and every note played or let go still reaches the voice,
// so a note released during the bypass does not come back with the sound.
TEST_F (Lv2Fixture, BypassSilencesTheOutputButFollowsTheNotes)
{
    struct Row
    {
        const char* what;
        bool strikeBefore, strikeDuring, releaseDuring, soundsAfterwards;
    };
    const Row rows[] {
        { "a note let go during the bypass stays let go", true, false, true, false },
        { "a note struck during the bypass sounds after it", false, true, false, true },
        { "a note struck and let go during the bypass stays silent", false, true, true, false },
        { "a note held through the bypass sounds after it", true, false, false, true },
    };

    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.what;
        instance.set ("release", 0.0f);
        if (row.strikeBefore)
            instance.noteOn (69);
        instance.render (0.4);

        instance.set ("enabled", 0.0f);
        if (row.strikeDuring)
            instance.noteOn (69);
        auto bypassed = instance.render (0.2);
        if (row.releaseDuring)
            instance.noteOff (69);
        const auto more = instance.render (0.3);
        bypassed.insert (bypassed.end(), more.begin(), more.end());
        EXPECT_EQ (*std::max_element (bypassed.begin(), bypassed.end()), 0.0f) << row.what << ": silent while bypassed";
        EXPECT_EQ (*std::min_element (bypassed.begin(), bypassed.end()), 0.0f) << row.what << ": silent while bypassed";

        instance.set ("enabled", 1.0f);
        instance.render (0.5);
        const auto after = instance.render (1.5);
        const auto level = levelOf (after.begin(), after.end());
        if (row.soundsAfterwards)
        {
            EXPECT_GT (level, 0.2) << row.what;
        }
        else
        {
            EXPECT_LT (level, 0.05) << row.what;
        }
    }
}

// Only a whole channel message plays. What a host may pass on from a damaged
// source (a message cut short, a data byte without its status, system
// exclusive, real-time and system bytes) wakes no voice and reads no byte
// beyond its event.
TEST_F (Lv2Fixture, MidiEventsThatAreNotWholeMessagesWakeNoVoice)
{
    struct Row
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] {
        { "note-on status alone", { 0x90 } },
        { "note-on without its velocity", { 0x90, 0x45 } },
        { "note-on on channel 16 without its velocity", { 0x9f, 0x45 } },
        { "data bytes without a status (running status)", { 0x45, 0x70 } },
        { "a lone data byte", { 0x45 } },
        { "a status byte where the note belongs", { 0x90, 0x90, 0x70 } },
        { "program change without its program", { 0xc0 } },
        { "system exclusive", { 0xf0, 0x7e, 0xf7 } },
        { "timing clock", { 0xf8 } },
        { "song position", { 0xf2, 0x10, 0x20 } },
        { "no bytes at all", {} },
    };

    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.what;
        instance.midiBytes (row.bytes);
        // A voice once woken sounds its hiss and hum even when its note is silent.
        const auto out = instance.render (0.3);
        const auto [quietest, loudest] = std::minmax_element (out.begin(), out.end());
        EXPECT_EQ (*quietest, 0.0f) << row.what;
        EXPECT_EQ (*loudest, 0.0f) << row.what;
        instance.askForTheVoice();
        instance.render (0.001);
        ASSERT_TRUE (instance.reportedVoice().has_value()) << row.what;
        EXPECT_EQ (instance.reportedVoice()->first, -1) << row.what << ": no note";

        instance.noteOn (57);
        EXPECT_NEAR (semitonesBetween (frequencyOf (instance.render (1.0), (size_t) (settleSeconds * sampleRate), sampleRate),
                                       noteFrequency (57)), 0.0, pitchTolerance) << row.what << ": the next note plays as ever";
    }
}

// A host may bring thousands of MIDI messages in one block (jalv's buffers
// hold 32 KB, room for some 1300). Every one plays, in order and on its frame:
// a note-off or all-notes-off after a flood of controllers ends the note, and a
// note-on after one starts on its frame, also when the flood is spread over
// the frames before it.
TEST_F (Lv2Fixture, EveryMessageOfAFloodInOneBlockPlaysOnItsFrame)
{
    constexpr int64_t frame = 200;
    const std::vector<uint8_t> noteOff { 0x80, 69, 0 }, allNotesOff { 0xb0, 123, 0 }, noteOn { 0x90, 69, 110 };
    struct Row
    {
        const char* what;
        int controllers;
        bool spread;   // the controllers over the frames before, or all on the last message's frame
        std::vector<uint8_t> last;
        bool heldBefore, soundsAfter;
    };
    const Row rows[] {
        { "note-off after 10 controllers", 10, false, noteOff, true, false },
        { "note-off after 900 controllers", 900, false, noteOff, true, false },
        { "note-off after 5000 controllers", 5000, false, noteOff, true, false },
        { "note-off after 5000 controllers spread before it", 5000, true, noteOff, true, false },
        { "all-notes-off after 10 controllers", 10, false, allNotesOff, true, false },
        { "all-notes-off after 5000 controllers", 5000, false, allNotesOff, true, false },
        { "note-on after 10 controllers", 10, false, noteOn, false, true },
        { "note-on after 5000 controllers", 5000, false, noteOn, false, true },
        { "note-on after 5000 controllers spread before it", 5000, true, noteOn, false, true },
    };

    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.what;
        instance.set ("release", 0.0f);
        if (row.heldBefore)
        {
            instance.noteOn (69);
            instance.render (0.3);
        }

        for (int i = 0; i < row.controllers; ++i)
            instance.midiBytes ({ 0xb0, 0x01, 0x40 }, row.spread ? frame * i / row.controllers : frame);
        instance.midiBytes (row.last, frame);
        const auto block = instance.render (0.5 * blockSize / sampleRate);
        ASSERT_EQ (block.size(), (size_t) blockSize);

        if (row.heldBefore)
        {
            EXPECT_GT (levelOf (block.begin(), block.begin() + frame), 0.2) << row.what << ": the note sounds up to the frame";
        }
        else
        {
            const auto firstSound = std::find_if (block.begin(), block.end(), [] (float x) { return x != 0.0f; });
            EXPECT_EQ (firstSound - block.begin(), frame) << row.what << ": the note starts on its frame";
        }

        instance.render (0.5);
        const auto after = instance.render (1.0);
        if (row.soundsAfter)
        {
            EXPECT_GT (levelOf (after.begin(), after.end()), 0.2) << row.what;
        }
        else
        {
            EXPECT_LT (levelOf (after.begin(), after.end()), 0.05) << row.what << ": the note has ended";
        }
    }
}

// Whatever room a host gives the out port, what the plug-in writes there is a
// sequence of whole events inside that room; what did not fit comes in later
// blocks, so the voice is told in the end, and again after a patch:Get.
TEST_F (Lv2Fixture, TheOutPortHoldsOnlyWholeEventsAndCatchesUpOnWhatDidNotFit)
{
    const auto sequenceType = urids.map (LV2_ATOM__Sequence), objectType = urids.map (LV2_ATOM__Object),
               chunkType = urids.map (LV2_ATOM__Chunk);
    constexpr uint32_t sequenceHeader = sizeof (LV2_Atom_Sequence), voiceEvent = 72;

    for (const uint32_t offered : { 0u, 8u, 40u, sequenceHeader + voiceEvent - 1, sequenceHeader + voiceEvent, 256u, 1000u })
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << offered;
        instance.offerOutBytes (offered);

        int voicesTold = 0;
        const auto readBlock = [&] {
            instance.render (0.5 * blockSize / sampleRate);   // one block
            const auto* sequence = instance.outSequence();
            if (sequence->atom.type != sequenceType)
            {
                EXPECT_TRUE (sequence->atom.type == chunkType && sequence->atom.size == offered) << offered << ": left as offered";
                return;
            }
            ASSERT_LE (sizeof (LV2_Atom) + sequence->atom.size, std::max<uint32_t> (offered, sequenceHeader)) << offered;

            const auto* body = reinterpret_cast<const uint8_t*> (&sequence->body);
            uint32_t at = sizeof (LV2_Atom_Sequence_Body);
            while (at < sequence->atom.size)
            {
                ASSERT_LE (at + sizeof (LV2_Atom_Event), sequence->atom.size) << offered << ": an event header cut off";
                const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + at);
                ASSERT_EQ (event->body.type, objectType) << offered;
                ASSERT_GE (event->body.size, sizeof (LV2_Atom_Object_Body)) << offered;
                ASSERT_LE (at + sizeof (LV2_Atom_Event) + event->body.size, sequence->atom.size) << offered << ": an event cut off";
                at += (uint32_t) sizeof (LV2_Atom_Event) + lv2_atom_pad_size (event->body.size);
            }
            voicesTold += instance.reportedVoice().has_value() ? 1 : 0;
        };

        for (int block = 0; block < 20; ++block)
            readBlock();

        const bool roomForAnEvent = offered >= sequenceHeader + voiceEvent;
        EXPECT_EQ (voicesTold, roomForAnEvent ? 1 : 0) << offered;
        if (! roomForAnEvent)
            continue;

        instance.askForTheVoice();
        for (int block = 0; block < 20; ++block)
            readBlock();
        EXPECT_EQ (voicesTold, 2) << offered << ": the answer to patch:Get";
    }
}

// Reset All Controllers, as hosts send it in their panic and on stop, reaches
// the engine through the MIDI port: it lifts the pedal, letting go of the note
// the pedal held, while a note a key still holds sounds on.
// The host's MIDI plays the monosynth's ways through the ports: with note
// memory the voice returns to a key still held, without it the voice lets
// go; under MPE a member channel's wheel bends its own note by 48 semitones.
TEST_F (Lv2Fixture, HeldKeysAndMpeChannelsPlayThroughTheMidiPort)
{
    struct Row { const char* name; const char* port; float value; std::vector<std::vector<uint8_t>> midi; double semitones; };
    const Row rows[] {
        { "note memory back to 57", "noteMemory", 1.0f, { { 0x90, 57, 110 }, { 0x90, 64, 110 }, { 0x80, 64, 0 } }, 0.0 },
        { "a channel 2 note bent on channel 2", "mpe", 1.0f, { { 0x91, 33, 110 }, { 0xe1, 0x7f, 0x7f } }, 48.0 },
        { "a channel 2 note, channel 3's wheel", "mpe", 1.0f, { { 0x91, 57, 110 }, { 0xe2, 0x7f, 0x7f } }, 0.0 },
    };
    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.name;
        instance.set (row.port, row.value);
        for (const auto& bytes : row.midi)
            instance.midiBytes (bytes);
        const auto out = instance.render (1.0);
        const int note = row.midi.front()[1];
        EXPECT_NEAR (semitonesBetween (frequencyOf (out, (size_t) (settleSeconds * sampleRate), sampleRate), noteFrequency (note)),
                     row.semitones, pitchTolerance) << row.name;
    }

    Lv2Instance forgetful (plugin, urids);
    ASSERT_TRUE (forgetful.isValid());
    forgetful.set ("release", 0.0f);
    for (const auto& bytes : std::vector<std::vector<uint8_t>> { { 0x90, 57, 110 }, { 0x90, 64, 110 }, { 0x80, 64, 0 } })
        forgetful.midiBytes (bytes);
    const auto out = forgetful.render (0.5);
    EXPECT_LT (levelOf (out.begin() + (long) (out.size() / 2), out.end()), 0.05) << "without memory the key-up of 64 let go";
}

TEST_F (Lv2Fixture, ResetAllControllersLetsGoOfThePedalsNoteButNotTheKeys)
{
    struct Row { const char* name; bool keyUp; bool soundsAfter; };
    const Row rows[] { { "pedal-held note", true, false }, { "key-held note", false, true } };
    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.name;
        instance.set ("release", 0.0f);
        instance.midiBytes ({ 0xb0, 0x40, 0x7f });
        instance.noteOn (57);
        if (row.keyUp)
            instance.noteOff (57);
        const auto held = instance.render (0.3);

        instance.midiBytes ({ 0xb0, 0x79, 0x00 });
        const auto after = instance.render (0.5);

        const auto secondHalf = [] (const std::vector<float>& y) { return levelOf (y.begin() + (long) (y.size() / 2), y.end()); };
        EXPECT_GT (secondHalf (held), 0.3) << row.name << " sounds before";
        EXPECT_EQ (secondHalf (after) > 0.3, row.soundsAfter) << row.name << " after B0 79 00";
    }
}

namespace
{
    struct Lv2ControllerFixture : Lv2Fixture
    {
        void SetUp() override
        {
            Lv2Fixture::SetUp();
            settings.remove (UserControllerDefaults::settingsKey);
        }
        void TearDown() override { settings.remove (UserControllerDefaults::settingsKey); }

        // One block with a controller message in it; the moves the out port reported.
        static std::vector<std::pair<int, float>> sendController (Lv2Instance& instance, int number, int value)
        {
            instance.midiBytes ({ 0xb9, (uint8_t) number, (uint8_t) value });
            instance.render (1.0 / sampleRate);
            return instance.reportedControllerMoves();
        }

        UserSettings settings;
    };

    float cutoffAt (int controllerValue) { return controllerTarget (parameterSpecs[ParameterIndex::filterCutoff], controllerValue); }
    using Moves = std::vector<std::pair<int, float>>;
    const int cutoffIndex = (int) ParameterIndex::filterCutoff;
}

// The plug-in cannot write its own control port: it plays the controller's
// value from its own frame and tells the editor, which writes the port as a player would.
TEST_F (Lv2ControllerFixture, ADefaultControllerPlaysOncePickedUpAndIsReportedForTheEditorToWrite)
{
    Lv2Instance instance (plugin, urids), untouched (plugin, urids);
    ASSERT_TRUE (instance.isValid() && untouched.isValid());
    instance.set ("filterCutoff", 0.5f);
    untouched.set ("filterCutoff", 0.5f);

    EXPECT_EQ (sendController (instance, 74, 0), Moves {}) << "far below 0.5: not caught";
    EXPECT_EQ (sendController (instance, 74, 127), (Moves { { cutoffIndex, 1.0f } })) << "passed 0.5: caught";
    EXPECT_EQ (sendController (instance, 74, 126), (Moves { { cutoffIndex, cutoffAt (126) } }));
    EXPECT_EQ (instance.portValue ("filterCutoff"), 0.5f) << "the port is the host's";

    // The sound is the controller's until the port next changes.
    instance.noteOn (45);
    untouched.set ("filterCutoff", cutoffAt (126));
    untouched.noteOn (45);
    const auto start = (size_t) (0.2 * sampleRate);
    const auto played = instance.render (secondsToCompare), expected = untouched.render (secondsToCompare);
    EXPECT_LT (largestBandDifference (octaveBandLevels (played, start), octaveBandLevels (expected, start)), bandTolerance);

    instance.set ("filterCutoff", 0.3f);
    EXPECT_EQ (sendController (instance, 74, 120), Moves {}) << "moved by the host, it must be picked up again";
    for (const int engines : { 1, 64 })
        EXPECT_EQ (sendController (instance, engines, 40), Moves {}) << engines;
}

// A controller's move sounds from its own frame, as a note does. Up to it
// the block is the one played without it (two instances differ only by their
// hiss, which the closed filter all but silences); from it the filter is
// open. The out port reports the move.
TEST_F (Lv2ControllerFixture, AControllersMoveSoundsFromItsOwnFrame)
{
    constexpr int frame = 128;
    Lv2Instance moved (plugin, urids), unmoved (plugin, urids);
    ASSERT_TRUE (moved.isValid() && unmoved.isValid());
    for (auto* instance : { &moved, &unmoved })
        instance->set ("filterCutoff", 0.0f);
    sendController (moved, 74, 0);   // where the port stands: caught, and nothing moves yet
    unmoved.render (1.0 / sampleRate);

    for (auto* instance : { &moved, &unmoved })
        instance->noteOn (45);
    moved.midiBytes ({ 0xb0, 74, 127 }, frame);
    const auto oneBlock = 0.5 * blockSize / sampleRate;
    const auto opened = moved.render (oneBlock), closed = unmoved.render (oneBlock);
    EXPECT_EQ (moved.reportedControllerMoves(), (Moves { { cutoffIndex, 1.0f } }));

    const auto largestDifference = [&] (int from, int to) {
        float largest = 0.0f;
        for (auto i = (size_t) from; i < (size_t) to; ++i)
            largest = std::max (largest, std::abs (opened[i] - closed[i]));
        return largest;
    };
    EXPECT_LT (largestDifference (0, frame), 1.0e-3f) << "before its frame the filter is still closed";
    EXPECT_GT (largestDifference (frame, frame + 1), 0.1f) << "on its frame it opens";
}

TEST_F (Lv2ControllerFixture, TheMapIsThePluginsStateAndANewInstanceStartsFromThePlayersMap)
{
    ASSERT_TRUE (settings.set (UserControllerDefaults::settingsKey, "20:filterCutoff"));
    Lv2Instance taught (plugin, urids);
    ASSERT_TRUE (taught.isValid());
    EXPECT_EQ (sendController (taught, 74, 101), Moves {});
    EXPECT_EQ (sendController (taught, 20, 101), (Moves { { cutoffIndex, cutoffAt (101) } }));

    const auto saved = taught.saveState();
    ASSERT_NE (saved, nullptr);
    char* text = lilv_state_to_string (world, &urids.mapFeature, &urids.unmapFeature, saved.get(), "urn:session", nullptr);
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (juce::String (text).contains ("20:filterCutoff")) << text;
    std::unique_ptr<LilvState, void (*) (LilvState*)> reread { lilv_state_new_from_string (world, &urids.mapFeature, text), lilv_state_free };
    lilv_free (text);

    ASSERT_TRUE (settings.set (UserControllerDefaults::settingsKey, ""));
    Lv2Instance untaught (plugin, urids), reopened (plugin, urids);
    EXPECT_EQ (sendController (untaught, 20, 101), Moves {}) << "this player's map has no controllers";

    reopened.apply (reread.get());
    EXPECT_EQ (reopened.portValue ("filterCutoff"), 0.8f);
    EXPECT_EQ (sendController (reopened, 20, 101), (Moves { { cutoffIndex, cutoffAt (101) } })) << "the session's map came back";
}

// The editor's menu asks the plug-in to learn, forget or restore a
// parameter's controller; the plug-in answers with its map.
TEST_F (Lv2ControllerFixture, TheEditorsRequestsLearnForgetAndRestoreAndTheMapIsReported)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    instance.render (1.0 / sampleRate);
    std::vector<int> expected (parameterSpecs.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = ControllerMap::defaults().controllerOf (i);
    EXPECT_EQ (instance.reportedControllerMap(), expected) << "the first block tells the map";

    instance.set ("lfoRate", 0.0f);
    instance.sendObject ("LearnController", "controllerParameter", (int) ParameterIndex::lfoRate);
    EXPECT_EQ (sendController (instance, 64, 127), Moves {}) << "the pedal is the engine's";
    EXPECT_EQ (sendController (instance, 74, 0), Moves {}) << "learnt: the message itself moves nothing";
    expected[ParameterIndex::lfoRate] = 74;
    expected[ParameterIndex::filterCutoff] = -1;
    EXPECT_EQ (instance.reportedControllerMap(), expected);
    EXPECT_EQ (sendController (instance, 74, 1), (Moves { { (int) ParameterIndex::lfoRate, controllerTarget (parameterSpecs[ParameterIndex::lfoRate], 1) } }));

    instance.sendObject ("ForgetController", "controllerParameter", (int) ParameterIndex::lfoRate);
    instance.render (1.0 / sampleRate);
    expected[ParameterIndex::lfoRate] = -1;
    EXPECT_EQ (instance.reportedControllerMap(), expected);
    EXPECT_EQ (sendController (instance, 74, 3), Moves {});

    instance.sendObject ("DefaultController", "controllerParameter", (int) ParameterIndex::filterCutoff);
    instance.render (1.0 / sampleRate);
    expected[ParameterIndex::filterCutoff] = 74;
    EXPECT_EQ (instance.reportedControllerMap(), expected);

    instance.sendObject ("LearnController", "controllerParameter", (int) ParameterIndex::filterCutoff);
    EXPECT_EQ (sendController (instance, 74, 5), Moves {});
    EXPECT_EQ (instance.reportedControllerMap(), expected) << "a learn that left the map as it was is answered, so the editor stops waiting";
}

// A learn lasts only while the editor that armed it is there. Called off as
// the editor closes, or lapsed once the editor stops saying it still waits
// (a host that dropped the editor's last word), it takes no controller; kept
// up, it waits as long as the player takes.
TEST_F (Lv2ControllerFixture, ALearnLastsOnlyWhileItsEditorWaitsForIt)
{
    struct Row
    {
        const char* what;
        bool calledOff, keptUp;
        int secondsWaited;
        bool learns;
    };
    const Row rows[] {
        { "called off as the editor closes", true, false, 0, false },
        { "left behind without a word", false, false, 5, false },
        { "kept up by the editor", false, true, 5, true },
    };
    const auto lfoRate = (int) ParameterIndex::lfoRate;
    for (const auto& row : rows)
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << row.what;
        instance.set ("lfoRate", 0.0f);
        instance.sendObject ("LearnController", "controllerParameter", lfoRate);
        if (row.calledOff)
            instance.sendObject ("CancelLearning");
        for (int second = 0; second < row.secondsWaited; ++second)
        {
            if (row.keptUp)
                instance.sendObject ("KeepLearning", "controllerParameter", lfoRate);
            instance.render (1.0);
        }

        EXPECT_EQ (sendController (instance, 11, 0), Moves {}) << row.what;
        const auto map = instance.reportedControllerMap();
        EXPECT_EQ (map.has_value() && (*map)[(size_t) lfoRate] == 11, row.learns) << row.what;
        const auto movedBy11 = row.learns ? Moves { { lfoRate, controllerTarget (parameterSpecs[(size_t) lfoRate], 1) } } : Moves {};
        EXPECT_EQ (sendController (instance, 11, 1), movedBy11) << row.what;
    }
}

//==============================================================================
// In time with the host's song, told as time:Position objects on the in port.
TEST_F (Lv2Fixture, TheInPortTakesTheHostsSongPosition)
{
    const Node inputPort { lilv_new_uri (world, LV2_CORE__InputPort) }, atomPort { lilv_new_uri (world, LV2_ATOM__AtomPort) },
               position { lilv_new_uri (world, LV2_TIME__Position) };
    int supporting = 0;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, inputPort.node) && lilv_port_is_a (plugin, port, atomPort.node)
            && lilv_port_supports_event (plugin, port, position.node))
            ++supporting;
    }
    EXPECT_EQ (supporting, 1);
}

namespace
{
    void holdSweptNote (Lv2Instance& instance)
    {
        for (const auto& [id, value] : sweptInTime)
            instance.set (id, value);
        instance.noteOn (sweptNote);
    }

    class Lv2InTime : public Lv2Fixture, public ::testing::WithParamInterface<SongCase> {};
}

TEST_P (Lv2InTime, TheSweepRepeatsOnceAQuarterOfTheSong)
{
    const auto& row = GetParam();
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    holdSweptNote (instance);
    HostSong song { row.beatsPerMinute, 0.0, row.playing };
    const auto out = instance.renderInSong (5.0, song);
    EXPECT_NEAR (sweepPeriod (out, 0.5, row.expectedSeconds), row.expectedSeconds, 0.01 * row.expectedSeconds);
}

// Told by the bar and its beat, as most hosts do, or by the beats alone, the
// song's place sets the sweep's: after a locate each cycle still rises at the
// same place in the song's quarter notes.
TEST_F (Lv2Fixture, TheSweepFollowsTheSongsPlaceThroughALocate)
{
    for (const bool inBeatsAlone : { false, true })
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid());
        instance.songInBeatsAlone = inBeatsAlone;
        holdSweptNote (instance);
        HostSong song { 120.0, 2.5 };
        const auto before = instance.renderInSong (3.0, song);
        song.quarters = 9.3;
        const auto after = instance.renderInSong (3.0, song);

        const auto placesOf = [] (const std::vector<float>& y, double fromSeconds, double quartersThen) {
            const std::vector<float> part (y.begin() + (long) (fromSeconds * sampleRate), y.end());
            return sweepmeasure::cyclePlaces (sweepmeasure::risingMoments (part, sampleRate, 0.25), 2.0, quartersThen, 1.0);
        };
        const auto placesBefore = placesOf (before, 0.5, 2.5 + 1.0), placesAfter = placesOf (after, 0.1, 9.3 + 0.2);
        ASSERT_GE (placesBefore.size(), 4u);
        ASSERT_GE (placesAfter.size(), 4u);
        for (const double place : placesAfter)
            EXPECT_NEAR (place, placesBefore.front(), 0.03) << (inBeatsAlone ? "in beats alone" : "by bar and beat");
    }
}

INSTANTIATE_TEST_SUITE_P (Lv2, Lv2InTime,
                          ::testing::ValuesIn (songCases), SongCaseName());

// A host tells a tempo change where it falls, inside a block; from there on
// the sweep keeps the new tempo.
TEST_F (Lv2Fixture, ATempoChangeInsideABlockChangesTheSweepFromThere)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    holdSweptNote (instance);
    HostSong song { 120.0 };
    const auto fast = instance.renderInSong (3.0, song);

    constexpr int changeFrame = 100;
    instance.tellSong (song);
    song.advance (changeFrame);
    song.beatsPerMinute = 80.0;
    instance.tellSong (song, changeFrame);
    instance.render ((double) blockSize / sampleRate);
    song.advance (blockSize - changeFrame);
    const auto slow = instance.renderInSong (5.0, song);

    EXPECT_NEAR (sweepPeriod (fast, 0.5, 0.5), 0.5, 0.005);
    EXPECT_NEAR (sweepPeriod (slow, 0.2, 0.75), 0.75, 0.0075);
}

// Chaos in time: every leap of its pitch jumps starts where a sixteenth of the
// host's song begins, within the pulse's cycle that holds it.
TEST_F (Lv2Fixture, ChaosInTimeLeapsOnTheSongsSixteenths)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    for (const auto& [id, value] : chaosInTime)
        instance.set (id, value);
    instance.noteOn (chaosNote);
    const HostSong start { 132.0, 0.37 };
    HostSong song = start;
    const auto out = instance.renderInSong (40.0, song);

    const auto leaps = pitchLeaps (out);
    EXPECT_GE (leaps.size(), 3u);
    for (const auto& leap : leaps)
        EXPECT_TRUE (holdsASixteenth (leap, start)) << "a leap between samples " << leap.first << " and " << leap.second;
}
