// The LV2 bundle as an LV2 host sees it, through lilv, the reference host
// library: what the bundle declares, and an instance played block by block.

#include "HostTestSupport.h"
#include "Lv2Urids.h"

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
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

using namespace HostTest;

namespace
{
    // Key-value store standing in for a host's project file.
    struct SavedState
    {
        struct Value
        {
            LV2_URID type;
            uint32_t flags;
            std::vector<char> bytes;
        };
        std::map<LV2_URID, Value> values;

        static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                       uint32_t type, uint32_t flags)
        {
            auto* bytes = static_cast<const char*> (value);
            static_cast<SavedState*> (handle)->values[key] = { type, flags, { bytes, bytes + size } };
            return LV2_STATE_SUCCESS;
        }

        static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            auto& values = static_cast<SavedState*> (handle)->values;
            const auto found = values.find (key);
            if (found == values.end())
                return nullptr;
            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = found->second.flags;
            return found->second.bytes.data();
        }
    };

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

    juce::String parameterUri (const char* id)
    {
        return juce::String (CRUMBOTRON_LV2_URI) + ":" + id;
    }

    // One instance, connected as a host connects it: audio out, the atom
    // input for MIDI and patch messages, the atom output for parameter news.
    class Lv2Instance
    {
    public:
        Lv2Instance (const LilvPlugin* plugin, UridMap& map)
            : urids (map)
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

            connectPorts (plugin);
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

        void noteOn (int note) { pending.push_back ({ 0x90, (uint8_t) note, 110 }); }
        void noteOff (int note) { pending.push_back ({ 0x80, (uint8_t) note, 0 }); }
        void midiBytes (std::vector<uint8_t> bytes) { pending.push_back (std::move (bytes)); }
        void setControl (const char* symbol, float value) { controls.at (portIndex.at (symbol)) = value; }

        // How many bytes the host offers the out port for each block.
        void offerOutBytes (uint32_t bytes) { outCapacity = bytes; }
        void set (const char* id, float plainValue) { pendingSets.emplace_back (id, plainValue); }

        // What the editor sends besides notes and values: an object of the
        // plug-in's own type with one number in it.
        void sendObject (const char* type, const char* key, float number) { pendingObjects.push_back ({ type, key, number }); }
        void askForEverything() { pendingGet = true; }

        // What the out port said during the last block.
        struct Reports
        {
            Values values;                          // every patch:Set, by parameter ID
            std::optional<std::pair<int, bool>> voice;  // the note and whether the voice sounds
        };

        Reports reports() const
        {
            Reports found;
            const auto* sequence = outputs.empty() ? nullptr : outputs.front();
            if (sequence == nullptr || sequence->atom.type != urids.map (LV2_ATOM__Sequence))
                return found;

            for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                if (event->body.type != urids.map (LV2_ATOM__Object))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype == urids.map (LV2_PATCH__Set))
                {
                    const LV2_Atom* property = nullptr;
                    const LV2_Atom* value = nullptr;
                    lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property,
                                         urids.map (LV2_PATCH__value), &value, 0);
                    if (property == nullptr || value == nullptr || value->type != urids.map (LV2_ATOM__Float))
                        continue;
                    const juce::String uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
                    found.values[uri.fromLastOccurrenceOf (":", false, false)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
                }
                else if (object->body.otype == urids.map ((juce::String (CRUMBOTRON_LV2_URI) + ":Voice").toRawUTF8()))
                {
                    const LV2_Atom* note = nullptr;
                    const LV2_Atom* active = nullptr;
                    lv2_atom_object_get (object, urids.map ((juce::String (CRUMBOTRON_LV2_URI) + ":voiceNote").toRawUTF8()), &note,
                                         urids.map ((juce::String (CRUMBOTRON_LV2_URI) + ":voiceActive").toRawUTF8()), &active, 0);
                    if (note != nullptr && active != nullptr)
                        found.voice = std::make_pair (reinterpret_cast<const LV2_Atom_Int*> (note)->body,
                                                      reinterpret_cast<const LV2_Atom_Bool*> (active)->body != 0);
                }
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

        SavedState save()
        {
            SavedState state;
            const auto* interface = stateInterface();
            EXPECT_NE (interface, nullptr);
            if (interface != nullptr)
            {
                EXPECT_EQ (interface->save (lilv_instance_get_handle (instance), SavedState::store, &state,
                                            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList.data()),
                           LV2_STATE_SUCCESS);
            }
            return state;
        }

        void restore (SavedState& state) { EXPECT_EQ (restoreStatus (state), LV2_STATE_SUCCESS); }

        LV2_State_Status restoreStatus (SavedState& state)
        {
            const auto* interface = stateInterface();
            EXPECT_NE (interface, nullptr);
            return interface == nullptr ? LV2_STATE_ERR_UNKNOWN
                                        : interface->restore (lilv_instance_get_handle (instance), SavedState::retrieve,
                                                              &state, 0, featureList.data());
        }

        // The nine values, as the instance saves them.
        Values values()
        {
            auto state = save();
            juce::MemoryBlock chunk;
            for (const auto& [key, value] : state.values)
                if (value.type == urids.map (LV2_ATOM__String))
                    chunk.fromBase64Encoding (juce::String::fromUTF8 (value.bytes.data()));
            return valuesInChunk (chunk);
        }

        LilvInstance* get() const { return instance; }

        // The out port's sequence as the last block left it.
        const LV2_Atom_Sequence* outSequence() const { return outputs.empty() ? nullptr : outputs.front(); }

    private:
        static constexpr uint32_t atomCapacity = 65536;

        const LV2_State_Interface* stateInterface() const
        {
            return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        }

        void connectPorts (const LilvPlugin* plugin)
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
                portIndex[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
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

            for (const auto& [id, value] : pendingSets)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids.map (parameterUri (id.toRawUTF8()).toRawUTF8()));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            pendingSets.clear();

            for (const auto& [type, key, number] : pendingObjects)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map ((juce::String (CRUMBOTRON_LV2_URI) + ":" + type).toRawUTF8()));
                lv2_atom_forge_key (&forge, urids.map ((juce::String (CRUMBOTRON_LV2_URI) + ":" + key).toRawUTF8()));
                lv2_atom_forge_float (&forge, number);
                lv2_atom_forge_pop (&forge, &objectFrame);
            }
            pendingObjects.clear();

            if (pendingGet)
            {
                LV2_Atom_Forge_Frame objectFrame;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &objectFrame);
                pendingGet = false;
            }

            for (const auto& message : pending)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_atom (&forge, (uint32_t) message.size(), urids.map (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
            }
            pending.clear();
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }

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
        std::map<std::string, uint32_t> portIndex;
        uint32_t outCapacity = atomCapacity - (uint32_t) sizeof (LV2_Atom);
        std::vector<std::unique_ptr<std::vector<uint64_t>>> atoms;
        LV2_Atom_Sequence* input = nullptr;
        std::vector<LV2_Atom_Sequence*> outputs;

        std::vector<std::vector<uint8_t>> pending;
        std::vector<std::pair<juce::String, float>> pendingSets;
        struct PendingObject
        {
            const char* type;
            const char* key;
            float number;
        };
        std::vector<PendingObject> pendingObjects;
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
}

TEST_F (Lv2Fixture, DeclaresTheInstrumentsIdentity)
{
    Node name { lilv_plugin_get_name (plugin) };
    EXPECT_STREQ (lilv_node_as_string (name), "Crumbotron");
    Node author { lilv_plugin_get_author_name (plugin) };
    ASSERT_NE (author.node, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "TALLOWMERE LABS");
    EXPECT_TRUE (lilv_world_ask (world, lilv_plugin_get_uri (plugin), Node (LILV_NS_RDF "type"), Node (LV2_CORE__InstrumentPlugin)));
    EXPECT_EQ (number (lilv_plugin_get_uri (plugin), LV2_CORE__minorVersion), 0.0f);
    EXPECT_EQ (number (lilv_plugin_get_uri (plugin), LV2_CORE__microVersion), 0.0f);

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

TEST_F (Lv2Fixture, PublishesTheNineParametersWithLabelsRangesAndDefaults)
{
    LilvNodes* published = lilv_plugin_get_value (plugin, Node (LV2_PATCH__writable));
    ASSERT_NE (published, nullptr);
    EXPECT_EQ (lilv_nodes_size (published), parameters.size());

    for (const auto& expected : parameters)
    {
        const Node uri { parameterUri (expected.id).toRawUTF8() };
        EXPECT_TRUE (lilv_nodes_contains (published, uri)) << expected.id;
        EXPECT_EQ (text (uri, "http://www.w3.org/2000/01/rdf-schema#label"), expected.name) << expected.id;
        EXPECT_EQ (number (uri, LV2_CORE__minimum), expected.minimum) << expected.id;
        EXPECT_EQ (number (uri, LV2_CORE__maximum), expected.maximum) << expected.id;
        EXPECT_EQ (number (uri, LV2_CORE__default), expected.defaultValue) << expected.id;
    }
    lilv_nodes_free (published);
}

// Every preset a host lists must carry its name; a nameless one shows as a
// blank entry in the host's menu.
TEST_F (Lv2Fixture, ListsTheFactoryPresetsByName)
{
    LilvNodes* presets = lilv_plugin_get_related (plugin, Node (LV2_PRESETS__Preset));
    ASSERT_NE (presets, nullptr);
    juce::StringArray labels;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        labels.add (text (preset, "http://www.w3.org/2000/01/rdf-schema#label"));
    }
    lilv_nodes_free (presets);

    labels.sort (false);
    EXPECT_EQ (labels, programNames);
}

TEST_F (Lv2Fixture, ChoosingAPresetLoadsIt)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());

    const auto uri = juce::String (CRUMBOTRON_LV2_URI) + ":preset" + juce::String (programNames.indexOf ("Killer lead") + 1);
    lilv_world_load_resource (world, Node (uri.toRawUTF8()));
    ASSERT_EQ (text (Node (uri.toRawUTF8()), "http://www.w3.org/2000/01/rdf-schema#label"), "Killer lead");
    LilvState* preset = lilv_state_new_from_world (world, &urids.mapFeature, Node (uri.toRawUTF8()));
    ASSERT_NE (preset, nullptr);
    lilv_state_restore (preset, instance.get(), nullptr, nullptr, 0, nullptr);
    lilv_state_free (preset);

    expectValues (instance.values(), killerLead);
}

TEST_F (Lv2Fixture, ANoteOnTheMidiPortSoundsAtItsPitch)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    expectValues (instance.values(), defaults());

    for (int note : { 57, 69 })
        EXPECT_NEAR (semitonesBetween (pitchOfNote (instance, note), noteFrequency (note)), 0.0, pitchTolerance) << note;
}

// A patch:Set on the atom input is how LV2 hosts change a parameter.
TEST_F (Lv2Fixture, APatchSetChangesTheSoundAndOnlyThatInstance)
{
    Lv2Instance changed (plugin, urids), untouched (plugin, urids);
    ASSERT_TRUE (changed.isValid() && untouched.isValid());

    changed.set ("masterTune", 0.5f);
    changed.set ("resonance", 0.25f);
    EXPECT_NEAR (semitonesBetween (pitchOfNote (changed, 57), 440.0), 0.0, pitchTolerance) << "up an octave";
    EXPECT_NEAR (semitonesBetween (pitchOfNote (untouched, 57), 220.0), 0.0, pitchTolerance);

    auto expected = defaults();
    expected["masterTune"] = 0.5f;
    expected["resonance"] = 0.25f;
    expectValues (changed.values(), expected);
    expectValues (untouched.values(), defaults());
}

TEST_F (Lv2Fixture, StateSavedAndRestoredKeepsTheNineValues)
{
    Lv2Instance original (plugin, urids), restored (plugin, urids);
    ASSERT_TRUE (original.isValid() && restored.isValid());

    const Values chosen { { "masterTune", -0.25f }, { "pulseWidth", 0.2f }, { "filterCutoff", 0.35f },
                          { "resonance", 0.7f }, { "lfoRate", 0.9f }, { "glitchAmount", 0.45f },
                          { "release", 0.125f }, { "waveSelect", 1.0f }, { "chaosMode", 1.0f } };
    for (const auto& [id, value] : chosen)
        original.set (id.toRawUTF8(), value);
    original.render (0.01);

    auto state = original.save();
    restored.restore (state);
    expectValues (original.values(), chosen);
    expectValues (restored.values(), chosen);
}

namespace
{
    juce::String pluginUri (const char* name) { return juce::String (CRUMBOTRON_LV2_URI) + ":" + name; }

    // A state string as it sits in a session: JUCE's encoding of a chunk, under the plug-in's key.
    SavedState sessionWith (UridMap& urids, const juce::String& stateString, const char* type = LV2_ATOM__String)
    {
        SavedState state;
        const auto text = stateString.toStdString();
        state.values[urids.map (pluginUri ("StateString").toRawUTF8())] = { urids.map (type), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                                            { text.begin(), text.end() + 1 } };
        return state;
    }
}

// Sessions and presets saved by every earlier build hold the processor's
// chunk under the same key, in JUCE's encoding; they restore as they were.
TEST_F (Lv2Fixture, RestoresTheStateEarlierBuildsSaved)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());

    const Values chosen { { "masterTune", 0.5f }, { "pulseWidth", 0.25f }, { "filterCutoff", 0.3f },
                          { "resonance", 0.6f }, { "lfoRate", 0.7f }, { "glitchAmount", 0.15f },
                          { "release", 0.9f }, { "waveSelect", 1.0f }, { "chaosMode", 0.0f } };
    auto state = sessionWith (urids, chunkWith (chosen).toBase64Encoding());
    instance.restore (state);
    expectValues (instance.values(), chosen);

    // The document's rules hold here as in the processor: the last PARAM
    // naming a parameter counts, one left out keeps its value (an element of
    // another type, "PARAm" too, names nothing), a value between steps lands
    // on the nearest step.
    auto document = juce::parseXML ("<grittlestate><PARAM id=\"resonance\" value=\"0.1\"/><PARAM id=\"resonance\" value=\"0.2004\"/>"
                                    "<OTHER id=\"lfoRate\" value=\"0.0\"/><PARAm id=\"release\" value=\"0.1\"/></grittlestate>");
    ASSERT_NE (document, nullptr);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*document, chunk);
    state = sessionWith (urids, chunk.toBase64Encoding());
    instance.restore (state);
    auto expected = chosen;
    expected["resonance"] = 0.2f;
    expectValues (instance.values(), expected);
}

TEST_F (Lv2Fixture, StateThatIsNotOneChangesNothing)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());
    instance.set ("resonance", 0.25f);
    instance.render (0.01);
    auto before = defaults();
    before["resonance"] = 0.25f;

    juce::MemoryBlock notAChunk ("not a chunk at all", 18);
    juce::MemoryBlock foreignDocument;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), foreignDocument);
    const juce::StringArray damaged { "", "abc", "99999999.AAAA", "-5.AAAA", "12.", "2000000000." + juce::String::repeatedString ("A", 8),
                                      notAChunk.toBase64Encoding(), foreignDocument.toBase64Encoding(),
                                      chunkWith (defaults()).toBase64Encoding().dropLastCharacters (40) };
    for (const auto& text : damaged)
    {
        auto state = sessionWith (urids, text);
        EXPECT_NE (instance.restoreStatus (state), LV2_STATE_SUCCESS) << text;
        expectValues (instance.values(), before);
    }

    auto wrongType = sessionWith (urids, chunkWith (defaults()).toBase64Encoding(), LV2_ATOM__Chunk);
    EXPECT_EQ (instance.restoreStatus (wrongType), LV2_STATE_ERR_BAD_TYPE);
    SavedState nothing;
    EXPECT_EQ (instance.restoreStatus (nothing), LV2_STATE_ERR_NO_PROPERTY);

    SavedState noSuchProgram;
    const int32_t program = 8;
    noSuchProgram.values[urids.map (pluginUri ("Program").toRawUTF8())] = { urids.map (LV2_ATOM__Int), LV2_STATE_IS_POD,
        { reinterpret_cast<const char*> (&program), reinterpret_cast<const char*> (&program) + sizeof program } };
    EXPECT_NE (instance.restoreStatus (noSuchProgram), LV2_STATE_SUCCESS);
    expectValues (instance.values(), before);
}

// The editor, like the host's own controls, follows what the out port says:
// every value that moved since the last block, and the voice.
TEST_F (Lv2Fixture, TheOutPortReportsEveryValueThatMovedAndTheVoice)
{
    Lv2Instance instance (plugin, urids);
    ASSERT_TRUE (instance.isValid());

    instance.render (0.001);
    auto reports = instance.reports();
    EXPECT_EQ (reports.values, defaults()) << "everything, once, at the start";
    EXPECT_EQ (reports.voice, std::make_optional (std::make_pair (-1, false)));

    instance.render (0.001);
    EXPECT_TRUE (instance.reports().values.empty()) << "nothing moved";
    EXPECT_FALSE (instance.reports().voice.has_value());

    instance.set ("resonance", 0.2504f);
    instance.noteOn (64);
    instance.render (0.001);
    reports = instance.reports();
    EXPECT_EQ (reports.values, (Values { { "resonance", 0.25f } })) << "the value as the plug-in keeps it, on its step";
    EXPECT_EQ (reports.voice, std::make_optional (std::make_pair (64, true)));

    lilv_world_load_resource (world, Node (pluginUri ("preset6").toRawUTF8()));
    LilvState* preset = lilv_state_new_from_world (world, &urids.mapFeature, Node (pluginUri ("preset6").toRawUTF8()));
    ASSERT_NE (preset, nullptr);
    lilv_state_restore (preset, instance.get(), nullptr, nullptr, 0, nullptr);
    lilv_state_free (preset);
    instance.render (0.001);
    reports = instance.reports();
    for (const auto& [id, value] : killerLead)
    {
        if (value != (id == "resonance" ? 0.25f : defaults()[id]))
        {
            EXPECT_NEAR (reports.values[id], value, 1e-6f) << id;
        }
    }

    // An editor that opens late asks, and is told everything again.
    instance.render (0.001);
    EXPECT_TRUE (instance.reports().values.empty());
    instance.askForEverything();
    instance.render (0.001);
    reports = instance.reports();
    EXPECT_EQ (reports.values.size(), parameters.size());
    EXPECT_TRUE (reports.voice.has_value());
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
    padded.sendObject ("PadHit", "padSlot", 2.0f);
    crackled.sendObject ("Crackle", "crackleLevel", 0.9f);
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

        instance.setControl ("enabled", 0.0f);
        if (row.strikeDuring)
            instance.noteOn (69);
        auto bypassed = instance.render (0.2);
        if (row.releaseDuring)
            instance.noteOff (69);
        const auto more = instance.render (0.3);
        bypassed.insert (bypassed.end(), more.begin(), more.end());
        EXPECT_EQ (*std::max_element (bypassed.begin(), bypassed.end()), 0.0f) << row.what << ": silent while bypassed";
        EXPECT_EQ (*std::min_element (bypassed.begin(), bypassed.end()), 0.0f) << row.what << ": silent while bypassed";

        instance.setControl ("enabled", 1.0f);
        instance.render (0.5);
        const auto after = instance.render (1.5);
        const auto level = std::sqrt (std::inner_product (after.begin(), after.end(), after.begin(), 0.0) / (double) after.size());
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

        instance.noteOn (57);
        EXPECT_NEAR (semitonesBetween (frequencyOf (instance.render (1.0), (size_t) (settleSeconds * sampleRate), sampleRate),
                                       noteFrequency (57)), 0.0, pitchTolerance) << row.what << ": the next note plays as ever";
    }
}

// Whatever room a host gives the out port, what the plug-in writes there is a
// sequence of whole events inside that room; what did not fit comes in later
// blocks, so the answer to a patch:Get is complete in the end.
TEST_F (Lv2Fixture, TheOutPortHoldsOnlyWholeEventsAndCatchesUpOnWhatDidNotFit)
{
    const auto sequenceType = urids.map (LV2_ATOM__Sequence), objectType = urids.map (LV2_ATOM__Object),
               chunkType = urids.map (LV2_ATOM__Chunk);
    constexpr uint32_t sequenceHeader = sizeof (LV2_Atom_Sequence), oneValueEvent = 72;

    for (const uint32_t offered : { 0u, 8u, 40u, sequenceHeader + oneValueEvent, 256u, 1000u })
    {
        Lv2Instance instance (plugin, urids);
        ASSERT_TRUE (instance.isValid()) << offered;
        instance.offerOutBytes (offered);
        instance.set ("resonance", 0.25f);

        Values told;
        bool voiceTold = false;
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
            const auto reports = instance.reports();
            for (const auto& [id, value] : reports.values)
                told[id] = value;
            voiceTold = voiceTold || reports.voice.has_value();
        };

        for (int block = 0; block < 20; ++block)
            readBlock();

        const bool roomForAnEvent = offered >= sequenceHeader + oneValueEvent;
        EXPECT_EQ (told.size(), roomForAnEvent ? parameters.size() : 0u) << offered;
        EXPECT_EQ (voiceTold, roomForAnEvent) << offered;
        if (! roomForAnEvent)
            continue;
        EXPECT_EQ (told["resonance"], 0.25f) << offered;

        told.clear();
        instance.askForEverything();
        for (int block = 0; block < 20; ++block)
            readBlock();
        EXPECT_EQ (told.size(), parameters.size()) << offered << ": the answer to patch:Get";
    }
}
