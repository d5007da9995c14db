// The CLAP plug-in as a CLAP host sees it: a small host of our own loads the
// built binary, walks its factory and plays instances block by block with
// CLAP note, MIDI and parameter events. Its state is held to the VST3's,
// loaded through JUCE's VST3 hosting.

#include "HostTestSupport.h"

#include "Controllers/ControllerPickup.h"
#include "Controllers/UserControllerDefaults.h"
#include "Parameters/KnobFrequencies.h"
#include "Parameters/ParameterText.h"
#include "Parameters/ParameterValues.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

using namespace HostTest;

namespace
{
    juce::String clapUnderTest()
    {
        // The environment variable wins when it is set, so an already built test program can be
        // pointed at another binary. Otherwise the path compiled in by the build is used.
        return juce::SystemStats::getEnvironmentVariable ("CRUMBOTRON_CLAP_FILE", CRUMBOTRON_CLAP_FILE);
    }

    // What the host offers: parameter requests, calls on its main thread and
    // sessions marked as changed, counted, the editor's requests for a size,
    // kept, and, when asked for, a timer it runs by hand, without which there
    // is no editor.
    struct TestHost
    {
        explicit TestHost (bool offersTimer = false) : hasTimer (offersTimer)
        {
            // CLAP takes plain C function pointers, so the lambdas below capture nothing and find
            // their TestHost again through host_data. The pointer is to this very object: a
            // TestHost must not be copied or moved once built, and has to outlive the plug-in
            // instances created with it.
            host.host_data = this;
            host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
            {
                auto* self = static_cast<TestHost*> (h->host_data);
                // The structs handed out are members of the TestHost, so they stay valid as long
                // as it does. An ID that matches none of them gets null, CLAP's answer for an
                // extension the host lacks, and so does the timer's when offersTimer was false.
                if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
                    return &self->params;
                if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && self->hasTimer)
                    return &self->timers;
                if (std::strcmp (id, CLAP_EXT_STATE) == 0)
                    return &self->state;
                if (std::strcmp (id, CLAP_EXT_GUI) == 0)
                    return &self->gui;
                return nullptr;
            };
            // The request is only counted. The host never calls on_main_thread of its own accord,
            // so a test that expects work from that callback has to call it by hand.
            host.request_callback = [] (const clap_host_t* h) { ++static_cast<TestHost*> (h->host_data)->callbackRequests; };
            state.mark_dirty = [] (const clap_host_t* h) { ++static_cast<TestHost*> (h->host_data)->dirtyMarks; };
            gui.resize_hints_changed = [] (const clap_host_t*) {};
            gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
            {
                // Answering true accepts the request, but nothing is resized here: the size is put
                // at the end of the list for the test to compare, and the host's X window keeps
                // the size it had.
                static_cast<TestHost*> (h->host_data)->resizesAsked.emplace_back ((int) width, (int) height);
                return true;
            };
            gui.request_show = gui.request_hide = [] (const clap_host_t*) { return false; };
            gui.closed = [] (const clap_host_t*, bool) {};
            timers.register_timer = [] (const clap_host_t* h, uint32_t period, clap_id* id)
            {
                // Each registration gets the same ID, which serves because a host here has one
                // editor open at a time. A second timer registered before the first was given back
                // would take over its entry in the map.
                auto* self = static_cast<TestHost*> (h->host_data);
                *id = 42;
                self->timerPeriods[*id] = period;
                return true;
            };
            timers.unregister_timer = [] (const clap_host_t* h, clap_id id)
            {
                // Erasing gives 1 for a registered timer and 0 for an unknown one, so giving the
                // same timer back twice answers false the second time.
                return static_cast<TestHost*> (h->host_data)->timerPeriods.erase (id) == 1;
            };
            params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) { ++static_cast<TestHost*> (h->host_data)->rescans; };
            params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
            params.request_flush = [] (const clap_host_t* h) { ++static_cast<TestHost*> (h->host_data)->flushRequests; };
        }

        // The fields go in CLAP's order: version, host_data, name, vendor, URL, version text, then
        // the four callbacks. The two nulls and the last callback are replaced in the constructor;
        // requests to restart or to process stay without effect.
        clap_host_t host { CLAP_VERSION_INIT, nullptr, "Crumbotron host tests", "", "", "1",
                           nullptr, [] (const clap_host_t*) {}, [] (const clap_host_t*) {}, [] (const clap_host_t*) {} };
        clap_host_params_t params {};
        clap_host_state_t state {};
        clap_host_gui_t gui {};
        std::vector<juce::Rectangle<int>> resizesAsked;
        // These only ever count up, across all the instances that share the host. A test that asks
        // whether something happened takes the count beforehand and compares.
        int rescans = 0, flushRequests = 0, callbackRequests = 0, dirtyMarks = 0;
        bool hasTimer;
        clap_host_timer_support_t timers {};
        // Timers now registered, by ID, with the period asked for in milliseconds. An empty map is
        // how the editor tests know that the timer was given back.
        std::map<clap_id, uint32_t> timerPeriods;
    };

    // Events at frames counted from the start of a render, handed to the
    // plug-in block by block in time order.
    struct TimedEvent
    {
        // The frame counts from the start of one render call, not from the instance's first block.
        // The header inside the bytes keeps time 0; render writes the time within the block into
        // its own copy.
        int frame;
        std::vector<std::byte> bytes;
    };

    // Takes any CLAP event struct whose type the caller has set, completes the header and keeps
    // the whole struct as bytes, so that events of different sizes fit in one list. The struct has
    // to begin with its header and be plain data, since it is copied with memcpy and later read
    // back through a header pointer.
    template <typename Event>
    TimedEvent timed (int frame, Event event)
    {
        event.header.size = sizeof (Event);
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        TimedEvent result { frame, std::vector<std::byte> (sizeof (Event)) };
        std::memcpy (result.bytes.data(), &event, sizeof (Event));
        return result;
    }

    // A note as CLAP addresses one: by its id, port, channel and key, each -1 for "any".
    struct NoteAddress
    {
        int noteId, port, channel, key;
    };

    TimedEvent note (uint16_t type, int frame, NoteAddress address, double velocity = 0.9)
    {
        clap_event_note_t event {};
        event.header.type = type;
        event.note_id = address.noteId;
        event.port_index = (int16_t) address.port;
        event.channel = (int16_t) address.channel;
        event.key = (int16_t) address.key;
        event.velocity = velocity;
        return timed (frame, event);
    }

    TimedEvent note (uint16_t type, int frame, int key, double velocity = 0.9, int channel = 0)
    {
        return note (type, frame, { -1, 0, channel, key }, velocity);
    }

    // The channel is in the low four bits of the status byte: 0x90 is a note-on on channel 1, 0x94
    // one on channel 5. The port stays 0 from the zeroed struct.
    TimedEvent midi (int frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        clap_event_midi_t event {};
        event.header.type = CLAP_EVENT_MIDI;
        event.data[0] = status;
        event.data[1] = data1;
        event.data[2] = data2;
        return timed (frame, event);
    }

    // A parameter's index is also its CLAP ID, which the parameter test below checks. The result
    // is dereferenced without a check, so the text must be the ID of an existing parameter.
    size_t indexOf (const char* id)
    {
        return *parameterIndexOf (id);
    }

    // The value is in the parameter's own range, not scaled to 0 to 1, and goes out exactly as
    // given. That lets a test send a NaN or a value far out of range and see what the plug-in
    // makes of it.
    TimedEvent parameter (int frame, const char* id, double value)
    {
        clap_event_param_value_t event {};
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.param_id = (clap_id) indexOf (id);
        event.note_id = -1;
        // Port, channel and key of -1, like the note ID, address the change to the whole instance
        // instead of to one sounding note.
        event.port_index = event.channel = event.key = -1;
        event.value = value;
        return timed (frame, event);
    }

    // The song as CLAP tells it, in the block's transport or as an event of its own.
    clap_event_transport_t transportOf (const HostSong& song)
    {
        const auto beats = [] (double quarters) { return (clap_beattime) std::llround (quarters * (double) CLAP_BEATTIME_FACTOR); };
        clap_event_transport_t transport {};
        transport.header.type = CLAP_EVENT_TRANSPORT;
        transport.header.size = sizeof (transport);
        transport.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                        | (song.playing ? (uint32_t) CLAP_TRANSPORT_IS_PLAYING : 0u);
        transport.song_pos_beats = beats (song.quarters);
        transport.tempo = song.beatsPerMinute;
        transport.bar_start = beats (song.barStart());
        transport.bar_number = (int32_t) (song.barStart() / 4.0);
        transport.tsig_num = transport.tsig_denom = 4;
        return transport;
    }

    TimedEvent transportAt (int frame, const HostSong& song)
    {
        return timed (frame, transportOf (song));
    }

    // A list of events in the form a plug-in reads them. It holds pointers only: the event bytes
    // belong to the caller and must outlive the call they are passed to. As ctx points back at the
    // object, it must stay where it was built.
    struct InputEvents
    {
        explicit InputEvents (std::vector<const clap_event_header_t*> list) : events (std::move (list))
        {
            input.ctx = this;
            input.size = [] (const clap_input_events_t* in) { return (uint32_t) static_cast<InputEvents*> (in->ctx)->events.size(); };
            // at() checks the index, so a plug-in that asks for more events than size reported
            // raises an exception instead of getting a stray pointer.
            input.get = [] (const clap_input_events_t* in, uint32_t i) { return static_cast<InputEvents*> (in->ctx)->events.at (i); };
        }

        std::vector<const clap_event_header_t*> events;
        clap_input_events_t input {};
    };

    // What the plug-in tells the host: each event's type and frame in its
    // block and, for a parameter's, its ID and value.
    struct OutputEvents
    {
        struct Told
        {
            uint16_t type;
            clap_id id;
            double value;
            uint32_t time;
        };

        // Here too ctx is the object's own address. That ties an OutputEvents to one place in
        // memory, and with it the ClapInstance that holds one.
        OutputEvents()
        {
            output.ctx = this;
            output.try_push = [] (const clap_output_events_t* out, const clap_event_header_t* event)
            {
                auto& list = static_cast<OutputEvents*> (out->ctx)->told;
                // The type decides which struct the header belongs to, so it is tested before the
                // cast. Gesture events have no value and are noted with 0.0. Other kinds are left
                // out of the list, yet the plug-in is still told that they were taken.
                if (event->type == CLAP_EVENT_PARAM_VALUE)
                {
                    const auto* change = reinterpret_cast<const clap_event_param_value_t*> (event);
                    list.push_back ({ event->type, change->param_id, change->value, event->time });
                }
                else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
                {
                    list.push_back ({ event->type, reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id, 0.0, event->time });
                }
                return true;
            };
        }

        // Grows over every render and flush of the instance until a test clears it, so checks on
        // it see everything told since then.
        std::vector<Told> told;
        clap_output_events_t output {};
    };

    // Set once the library is loaded and shared by the instances of every test. It stays null when
    // loading, initialising or the factory lookup fails, which SetUp turns into a failure before a
    // test body can use it.
    const clap_plugin_factory_t* factory = nullptr;

    class ClapInstance
    {
    public:
        explicit ClapInstance (TestHost& testHost) : host (testHost)
        {
            // The plug-in gets a pointer to the host's struct and may use it until it is
            // destroyed, so the TestHost must be declared before the instance.
            plugin = factory->create_plugin (factory, &host.host, CRUMBOTRON_CLAP_ID);
            // Returning early leaves params and state null, which isValid reports. A plug-in that
            // was created but failed to initialise is still destroyed by the destructor.
            if (plugin == nullptr || ! plugin->init (plugin))
                return;
            params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
            state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        }

        ~ClapInstance()
        {
            if (plugin == nullptr)
                return;
            // CLAP fixes the order: processing stops before deactivation, and deactivation comes
            // before destruction. An open editor is not closed here, which one of the editor tests
            // relies on.
            if (processing)
                plugin->stop_processing (plugin);
            if (active)
                plugin->deactivate (plugin);
            plugin->destroy (plugin);
        }

        bool isValid() const { return plugin != nullptr && params != nullptr && state != nullptr; }

        template <typename Extension>
        const Extension* extension (const char* id) const
        {
            // The cast trusts the caller to name the struct that belongs to the ID. The result is
            // null when the plug-in lacks the extension, and CLAP allows the question only after
            // init.
            return static_cast<const Extension*> (plugin->get_extension (plugin, id));
        }

        void play()
        {
            // Blocks may have from 1 to blockSize frames: render needs the upper bound for its
            // full blocks and the lower one for a short last block. Processing is started only if
            // activation succeeded.
            active = plugin->activate (plugin, sampleRate, 1, blockSize);
            processing = active && plugin->start_processing (plugin);
            EXPECT_TRUE (processing);
        }

        void stopAndStart()
        {
            // The instance stays active throughout, unlike on the way through deactivate and play.
            // The flag takes the new result, so the destructor stops processing only if it did
            // start again.
            plugin->stop_processing (plugin);
            processing = plugin->start_processing (plugin);
        }

        // What the host gives the plug-in to fill: both channels, or a block
        // with nothing to fill (no output port, or a port without buffers).
        enum class Outputs { stereo, none, withoutBuffers };

        // The left channel, both checked equal; nothing without outputs.
        std::vector<float> render (int frames, const std::vector<TimedEvent>& events = {}, Outputs outputs = Outputs::stereo)
        {
            std::vector<float> out;
            std::array<std::vector<float>, 2> channels { std::vector<float> (blockSize), std::vector<float> (blockSize) };
            for (int start = 0; start < frames; start += blockSize)
            {
                const int length = std::min (blockSize, frames - start);
                std::vector<std::vector<std::byte>> copies;
                std::vector<const clap_event_header_t*> list;
                for (const auto& event : events)
                    if (event.frame >= start && event.frame < start + length)
                    {
                        copies.push_back (event.bytes);
                        auto* header = reinterpret_cast<clap_event_header_t*> (copies.back().data());
                        header->time = (uint32_t) (event.frame - start);
                    }
                for (auto& copy : copies)
                    list.push_back (reinterpret_cast<const clap_event_header_t*> (copy.data()));

                InputEvents in (list);
                std::fill (channels[0].begin(), channels[0].end(), 7.0f);
                std::fill (channels[1].begin(), channels[1].end(), 7.0f);
                float* data[2] = { channels[0].data(), channels[1].data() };
                clap_audio_buffer_t output { outputs == Outputs::stereo ? data : nullptr, nullptr, 2, 0, 0 };
                const auto transport = song ? std::optional (transportOf (*song)) : std::nullopt;
                clap_process_t process { start, (uint32_t) length, transport ? &*transport : nullptr, nullptr,
                                         outputs == Outputs::none ? nullptr : &output, 0, outputs == Outputs::none ? 0u : 1u,
                                         &in.input, &told.output };
                EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);
                if (song)
                    song->advance (length);
                if (outputs != Outputs::stereo)
                    continue;
                for (int i = 0; i < length; ++i)
                {
                    EXPECT_EQ (channels[0][(size_t) i], channels[1][(size_t) i]);
                    out.push_back (channels[0][(size_t) i]);
                }
            }
            return out;
        }

        std::vector<float> render (double seconds, const std::vector<TimedEvent>& events = {})
        {
            // The argument's type picks the overload: render (0.5) is half a second, while an int
            // such as blockSize is a number of frames. The product is cut down to whole frames.
            return render ((int) (seconds * sampleRate), events);
        }

        void flush (const std::vector<TimedEvent>& events)
        {
            // Hands over the events' own bytes without a copy, so their frames are ignored and
            // each header's time stays 0. Whatever the plug-in has to tell in return joins the
            // same list that render fills.
            std::vector<const clap_event_header_t*> list;
            for (const auto& event : events)
                list.push_back (reinterpret_cast<const clap_event_header_t*> (event.bytes.data()));
            InputEvents in (list);
            params->flush (plugin, &in.input, &told.output);
        }

        double value (const char* id) const
        {
            // A starting value that no test expects, so that a call which reports success without
            // writing a value still fails the comparison.
            double v = -100.0;
            EXPECT_TRUE (params->get_value (plugin, (clap_id) indexOf (id), &v)) << id;
            return v;
        }

        Values values() const
        {
            // Asks for each parameter in the tests' own table and narrows the answers to float, so
            // the result can be compared with the values a test sent.
            Values all;
            for (const auto& expected : HostTest::parameters)
                all[expected.id] = (float) value (expected.id);
            return all;
        }

        juce::MemoryBlock save() const
        {
            juce::MemoryOutputStream written;
            clap_ostream_t stream { &written, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
            {
                // A host may take less than offered at a time.
                const auto taken = std::min<uint64_t> (size, 7);
                // At most 7 bytes are taken per call and the count is returned, so the plug-in has
                // to offer the rest again. Twenty bytes offered in one go take three calls: 7, 7
                // and 6. A plug-in that wrote once and ignored the count would leave a cut-off
                // chunk.
                static_cast<juce::MemoryOutputStream*> (s->ctx)->write (data, (size_t) taken);
                return (int64_t) taken;
            } };
            EXPECT_TRUE (state->save (plugin, &stream));
            return written.getMemoryBlock();
        }

        bool load (const juce::MemoryBlock& chunk) const
        {
            // The stream reads the caller's chunk in place, without a copy, which is enough
            // because it is gone when load returns.
            juce::MemoryInputStream reading (chunk, false);
            clap_istream_t stream { &reading, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
            {
                // At most 5 bytes per call, so a chunk of 12 arrives as 5, 5 and 2. After that the
                // stream returns 0, CLAP's sign for the end, and the plug-in has to keep reading
                // until it sees it.
                return static_cast<juce::MemoryInputStream*> (s->ctx)->read (buffer, (int) std::min<uint64_t> (size, 5));
            } };
            return state->load (plugin, &stream);
        }

        // The host's song, told in each block's transport and moved on with it.
        std::optional<HostSong> song;

        TestHost& host;
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_params_t* params = nullptr;
        const clap_plugin_state_t* state = nullptr;
        OutputEvents told;
        bool active = false, processing = false;
    };

    // Loads the plug-in binary once per test suite and gives each test a host of its own. The
    // fixtures derived from it form suites of their own, so loading and initialising run again for
    // each of them, on the same static entry and factory.
    struct ClapFixture : ::testing::Test
    {
        static inline const clap_plugin_entry_t* entry = nullptr;

        static void SetUpTestSuite()
        {
            const auto path = clapUnderTest();
            // RTLD_NOW makes a missing symbol fail here and not in the middle of a test.
            // RTLD_LOCAL keeps the plug-in's symbols, its own copy of JUCE among them, from being
            // used by libraries loaded later, such as the VST3.
            if (auto* library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
                entry = static_cast<const clap_plugin_entry_t*> (dlsym (library, "clap_entry"));
            if (entry != nullptr && entry->init (path.toRawUTF8()))
                factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        }

        // The library stays loaded: JUCE's statics in it outlive the tests.
        static void TearDownTestSuite()
        {
            if (entry != nullptr)
                entry->deinit();
        }

        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // factory without checking it themselves.
        void SetUp() override { ASSERT_NE (factory, nullptr) << "no CLAP plug-in factory in " << clapUnderTest(); }

        // Returned through a pointer because the instance must not move: the plug-in is handed
        // addresses inside it. If the instance is not valid the expectation fails, and play is not
        // called on it.
        std::unique_ptr<ClapInstance> playing()
        {
            auto instance = std::make_unique<ClapInstance> (host);
            EXPECT_TRUE (instance->isValid());
            if (instance->isValid())
                instance->play();
            return instance;
        }

        // New for every test and shared by all the instances a test creates. It offers no timer,
        // so the tests that open an editor make a TestHost of their own.
        TestHost host;
    };

    double pitchOf (const std::vector<float>& y)
    {
        return frequencyOf (y, (size_t) (settleSeconds * sampleRate), sampleRate);
    }

    double secondHalfLevel (const std::vector<float>& y)
    {
        // The first half is left out so that a note's start, or what remains of one just released,
        // does not count. After a render of 0.5 seconds this is the level of the last 0.25.
        return levelOf (y.begin() + (long) (y.size() / 2), y.end());
    }

    // The largest step from one sample to the next within [begin, end).
    float largestStep (const std::vector<float>& y, size_t begin, size_t end)
    {
        // The step counted at index i leads from sample i - 1 to i, so the search starts at 1 at
        // the earliest and the step into begin is included. An empty range gives 0, and an end
        // beyond the sound is cut to its length.
        float largest = 0.0f;
        for (size_t i = std::max<size_t> (begin, 1); i < end && i < y.size(); ++i)
            largest = std::max (largest, std::abs (y[i] - y[i - 1]));
        return largest;
    }

    // The filter closed all the way smooths the low pulse into a slow swell;
    // opened at once, it lets the pulse's edge through on that frame, and
    // not one before.
    bool filterOpensOn (const std::vector<float>& sound, size_t frame)
    {
        return largestStep (sound, frame, frame + 2) > 10.0f * largestStep (sound, frame - 300, frame);
    }
}

TEST_F (ClapFixture, FactoryDescribesTheInstrument)
{
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, "example.tallowmere-labs.crumbotron");
    EXPECT_STREQ (descriptor->name, "Crumbotron");
    EXPECT_STREQ (descriptor->vendor, "TALLOWMERE LABS");
    EXPECT_STREQ (descriptor->version, CRUMBOTRON_VERSION);

    // "mono" and "stereo" name the audio channels (the one output is
    // stereo); that the voice plays one note at a time is for the description.
    std::set<std::string> features;
    for (auto** feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.insert (*feature);
    EXPECT_EQ (features, (std::set<std::string> { "instrument", "synthesizer", "stereo" }));
    EXPECT_TRUE (juce::String (descriptor->description).containsIgnoreCase ("monophonic")) << descriptor->description;

    EXPECT_EQ (factory->create_plugin (factory, &host.host, "example.someone-else.synth"), nullptr);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);
}

TEST_F (ClapFixture, OffersOneNoteInputAndOneStereoOutputWithoutLatency)
{
    ClapInstance instance (host);
    ASSERT_TRUE (instance.isValid());

    const auto* notes = instance.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->count (instance.plugin, true), 1u);
    EXPECT_EQ (notes->count (instance.plugin, false), 0u);
    clap_note_port_info_t noteInfo {};
    ASSERT_TRUE (notes->get (instance.plugin, 0, true, &noteInfo));
    // The supported dialects are a set of bits compared as a whole, so announcing a further one,
    // such as MPE, would fail too. The preferred dialect has to be a single one of them.
    EXPECT_EQ (noteInfo.supported_dialects, (uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (noteInfo.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_CLAP);

    const auto* audio = instance.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->count (instance.plugin, true), 0u);
    ASSERT_EQ (audio->count (instance.plugin, false), 1u);
    clap_audio_port_info_t audioInfo {};
    ASSERT_TRUE (audio->get (instance.plugin, 0, false, &audioInfo));
    EXPECT_EQ (audioInfo.channel_count, 2u);
    EXPECT_STREQ (audioInfo.port_type, CLAP_PORT_STEREO);
    EXPECT_TRUE ((audioInfo.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0);

    const auto* latency = instance.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    // The ports are asked about before activation, but CLAP lets a host ask for the latency only
    // of an active plug-in, so the instance starts playing first.
    instance.play();
    EXPECT_EQ (latency->get (instance.plugin), 0u);
}

TEST_F (ClapFixture, TheParametersHaveTheirIdsRangesDefaultsAndFlags)
{
    ClapInstance instance (host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_EQ (instance.params->count (instance.plugin), HostTest::parameters.size());
    for (uint32_t i = 0; i < HostTest::parameters.size(); ++i)
    {
        const auto& expected = HostTest::parameters[i];
        clap_param_info_t info {};
        ASSERT_TRUE (instance.params->get_info (instance.plugin, i, &info));
        EXPECT_EQ (info.id, i) << expected.id;
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.min_value, expected.minimum) << expected.id;
        EXPECT_EQ (info.max_value, expected.maximum) << expected.id;
        EXPECT_EQ (info.default_value, expected.defaultValue) << expected.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.isStepped()) << expected.id;
        EXPECT_TRUE ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0) << expected.id;
        EXPECT_NEAR (instance.value (expected.id), expected.defaultValue, 1.0e-6) << expected.id;
    }
    clap_param_info_t beyond {};
    const auto beyondTheLast = (uint32_t) HostTest::parameters.size();
    EXPECT_FALSE (instance.params->get_info (instance.plugin, beyondTheLast, &beyond));
    double unused = 0.0;
    EXPECT_FALSE (instance.params->get_value (instance.plugin, beyondTheLast, &unused)) << "no parameter has that CLAP id";
}

namespace
{
    std::string textOf (const ClapInstance& instance, clap_id id, double value)
    {
        std::array<char, CLAP_NAME_SIZE> text {};
        EXPECT_TRUE (instance.params->value_to_text (instance.plugin, id, value, text.data(), (uint32_t) text.size())) << id;
        return text.data();
    }
}

// The texts a host shows are the processor's, and each, typed back, gives a
// value that shows it again: at every step of every parameter.
TEST_F (ClapFixture, ValueTextsAreTheProcessorsAndReadBack)
{
    ClapInstance instance (host);
    ASSERT_TRUE (instance.isValid());
    for (uint32_t i = 0; i < parameterSpecs.size(); ++i)
    {
        const auto& spec = parameterSpecs[i];
        const double step = (double) spec.step();
        const int steps = juce::roundToInt ((spec.maximum - spec.minimum) / step);
        for (int s = 0; s <= steps; ++s)
        {
            const auto value = *legalValue (spec, spec.minimum + s * step);
            const auto text = textOf (instance, i, value);
            ASSERT_EQ (juce::String::fromUTF8 (text.c_str()), ParameterText::of (spec, value)) << spec.id << " at " << value;

            double readBack = -100.0;
            ASSERT_TRUE (instance.params->text_to_value (instance.plugin, i, text.c_str(), &readBack)) << text;
            ASSERT_EQ (textOf (instance, i, readBack), text) << spec.id << " at " << value;
        }
    }
    // A host's buffer too short for the text gets as much as fits, ended.
    std::array<char, 3> shortBuffer { 'x', 'x', 'x' };
    ASSERT_TRUE (instance.params->value_to_text (instance.plugin, (clap_id) indexOf ("filterCutoff"), 0.8, shortBuffer.data(), 3));
    EXPECT_EQ (shortBuffer[2], 0);
}

// What a player types into the host's box: a bare number in the unit shown,
// and a text that names no value refused (nullptr), so the host keeps its own.
TEST_F (ClapFixture, TypedTextNamesAValueInTheUnitShownOrIsRefused)
{
    ClapInstance instance (host);
    ASSERT_TRUE (instance.isValid());

    struct Row { const char* id; const char* typed; const char* shown; };
    const Row rows[] { { "filterCutoff", "1000", "1.00 kHz" }, { "filterCutoff", "6400", "6.40 kHz" },
                       { "filterCutoff", "6.4k", "6.40 kHz" }, { "filterCutoff", "6,4 KHZ", "6.40 kHz" },
                       { "resonance", "50", "50%" },           { "release", "20", "20%" },
                       { "pulseWidth", "30", "30%" },          { "masterTune", "12", "12.0 st" },
                       { "lfoRate", "5", "4.99 Hz" },          { "lfoRate", "2,5 hz", "2.50 Hz" },
                       { "waveSelect", "1", "On" },            { "chaosMode", "false", "Off" },
                       { "filterCutoff", "abc", nullptr },     { "filterCutoff", "", nullptr },
                       { "lfoRate", "abc", nullptr },          { "pulseWidth", "30 st", nullptr },
                       { "waveSelect", "maybe", nullptr } };
    for (const auto& row : rows)
    {
        const auto id = (clap_id) indexOf (row.id);
        double value = -100.0;
        const bool named = instance.params->text_to_value (instance.plugin, id, row.typed, &value);
        if (row.shown == nullptr)
        {
            EXPECT_FALSE (named) << row.id << " \"" << row.typed << "\"";
            continue;
        }
        ASSERT_TRUE (named) << row.id << " \"" << row.typed << "\"";
        EXPECT_EQ (textOf (instance, id, value), row.shown) << row.id << " \"" << row.typed << "\"";
    }
}

TEST_F (ClapFixture, ANoteSoundsAtItsPitchInBothDialects)
{
    // The frequencies follow from equal temperament with key 69 at 440 Hz: key 57 is an octave
    // below at 220, key 45 two octaves below at 110. Each row plays on an instance of its own, so
    // no voice carries over from the row before.
    struct Row { const char* dialect; TimedEvent on; double frequency; };
    const Row rows[] {
        { "CLAP note", note (CLAP_EVENT_NOTE_ON, 0, 57), 220.0 },
        { "MIDI note", midi (0, 0x90, 69, 100), 440.0 },
        { "MIDI note on channel 5", midi (0, 0x94, 45, 100), 110.0 },
    };
    for (const auto& row : rows)
    {
        auto instance = playing();
        const auto sound = instance->render (1.0, { row.on });
        EXPECT_NEAR (semitonesBetween (pitchOf (sound), row.frequency), 0.0, pitchTolerance) << row.dialect;
    }
}

TEST_F (ClapFixture, NoteOffChokeAndAllNotesOffLetGoOfTheVoice)
{
    struct Row { const char* what; TimedEvent off; bool soundsAfter; };
    const Row rows[] {
        { "CLAP note off", note (CLAP_EVENT_NOTE_OFF, 10, 60, 0.0), false },
        { "MIDI note off", midi (10, 0x80, 60, 0), false },
        { "MIDI note on at velocity 0", midi (10, 0x90, 60, 0), false },
        { "CLAP choke of the key", note (CLAP_EVENT_NOTE_CHOKE, 10, 60), false },
        { "CLAP choke of every key", note (CLAP_EVENT_NOTE_CHOKE, 10, -1), false },
        { "MIDI all notes off", midi (10, 0xb0, 123, 0), false },
        { "CLAP note off of another key", note (CLAP_EVENT_NOTE_OFF, 10, 61, 0.0), true },
        { "CLAP choke of another key", note (CLAP_EVENT_NOTE_CHOKE, 10, 61), true },
    };
    for (const auto& row : rows)
    {
        auto instance = playing();
        // With the release at 0 a voice that was let go is silent well before the second half of
        // the next render, where the level is taken. A long release could be mistaken for a note
        // still held.
        instance->flush ({ parameter (0, ParameterIDs::release, 0.0) });
        // Without this check a note that never sounded would pass the rows expecting silence. The
        // note is left held, so the next render carries on with it.
        EXPECT_GT (secondHalfLevel (instance->render (0.3, { note (CLAP_EVENT_NOTE_ON, 0, 60) })), 0.2) << row.what;
        const auto after = instance->render (0.5, { row.off });
        EXPECT_EQ (secondHalfLevel (after) > 0.05, row.soundsAfter) << row.what;
    }
}

// A note-off or a choke ends the note it names: by the note's id alone, or
// with any of port, channel and key left -1, "any". A note it does not name
// sounds on, even one on the same key that a later note took over.
TEST_F (ClapFixture, ANoteOffOrChokeEndsTheNoteItNamesByItsIdOrAWildcard)
{
    constexpr int heldId = 7, otherId = 8, heldChannel = 2, heldKey = 60;
    struct Row { const char* what; std::vector<TimedEvent> then; bool soundsAfter; };
    const Row rows[] {
        { "note off by the note's id", { note (CLAP_EVENT_NOTE_OFF, 10, { heldId, -1, -1, -1 }) }, false },
        { "note off of every note", { note (CLAP_EVENT_NOTE_OFF, 10, { -1, -1, -1, -1 }) }, false },
        { "note off of any key on the note's channel", { note (CLAP_EVENT_NOTE_OFF, 10, { -1, 0, heldChannel, -1 }) }, false },
        { "note off of the key on any port and channel", { note (CLAP_EVENT_NOTE_OFF, 10, { -1, -1, -1, heldKey }) }, false },
        { "choke by the note's id", { note (CLAP_EVENT_NOTE_CHOKE, 10, { heldId, -1, -1, -1 }) }, false },
        { "choke of any key on the note's channel", { note (CLAP_EVENT_NOTE_CHOKE, 10, { -1, -1, heldChannel, -1 }) }, false },
        { "note off of another id", { note (CLAP_EVENT_NOTE_OFF, 10, { otherId, -1, -1, -1 }) }, true },
        { "note off of any key on another channel", { note (CLAP_EVENT_NOTE_OFF, 10, { -1, 0, heldChannel + 1, -1 }) }, true },
        { "choke of another id", { note (CLAP_EVENT_NOTE_CHOKE, 10, { otherId, -1, -1, -1 }) }, true },
        { "note off of the first of two notes on the key",
          { note (CLAP_EVENT_NOTE_ON, 0, { otherId, 0, heldChannel, heldKey }), note (CLAP_EVENT_NOTE_OFF, 10, { heldId, 0, heldChannel, heldKey }) },
          true },
    };
    for (const auto& row : rows)
    {
        auto instance = playing();
        instance->flush ({ parameter (0, ParameterIDs::release, 0.0) });
        const auto held = instance->render (0.3, { note (CLAP_EVENT_NOTE_ON, 0, { heldId, 0, heldChannel, heldKey }) });
        EXPECT_GT (secondHalfLevel (held), 0.2) << row.what;
        const auto after = instance->render (0.5, row.then);
        EXPECT_EQ (secondHalfLevel (after) > 0.05, row.soundsAfter) << row.what;
    }
}

// A host may call for a block with nothing to fill: its notes still play,
// so a note let go there does not hang, and one begun there sounds on.
TEST_F (ClapFixture, ABlockWithoutAudioOutputsStillPlaysItsNotes)
{
    using Outputs = ClapInstance::Outputs;
    struct Row { const char* what; Outputs outputs; bool startsHeld; TimedEvent event; bool soundsAfter; };
    const Row rows[] {
        { "note off, no output port", Outputs::none, true, note (CLAP_EVENT_NOTE_OFF, 10, 60, 0.0), false },
        { "note off, a port without buffers", Outputs::withoutBuffers, true, note (CLAP_EVENT_NOTE_OFF, 10, 60, 0.0), false },
        { "note on, no output port", Outputs::none, false, note (CLAP_EVENT_NOTE_ON, 10, 60), true },
        { "note on, a port without buffers", Outputs::withoutBuffers, false, note (CLAP_EVENT_NOTE_ON, 10, 60), true },
    };
    for (const auto& row : rows)
    {
        auto instance = playing();
        instance->flush ({ parameter (0, ParameterIDs::release, 0.0) });
        if (row.startsHeld)
        {
            EXPECT_GT (secondHalfLevel (instance->render (0.3, { note (CLAP_EVENT_NOTE_ON, 0, 60) })), 0.2) << row.what;
        }
        instance->render (blockSize, { row.event }, row.outputs);
        const auto after = instance->render (0.5);
        EXPECT_EQ (secondHalfLevel (after) > 0.05, row.soundsAfter) << row.what;
    }
}

// Reset All Controllers lifts the pedal, letting go of the note it held,
// while a note a key still holds sounds on; the bend goes back to the middle.
TEST_F (ClapFixture, ResetAllControllersLetsGoOfThePedalsNoteAndCentresTheBend)
{
    struct Row { const char* name; bool keyUp; bool soundsAfter; };
    const Row rows[] { { "pedal-held note", true, false }, { "key-held note", false, true } };
    for (const auto& row : rows)
    {
        auto instance = playing();
        instance->flush ({ parameter (0, ParameterIDs::release, 0.0) });
        // The pedal goes down before the note starts. In the first row the key comes up at frame
        // 100 and the pedal alone keeps the note; in the second the key stays down, so lifting the
        // pedal must not end it.
        std::vector<TimedEvent> events { midi (0, 0xb0, 64, 127), note (CLAP_EVENT_NOTE_ON, 0, 57) };
        if (row.keyUp)
            events.push_back (note (CLAP_EVENT_NOTE_OFF, 100, 57, 0.0));
        EXPECT_GT (secondHalfLevel (instance->render (0.3, events)), 0.3) << row.name << " sounds before";

        const auto after = instance->render (0.5, { midi (0, 0xb0, 121, 0) });
        EXPECT_EQ (secondHalfLevel (after) > 0.3, row.soundsAfter) << row.name;
    }

    auto bent = playing();
    // The data bytes 7F 7F are the highest bend there is, 16383. The note is never released, so
    // the second render measures the same note after the reset.
    const auto up = bent->render (1.0, { note (CLAP_EVENT_NOTE_ON, 0, 57), midi (0, 0xe0, 0x7f, 0x7f) });
    EXPECT_GT (semitonesBetween (pitchOf (up), 220.0), 1.0) << "the wheel bends the note up";
    const auto centred = bent->render (1.0, { midi (0, 0xb0, 121, 0) });
    EXPECT_NEAR (semitonesBetween (pitchOf (centred), 220.0), 0.0, pitchTolerance) << "after B0 79 00";
}

// A parameter event takes effect on its own frame, not at the start of its block.
TEST_F (ClapFixture, AParameterEventTakesEffectOnItsFrame)
{
    for (const int frame : { 100, 37, 255 })
    {
        auto instance = playing();
        instance->flush ({ parameter (0, ParameterIDs::filterCutoff, 0.0) });
        const int start = 4 * blockSize;
        const auto sound = instance->render (6 * blockSize,
                                             { note (CLAP_EVENT_NOTE_ON, 0, 33), parameter (start + frame, ParameterIDs::filterCutoff, 1.0) });

        EXPECT_TRUE (filterOpensOn (sound, (size_t) (start + frame))) << "at frame " << frame;
        EXPECT_NEAR (instance->value (ParameterIDs::filterCutoff), 1.0, 1.0e-6);
    }
}

// Flush applies a host's change while nothing plays, and the player's moves
// made meanwhile reach the host from the next flush.
TEST_F (ClapFixture, FlushAppliesParameterChangesWithoutProcessing)
{
    auto instance = playing();
    // One flush with four kinds of value: an ordinary one, one between a switch's two positions, a
    // NaN, and one above the range. They are expected to end as 0.5, 1, the default of 0.5 and the
    // maximum of 1.
    instance->flush ({ parameter (0, ParameterIDs::masterTune, 0.5), parameter (0, ParameterIDs::chaosMode, 0.7),
                       parameter (0, ParameterIDs::pulseWidth, std::nan ("")), parameter (0, ParameterIDs::resonance, 5.0) });
    EXPECT_NEAR (instance->value (ParameterIDs::masterTune), 0.5, 1.0e-6);
    EXPECT_EQ (instance->value (ParameterIDs::chaosMode), 1.0) << "a switch is on or off";
    EXPECT_NEAR (instance->value (ParameterIDs::pulseWidth), 0.5, 1.0e-6) << "a NaN keeps the value";
    EXPECT_EQ (instance->value (ParameterIDs::resonance), 1.0) << "clamped";

    instance->flush ({ parameter (0, ParameterIDs::chaosMode, 0.0) });
    const auto sound = instance->render (1.0, { note (CLAP_EVENT_NOTE_ON, 0, 57) });
    // Key 57 is 220 Hz untuned. A masterTune of 0.5 doubles it to 440, so half a unit is an
    // octave.
    EXPECT_NEAR (semitonesBetween (pitchOf (sound), 440.0), 0.0, pitchTolerance) << "up an octave from the flush";
    EXPECT_TRUE (instance->told.told.empty()) << "a host's own changes are not echoed";
}

TEST_F (ClapFixture, TwoInstancesPlayAtOnceEachWithItsOwnValues)
{
    auto raised = playing(), untouched = playing();
    raised->flush ({ parameter (0, ParameterIDs::masterTune, 0.5) });
    std::vector<float> high, low;
    // The two instances take turns, a quarter of a second each, so that anything they shared would
    // disturb one or the other. Only the first round has a note-on. The four pieces are joined to
    // give a second of sound for measuring the pitch.
    for (int b = 0; b < 4; ++b)
    {
        const auto events = b == 0 ? std::vector<TimedEvent> { note (CLAP_EVENT_NOTE_ON, 0, 57) } : std::vector<TimedEvent> {};
        const auto a = raised->render (0.25, events), c = untouched->render (0.25, events);
        high.insert (high.end(), a.begin(), a.end());
        low.insert (low.end(), c.begin(), c.end());
    }
    EXPECT_NEAR (semitonesBetween (pitchOf (high), 440.0), 0.0, pitchTolerance);
    EXPECT_NEAR (semitonesBetween (pitchOf (low), 220.0), 0.0, pitchTolerance);
    EXPECT_NEAR (untouched->value (ParameterIDs::masterTune), 0.0, 1.0e-6);
}

// A note held when the host stops processing, deactivates or resets does not
// sound on when it plays again.
TEST_F (ClapFixture, NoNoteHangsOverAStopADeactivationOrAReset)
{
    const char* ways[] { "stop and start", "deactivate and activate", "reset" };
    for (const auto* way : ways)
    {
        auto instance = playing();
        EXPECT_GT (secondHalfLevel (instance->render (0.3, { note (CLAP_EVENT_NOTE_ON, 0, 60) })), 0.2) << way;
        if (std::strcmp (way, "stop and start") == 0)
        {
            instance->stopAndStart();
        }
        else if (std::strcmp (way, "reset") == 0)
        {
            instance->plugin->reset (instance->plugin);
        }
        else
        {
            // CLAP requires processing to be stopped before an instance is deactivated. The
            // plug-in is called directly here, and play then activates it again and sets both
            // flags anew, which keeps the destructor's record right.
            instance->plugin->stop_processing (instance->plugin);
            instance->plugin->deactivate (instance->plugin);
            instance->play();
        }
        const auto after = instance->render (0.3);
        EXPECT_LT (*std::max_element (after.begin(), after.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }), 0.01f) << way;
    }
}

namespace
{
    // In each parameter's own range, the form CLAP events and saved chunks use. The VST3 helper
    // has to scale them to 0 to 1 first.
    const Values chosen { { "masterTune", -0.25f }, { "pulseWidth", 0.2f }, { "filterCutoff", 0.35f },
                          { "resonance", 0.7f }, { "lfoRate", 0.9f }, { "glitchAmount", 0.45f },
                          { "release", 0.125f }, { "waveSelect", 1.0f }, { "chaosMode", 1.0f } };

    std::vector<TimedEvent> eventsSetting (const Values& values)
    {
        std::vector<TimedEvent> events;
        for (const auto& [id, value] : values)
            events.push_back (parameter (0, id.toRawUTF8(), value));
        return events;
    }

    // The VST3's state as its component writes it (what the host keeps), and
    // a host state for JUCE's VST3 hosting holding such bytes.
    std::unique_ptr<juce::AudioPluginInstance> vst3Instance()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, CRUMBOTRON_VST3_BUNDLE);
        // The bundle must hold exactly one plug-in. The text of an error is dropped, so callers
        // see a null pointer for every kind of failure and have to check for it.
        if (found.size() != 1)
            return nullptr;
        juce::String error;
        return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    }

    juce::MemoryBlock vst3ComponentState (juce::AudioPluginInstance& instance)
    {
        // JUCE's hosting wraps a VST3's state in an XML document of its own, with the component's
        // bytes as text in IComponent. The text is in MemoryBlock's own base64 form, which only
        // its matching decoder reads. If the document cannot be read, the result is an empty
        // block.
        juce::MemoryBlock state, component;
        instance.getStateInformation (state);
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
        return component;
    }

    void setVst3ComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
    {
        // The reverse of vst3ComponentState: the same root name, element and text encoding. Only
        // the component's part is written, with nothing for the edit controller.
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (state, wrapped);
        instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }

    void setVst3Values (juce::AudioPluginInstance& instance, const Values& values)
    {
        for (auto* p : instance.getParameters())
            for (const auto& expected : HostTest::parameters)
                if (p->getName (64) == expected.name && values.count (expected.id) != 0)
                    p->setValueNotifyingHost ((values.at (expected.id) - expected.minimum) / (expected.maximum - expected.minimum));
    }
}

TEST_F (ClapFixture, StateSavedAndRestoredKeepsTheNineValues)
{
    auto original = playing(), restored = playing();
    original->flush (eventsSetting (chosen));
    const auto chunk = original->save();
    expectValues (valuesInChunk (chunk), chosen);

    ASSERT_TRUE (restored->load (chunk));
    expectValues (restored->values(), chosen);
}

// The editor's A/B comparison lives in the session: a session saved with
// B shown reopens with B's values playing and A's sound kept in the other slot.
TEST_F (ClapFixture, ASessionReopensWithBothSlotsOfTheComparison)
{
    auto original = playing(), reopened = playing();
    const Values slotA { { "masterTune", -0.25f }, { "glitchAmount", 0.45f }, { "waveSelect", 1.0f } };
    ASSERT_TRUE (original->load (chunkComparing (chosen, "B", slotA)));
    ASSERT_TRUE (reopened->load (original->save()));

    expectValues (reopened->values(), chosen);
    const auto kept = comparisonInChunk (reopened->save());
    EXPECT_EQ (kept.shown, "B");
    expectValues (kept.other, slotA);

    ASSERT_TRUE (reopened->load (chunkWith (slotA)));
    EXPECT_EQ (comparisonInChunk (reopened->save()).shown, "") << "a session without one holds none";
}

// The host that loads a state reads the values itself. Told of anything
// besides, a host that sets its own saved values after the state (as
// Qtractor does) takes the difference for the player's change, and a
// session opened and left alone asks to be saved.
TEST_F (ClapFixture, AfterAStateLoadTheHostIsToldNoChangeAndHearsTheStatesSound)
{
    auto restored = playing();
    const auto chunk = chunkWith ({ { "masterTune", 0.5f }, { "release", 0.125f } });
    const auto rescans = host.rescans, dirtyMarks = host.dirtyMarks;
    ASSERT_TRUE (restored->load (chunk));
    EXPECT_EQ (host.rescans, rescans) << "no rescan of values the host has just loaded";
    EXPECT_EQ (host.dirtyMarks, dirtyMarks) << "no change to save";

    restored->flush ({});
    const auto sound = restored->render (0.3, { note (CLAP_EVENT_NOTE_ON, 0, 57) });
    EXPECT_TRUE (restored->told.told.empty()) << "a loaded state is no move of the player's to record";
    EXPECT_NEAR (semitonesBetween (pitchOf (sound), 440.0), 0.0, pitchTolerance) << "A3 an octave up, as the state holds";
    EXPECT_NEAR (restored->value (ParameterIDs::masterTune), 0.5, 1.0e-6);
}

// The same sound saves to the same bytes as the VST3's, each format reads
// the other's, and a child a later version wrote survives a load and a save.
TEST_F (ClapFixture, StateIsTheVst3sBytesAndMovesBetweenTheFormats)
{
    auto clap = playing();
    auto vst3 = vst3Instance();
    ASSERT_NE (vst3, nullptr);
    clap->flush (eventsSetting (chosen));
    setVst3Values (*vst3, chosen);

    const auto clapChunk = clap->save();
    const auto vst3Component = vst3ComponentState (*vst3);
    // This must hold before the next comparison, which reads as many bytes of the VST3's state as
    // the CLAP's chunk has.
    ASSERT_GE (vst3Component.getSize(), clapChunk.getSize());
    EXPECT_EQ (juce::MemoryBlock (vst3Component.getData(), clapChunk.getSize()), clapChunk)
        << "the VST3's component state begins with the CLAP's bytes";
    // The last 15 bytes are compared because that is the length of the marker JUCE's VST3 wrapper
    // ends its data with.
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) vst3Component.getData() + vst3Component.getSize() - 15, 15) == "JUCEPrivateData")
        << "and only JUCE's wrapper data follows them";

    auto fromVst3 = playing();
    // The VST3's state is loaded whole, with the wrapper's data still attached, so the plug-in has
    // to cope with bytes beyond the end of the chunk.
    ASSERT_TRUE (fromVst3->load (vst3Component));
    expectValues (fromVst3->values(), chosen);

    auto intoVst3 = vst3Instance();
    ASSERT_NE (intoVst3, nullptr);
    setVst3ComponentState (*intoVst3, clapChunk);
    expectValues (valuesInChunk (vst3ComponentState (*intoVst3)), chosen);

    // A child this version does not know, as a later one may write.
    auto document = juce::AudioProcessor::getXmlFromBinary (clapChunk.getData(), (int) clapChunk.getSize());
    ASSERT_NE (document, nullptr);
    auto* later = document->createNewChildElement ("LATER");
    later->setAttribute ("mapping", "cc74:filterCutoff");
    juce::MemoryBlock withLater;
    juce::AudioProcessor::copyXmlToBinary (*document, withLater);
    auto keeper = playing();
    ASSERT_TRUE (keeper->load (withLater));
    const auto resavedChunk = keeper->save();
    const auto resaved = juce::AudioProcessor::getXmlFromBinary (resavedChunk.getData(), (int) resavedChunk.getSize());
    ASSERT_NE (resaved, nullptr);
    ASSERT_NE (resaved->getChildByName ("LATER"), nullptr);
    EXPECT_EQ (resaved->getChildByName ("LATER")->getStringAttribute ("mapping"), "cc74:filterCutoff");
}

// A chunk holds a whole sound: one written before a parameter existed loads
// it at its default, not at what the instance played before.
TEST_F (ClapFixture, AStateMissingSomeParametersLoadsThemAtTheirDefaults)
{
    auto instance = playing();
    instance->flush (eventsSetting (chosen));
    ASSERT_TRUE (instance->load (chunkWith ({ { "resonance", 0.25f }, { "chaosMode", 1.0f } })));

    Values expected;
    for (const auto& p : HostTest::parameters)
        expected[p.id] = p.defaultValue;
    expected["resonance"] = 0.25f;
    expected["chaosMode"] = 1.0f;
    expectValues (instance->values(), expected);
}

TEST_F (ClapFixture, AStateThatIsNotOneChangesNothing)
{
    auto instance = playing();
    instance->flush (eventsSetting (chosen));
    const auto valid = instance->save();

    juce::MemoryBlock cutShort (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock garbage;
    garbage.append ("VC2!\x05\0\0\0<\xc0\xafG>", 13);
    const juce::MemoryBlock empty;
    juce::XmlElement someoneElses ("SomeoneElsesState");
    auto* param = someoneElses.createNewChildElement ("PARAM");
    param->setAttribute ("id", "masterTune");
    param->setAttribute ("value", 0.9);
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (someoneElses, otherRoot);

    const auto namingNoParameter = chunkWith ({ { "laterKnob", 0.5f } });

    const std::pair<const char*, const juce::MemoryBlock*> rows[] {
        { "cut short", &cutShort }, { "text that is not UTF-8", &garbage }, { "empty", &empty }, { "another root", &otherRoot },
        { "naming none of the parameters", &namingNoParameter }
    };
    for (const auto& [what, chunk] : rows)
    {
        EXPECT_FALSE (instance->load (*chunk)) << what;
        expectValues (instance->values(), chosen);
    }
}

namespace
{
    // On channel 4: controllers move parameters from any channel.
    TimedEvent controller (int frame, int number, int value)
    {
        return midi (frame, 0xb3, (uint8_t) number, (uint8_t) value);
    }

    // The expected value comes from the plug-in's own mapping, so these tests check that the value
    // reaches the parameter, the engine and the host, and not the shape of the mapping.
    float cutoffFor (int controllerValue) { return controllerTarget (parameterSpecs[ParameterIndex::filterCutoff], controllerValue); }

    // Each move the host is told of, as (begin, value, end) on one parameter at one frame.
    std::vector<OutputEvents::Told> movesIn (const std::vector<OutputEvents::Told>& told, clap_id id)
    {
        std::vector<OutputEvents::Told> moves;
        // A failed expectation here does not stop the function: the loop takes complete groups of
        // three and leaves any rest. Seven events would give two moves and one reported failure.
        EXPECT_EQ (told.size() % 3, 0u);
        for (size_t i = 0; i + 2 < told.size(); i += 3)
        {
            EXPECT_EQ (told[i].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
            EXPECT_EQ (told[i + 1].type, CLAP_EVENT_PARAM_VALUE);
            EXPECT_EQ (told[i + 2].type, CLAP_EVENT_PARAM_GESTURE_END);
            EXPECT_TRUE (told[i].id == id && told[i + 1].id == id && told[i + 2].id == id);
            EXPECT_TRUE (told[i].time == told[i + 1].time && told[i + 1].time == told[i + 2].time);
            moves.push_back (told[i + 1]);
        }
        return moves;
    }

    // The map a session's state keeps, as its MidiControllers element holds it.
    juce::String controllersInChunk (const juce::MemoryBlock& chunk)
    {
        const auto document = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        const auto* element = document != nullptr ? document->getChildByName ("MidiControllers") : nullptr;
        // The text for a missing element differs from an empty map, so a comparison can tell a
        // state without the element from one whose map is empty.
        return element != nullptr ? element->getStringAttribute ("map") : "(none)";
    }

    struct ClapControllerFixture : ClapFixture
    {
        void SetUp() override
        {
            ClapFixture::SetUp();
            // The setting outlives an instance and a test run. Removing it before and after each
            // test keeps a map stored earlier from deciding which controllers an instance answers,
            // and leaves none behind.
            settings.remove (UserControllerDefaults::settingsKey);
        }

        void TearDown() override { settings.remove (UserControllerDefaults::settingsKey); }

        UserSettings settings;
    };
}

// A default controller moves its parameter only once it has come to the
// parameter's value, the engine plays the move, and the host records it as
// a gesture at the controller's own frame.
TEST_F (ClapControllerFixture, ADefaultControllerMovesItsParameterOncePickedUpAndTheHostRecordsIt)
{
    const auto cutoff = (clap_id) indexOf (ParameterIDs::filterCutoff);
    auto byController = playing();
    // Both positions are far below the default cutoff of 0.8, and moving from 0 to 20 does not
    // pass it.
    byController->render (blockSize, { controller (10, 74, 0), controller (20, 74, 20) });
    EXPECT_NEAR (byController->value (ParameterIDs::filterCutoff), 0.8, 1.0e-6) << "far below the cutoff, the controller has not caught it";
    EXPECT_TRUE (byController->told.told.empty());

    // The step from 100 to 103 passes the cutoff: on a linear scale 0.8 lies at 0.8 * 127 = 101.6.
    // From then on the controller is followed, so 20 and 5 move the parameter although each is a
    // large jump.
    const std::vector<TimedEvent> caughtAndTurned { note (CLAP_EVENT_NOTE_ON, 0, 45), controller (40, 74, 100), controller (50, 74, 103),
                                                    controller (120, 74, 20), controller (200, 74, 5) };
    const auto played = byController->render (4 * blockSize, caughtAndTurned);
    const auto moves = movesIn (byController->told.told, cutoff);
    // At least the moves to 103, 20 and 5. The one to 100 is left open, as it comes close to the
    // value without passing it.
    ASSERT_GE (moves.size(), 3u);
    EXPECT_EQ (moves.back().time, 200u);
    EXPECT_NEAR (moves.back().value, cutoffFor (5), 1.0e-6);
    EXPECT_NEAR (byController->value (ParameterIDs::filterCutoff), cutoffFor (5), 1.0e-6) << "the host reads the value the controller gave";

    auto untouched = playing();
    // The other instance also rendered one block before its note, so both notes begin at the same
    // point and their last blocks can be compared.
    untouched->render (blockSize);
    const auto bright = untouched->render (4 * blockSize, { note (CLAP_EVENT_NOTE_ON, 0, 45) });
    const auto lastBlock = [] (const std::vector<float>& y) { return levelOf (y.end() - blockSize, y.end()); };
    EXPECT_LT (lastBlock (played), 0.5 * lastBlock (bright)) << "the engine plays the cutoff the controller gave";

    // Moved by the host, the cutoff has to be caught again; the engine's own controllers move nothing.
    byController->told.told.clear();
    // The host's change comes first, at frame 0, so the controller at frame 10 meets a cutoff of
    // 0.5 and is far below it again. Controllers 1 and 64 are the modulation wheel and the sustain
    // pedal.
    byController->render (blockSize, { parameter (0, ParameterIDs::filterCutoff, 0.5), controller (10, 74, 7),
                                       controller (20, 1, 60), controller (30, 64, 127) });
    EXPECT_NEAR (byController->value (ParameterIDs::filterCutoff), 0.5, 1.0e-6);
    EXPECT_TRUE (byController->told.told.empty());
}

// A controller's move sounds from its own frame, not its block's start, and
// the host hears of it there, as one gesture: CC 74 catches the closed
// filter at the bottom and opens it all the way in one step.
TEST_F (ClapControllerFixture, AControllersMoveSoundsFromItsFrameAndTheHostHearsOfItThere)
{
    const auto cutoff = (clap_id) indexOf (ParameterIDs::filterCutoff);
    for (const int frame : { 100, 37, 255 })
    {
        auto instance = playing();
        instance->flush ({ parameter (0, ParameterIDs::filterCutoff, 0.0) });
        const int start = 4 * blockSize;
        const auto sound = instance->render (6 * blockSize, { note (CLAP_EVENT_NOTE_ON, 0, 33), controller (start - blockSize, 74, 0),
                                                               controller (start + frame, 74, 127) });

        EXPECT_TRUE (filterOpensOn (sound, (size_t) (start + frame))) << "at frame " << frame;
        const auto moves = movesIn (instance->told.told, cutoff);
        ASSERT_EQ (moves.size(), 1u) << "caught at the bottom, where it already was, and moved once";
        EXPECT_EQ (moves[0].time, (uint32_t) frame);
        EXPECT_EQ (moves[0].value, 1.0);
    }
}

// A new instance answers the map the player taught last; a session keeps its
// own map in its state, which a restored instance, and the VST3, answer to.
TEST_F (ClapControllerFixture, ANewInstanceStartsFromThePlayersMapAndASessionKeepsItsOwn)
{
    // Stored before the instance exists, as this tests what a new instance starts from.
    ASSERT_TRUE (settings.set (UserControllerDefaults::settingsKey, "20:filterCutoff"));
    auto taught = playing();
    // Controller 74 makes the step across 0.8 that would have caught the cutoff in the default
    // map. Controller 20 then goes from 101 to 110, which catches it and sets it.
    taught->render (blockSize, { controller (0, 74, 101), controller (10, 74, 102), controller (20, 20, 101), controller (30, 20, 110) });
    EXPECT_NEAR (taught->value (ParameterIDs::filterCutoff), cutoffFor (110), 1.0e-6) << "controller 20, and 74 no more";
    const auto session = taught->save();
    EXPECT_EQ (controllersInChunk (session), "20:filterCutoff");

    ASSERT_TRUE (settings.set (UserControllerDefaults::settingsKey, ""));
    auto untaught = playing();
    untaught->render (blockSize, { controller (0, 20, 101), controller (10, 20, 103) });
    EXPECT_NEAR (untaught->value (ParameterIDs::filterCutoff), 0.8, 1.0e-6) << "a player's empty map answers nothing";

    auto reopened = playing();
    ASSERT_TRUE (reopened->load (session));
    // The restored cutoff is the one position 110 gives. Position 20 is far below it and must not
    // pull it down, which it would if the map came back already caught.
    reopened->render (blockSize, { controller (0, 20, 20) });
    EXPECT_NEAR (reopened->value (ParameterIDs::filterCutoff), cutoffFor (110), 1.0e-6) << "a restored value has to be caught again";
    // From 109 to 111 the controller passes the restored position of 110 and catches it, after
    // which 115 is followed.
    reopened->render (blockSize, { controller (0, 20, 109), controller (10, 20, 111), controller (20, 20, 115) });
    EXPECT_NEAR (reopened->value (ParameterIDs::filterCutoff), cutoffFor (115), 1.0e-6) << "the session's map came back with it";

    auto vst3 = vst3Instance();
    ASSERT_NE (vst3, nullptr);
    setVst3ComponentState (*vst3, session);
    EXPECT_EQ (controllersInChunk (vst3ComponentState (*vst3)), "20:filterCutoff") << "the VST3 keeps the CLAP's map";
}

namespace
{
    TimedEvent expression (int frame, clap_note_expression id, NoteAddress address, double value)
    {
        clap_event_note_expression_t event {};
        event.header.type = CLAP_EVENT_NOTE_EXPRESSION;
        event.expression_id = id;
        event.note_id = address.noteId;
        event.port_index = (int16_t) address.port;
        event.channel = (int16_t) address.channel;
        event.key = (int16_t) address.key;
        event.value = value;
        return timed (frame, event);
    }
}

// The host's tuning expression bends the note the voice plays, named by its
// id or its key; one for a key that is not sounding bends nothing. Its
// pressure expression presses the note as key pressure would.
TEST_F (ClapFixture, TheTuningAndPressureExpressionsMoveTheSoundingNote)
{
    struct Row { const char* name; std::vector<TimedEvent> events; double semitones; };
    const Row rows[] {
        { "by the note's id", { note (CLAP_EVENT_NOTE_ON, 0, { 7, 0, 0, 57 }), expression (10, CLAP_NOTE_EXPRESSION_TUNING, { 7, -1, -1, -1 }, 3.0) }, 3.0 },
        { "by its key", { note (CLAP_EVENT_NOTE_ON, 0, 57), expression (10, CLAP_NOTE_EXPRESSION_TUNING, { -1, 0, 0, 57 }, -5.5) }, -5.5 },
        { "another key", { note (CLAP_EVENT_NOTE_ON, 0, 57), expression (10, CLAP_NOTE_EXPRESSION_TUNING, { -1, 0, 0, 60 }, 4.0) }, 0.0 },
        { "volume, which it leaves", { note (CLAP_EVENT_NOTE_ON, 0, 57), expression (10, CLAP_NOTE_EXPRESSION_VOLUME, { -1, 0, 0, 57 }, 4.0) }, 0.0 },
    };
    for (const auto& row : rows)
    {
        auto instance = playing();
        EXPECT_NEAR (semitonesBetween (pitchOf (instance->render (1.0, row.events)), 220.0), row.semitones, pitchTolerance) << row.name;
    }

    const auto brightness = [&] (bool pressed) {
        auto instance = playing();
        std::vector<TimedEvent> events { parameter (0, ParameterIDs::filterCutoff, 0.2), parameter (0, ParameterIDs::pressureTarget, 2.0),
                                         note (CLAP_EVENT_NOTE_ON, 0, { 3, 0, 0, 45 }) };
        if (pressed)
            events.push_back (expression (10, CLAP_NOTE_EXPRESSION_PRESSURE, { 3, -1, -1, -1 }, 1.0));
        const auto y = instance->render (1.0, events);
        double change = 0.0;
        for (size_t i = y.size() / 2; i < y.size(); ++i)
            change += (double) (y[i] - y[i - 1]) * (y[i] - y[i - 1]);
        return change;
    };
    EXPECT_GT (brightness (true), 2.0 * brightness (false)) << "pressure opened the filter";
}

// Portamento on/off (CC 65) and time (CC 5) move Glide and Glide Time as
// the host records them; the next joined note then glides into its pitch.
TEST_F (ClapControllerFixture, ThePortamentoControllersSwitchAndTimeTheGlide)
{
    auto instance = playing();
    instance->render (blockSize, { controller (0, 65, 127), controller (10, 5, 47), controller (20, 5, 60) });
    EXPECT_EQ (instance->value (ParameterIDs::glide), 1.0);
    const double time = *legalValue (parameterSpecs[indexOf (ParameterIDs::glideTime)], 60.0 / 127.0);
    EXPECT_NEAR (instance->value (ParameterIDs::glideTime), time, 1.0e-6);
    const auto movesOf = [&] (const char* id) {
        std::vector<OutputEvents::Told> its;
        for (const auto& told : instance->told.told)
            if (told.id == (clap_id) indexOf (id))
                its.push_back (told);
        return movesIn (its, (clap_id) indexOf (id));
    };
    ASSERT_FALSE (movesOf (ParameterIDs::glide).empty());
    const auto timeMoves = movesOf (ParameterIDs::glideTime);
    ASSERT_FALSE (timeMoves.empty());
    EXPECT_EQ (timeMoves.back().time, 20u);

    const double seconds = GlideTimes::seconds ((float) time);
    const int change = (int) (0.3 * sampleRate);
    const auto y = instance->render (2.0, { note (CLAP_EVENT_NOTE_ON, 0, 45), note (CLAP_EVENT_NOTE_ON, change, 57) });
    const auto pitchFrom = [&] (double from, double to) {
        const std::vector<float> stretch (y.begin() + (long) ((0.3 + from) * sampleRate), y.begin() + (long) ((0.3 + to) * sampleRate));
        return semitonesBetween (frequencyOf (stretch, 0, sampleRate), 220.0);
    };
    EXPECT_NEAR (pitchFrom (0.4 * seconds, 0.6 * seconds), -6.0, 1.0) << "half way through the glide";
    EXPECT_NEAR (pitchFrom (1.2 * seconds, 1.2 * seconds + 0.3), 0.0, pitchTolerance) << "at the note once the glide is over";

    instance->render (blockSize, { controller (0, 65, 0) });
    EXPECT_EQ (instance->value (ParameterIDs::glide), 0.0);
}

TEST_F (ClapFixture, TheEditorIsEmbeddedInAnX11WindowAndNeedsTheHostsTimer)
{
    ClapInstance instance (host);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WAYLAND, false));
    // Both start as the opposite of the answers expected, so a call that returns true without
    // filling them in still fails.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (instance.plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);
    EXPECT_TRUE (gui->can_resize (instance.plugin));
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (instance.plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    // Multiplied crosswise, so 3 to 2 passes and so does the same ratio in larger numbers, such as
    // 750 to 500.
    EXPECT_EQ (hints.aspect_ratio_width * 2, hints.aspect_ratio_height * 3) << "the panel's 3:2";
    // This host has no timer to run the editor's messages.
    EXPECT_FALSE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
}

// X11 after JUCE: its macros break JUCE's headers.
#include "HostProcesses.h"
#include "WindowPixels.h"

namespace
{
    // A display of the test's own with a host's window on it, in which an
    // instance's editor opens, is run by the host's timer, and is played
    // with the mouse and keys.
    struct HostWindowOnScreen
    {
        bool start (unsigned int width, unsigned int height)
        {
            if (! screen.start())
                return false;
            setenv ("DISPLAY", screen.name.toRawUTF8(), 1);
            window = XCreateSimpleWindow (screen.display, DefaultRootWindow (screen.display), 0, 0, width, height, 0, 0, 0);
            XMapWindow (screen.display, window);
            XSync (screen.display, False);
            return true;
        }

        ~HostWindowOnScreen()
        {
            if (window != 0)
                XDestroyWindow (screen.display, window);
        }

        clap_window_t clapWindow() const
        {
            clap_window_t parent { CLAP_WINDOW_API_X11, {} };
            parent.x11 = window;
            return parent;
        }

        // The editor made, in the window and shown, with the host's timer
        // that runs it; false when any step fails.
        bool openEditor (const ClapInstance& instance, const TestHost& timerHost)
        {
            const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
            const auto parent = clapWindow();
            if (gui == nullptr || ! gui->create (instance.plugin, CLAP_WINDOW_API_X11, false) || timerHost.timerPeriods.size() != 1)
                return false;
            timerId = timerHost.timerPeriods.begin()->first;
            return gui->set_parent (instance.plugin, &parent) && gui->show (instance.plugin);
        }

        // A while of the host's timer calls, each running the editor's messages.
        void settle (const ClapInstance& instance) const
        {
            const auto* timer = instance.extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
            ASSERT_NE (timer, nullptr);
            for (int i = 0; i < 25; ++i)
            {
                timer->on_timer (instance.plugin, timerId);
                XSync (screen.display, False);
                juce::Thread::sleep (4);
            }
        }

        // The player at the mouse and keys, and the editor given time to answer.
        void xdotool (const ClapInstance& instance, const juce::StringArray& arguments) const
        {
            juce::StringArray command { "xdotool" };
            command.addArray (arguments);
            juce::StringPairArray environment;
            environment.set ("DISPLAY", screen.name);
            Process tool (command, environment);
            ASSERT_EQ (tool.waitForExit (30), std::optional<int> (0)) << "xdotool (Debian: xdotool)";
            settle (instance);
        }

        // The player at the mouse, and the host's timer run only until the
        // editor has asked the host to flush `flushes` more times (once for
        // each begin, move and end it makes), so that a block of the test's
        // can fall between any two presses.
        void xdotoolUntilFlushed (const ClapInstance& instance, const TestHost& timerHost, const juce::StringArray& arguments,
                                  int flushes) const
        {
            const auto awaited = timerHost.flushRequests + flushes;
            juce::StringArray command { "xdotool" };
            command.addArray (arguments);
            juce::StringPairArray environment;
            environment.set ("DISPLAY", screen.name);
            Process tool (command, environment);
            ASSERT_EQ (tool.waitForExit (30), std::optional<int> (0)) << "xdotool (Debian: xdotool)";
            const auto* timer = instance.extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
            for (int i = 0; i < 2000 && timerHost.flushRequests < awaited; ++i)
            {
                timer->on_timer (instance.plugin, timerId);
                XSync (screen.display, False);
                juce::Thread::sleep (1);
            }
            EXPECT_EQ (timerHost.flushRequests, awaited) << arguments.joinIntoString (" ");
        }

        // "Learn MIDI controller" from the cutoff knob's menu, at the panel's own size.
        void learnForTheCutoff (const ClapInstance& instance) const
        {
            xdotool (instance, { "mousemove", "398", "145", "click", "3" });
            xdotool (instance, { "key", "Down", "Return" });
        }

        VirtualDisplay screen;
        Window window = 0;
        clap_id timerId = CLAP_INVALID_ID;
    };
}

// The editor in a host's X window on a display of the test's own, its
// messages run by the host's timer: it draws the panel, and at twice the
// scale the double pictures at twice the size.
TEST_F (ClapFixture, TheEditorDrawsThePanelInTheHostsWindowAtTheScaleAsked)
{
    HostWindowOnScreen onScreen;
    ASSERT_TRUE (onScreen.start (1500, 1000)) << onScreen.screen.failure;
    auto* display = onScreen.screen.display;
    const auto hostWindow = onScreen.window;

    TestHost timerHost (true);
    ClapInstance instance (timerHost);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_EQ (timerHost.timerPeriods.size(), 1u);
    const auto [timerId, period] = *timerHost.timerPeriods.begin();
    EXPECT_TRUE (period >= 15 && period <= 50) << period;
    onScreen.timerId = timerId;
    const auto settle = [&] { onScreen.settle (instance); };
    const auto xdotool = [&] (const juce::StringArray& arguments) { onScreen.xdotool (instance, arguments); };

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (width, 750u);
    EXPECT_EQ (height, 500u);
    const auto window = onScreen.clapWindow();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));
    settle();

    const juce::Rectangle<int> bareBackground { 110, 105, 140, 60 };   // the maker and the name printed on the panel
    const auto panelPicture = sourcePicture ("background.png"), doublePicture = sourcePicture ("background_2x.png");
    ASSERT_TRUE (panelPicture.isValid() && doublePicture.isValid());
    EXPECT_LE (largestDifference (windowPixels (display, hostWindow, bareBackground), panelPicture.getClippedImage (bareBackground)), 2)
        << "at scale 1";

    // The player's moves reach the host as gestures and values, and the keys the engine.
    instance.play();
    const auto flushesAsked = timerHost.flushRequests;
    xdotool ({ "mousemove", "398", "145", "mousedown", "1" });
    xdotool ({ "mousemove", "398", "175" });
    xdotool ({ "mousemove", "398", "205", "mouseup", "1" });
    EXPECT_GT (timerHost.flushRequests, flushesAsked) << "the host is asked to flush the moves";
    instance.render (blockSize);
    const auto cutoff = (clap_id) indexOf (ParameterIDs::filterCutoff);
    const auto& told = instance.told.told;
    ASSERT_GE (told.size(), 3u);
    EXPECT_TRUE (told.front().type == CLAP_EVENT_PARAM_GESTURE_BEGIN && told.front().id == cutoff);
    EXPECT_TRUE (told.back().type == CLAP_EVENT_PARAM_GESTURE_END && told.back().id == cutoff);
    EXPECT_TRUE (std::all_of (told.begin() + 1, told.end() - 1, [&] (const auto& t) { return t.type == CLAP_EVENT_PARAM_VALUE && t.id == cutoff; }));
    EXPECT_NEAR (told[told.size() - 2].value, 0.8 - 60.0 / 250.0, 0.02) << "dragged down 60 pixels";
    EXPECT_NEAR (instance.value (ParameterIDs::filterCutoff), told[told.size() - 2].value, 1.0e-6);

    xdotool ({ "mousemove", "420", "340", "mousedown", "1" });
    EXPECT_GT (secondHalfLevel (instance.render (0.3)), 0.1) << "a key of the editor plays";
    xdotool ({ "mouseup", "1" });

    // A controller learnt from the knob's menu is answered, kept for new
    // instances from the host's main-thread callback, and the session marked changed.
    onScreen.learnForTheCutoff (instance);
    instance.render (blockSize, { controller (10, 30, 64) });
    EXPECT_GT (timerHost.callbackRequests, 0) << "the learn asks for the main thread";
    instance.plugin->on_main_thread (instance.plugin);
    EXPECT_EQ (timerHost.dirtyMarks, 1);
    EXPECT_EQ (UserControllerDefaults::read (UserSettings()).controllerOf (ParameterIndex::filterCutoff), 30);
    instance.render (blockSize, { controller (0, 30, 60), controller (10, 30, 80) });
    EXPECT_NEAR (instance.value (ParameterIDs::filterCutoff), cutoffFor (80), 1.0e-6) << "caught by passing the dragged value";
    UserSettings().remove (UserControllerDefaults::settingsKey);

    ASSERT_TRUE (gui->set_scale (instance.plugin, 2.0));
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (width, 1500u);
    EXPECT_EQ (height, 1000u);
    settle();
    const auto doubled = bareBackground * 2;
    EXPECT_LE (largestDifference (windowPixels (display, hostWindow, doubled), doublePicture.getClippedImage (doubled)), 2)
        << "at scale 2";

    gui->destroy (instance.plugin);
    EXPECT_TRUE (timerHost.timerPeriods.empty()) << "the timer is given back";

    // A host may destroy an instance whose editor is still open.
    {
        ClapInstance closedWithItsEditor (timerHost);
        ASSERT_TRUE (gui->create (closedWithItsEditor.plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui->set_parent (closedWithItsEditor.plugin, &window));
        settle();
    }
    EXPECT_TRUE (timerHost.timerPeriods.empty()) << "the timer is given back with the instance";
}

namespace
{
    // What free-audio's host aborts on, or a host could not record: a begin
    // inside an open gesture, an end with none open, a value outside any
    // gesture, and a gesture still open at the end.
    std::vector<std::string> gestureFaults (const std::vector<OutputEvents::Told>& told)
    {
        std::set<clap_id> open;
        std::vector<std::string> faults;
        for (size_t i = 0; i < told.size(); ++i)
        {
            const auto& event = told[i];
            const auto where = " (event " + std::to_string (i) + ", parameter " + std::to_string (event.id) + ")";
            if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN && ! open.insert (event.id).second)
                faults.push_back ("a second begin" + where);
            else if (event.type == CLAP_EVENT_PARAM_GESTURE_END && open.erase (event.id) == 0)
                faults.push_back ("an end without its begin" + where);
            else if (event.type == CLAP_EVENT_PARAM_VALUE && open.count (event.id) == 0)
                faults.push_back ("a value outside a gesture" + where);
        }
        for (const auto id : open)
            faults.push_back ("a gesture left open on parameter " + std::to_string (id));
        return faults;
    }

    juce::String cutoffKnobCentre (int coordinate)
    {
        const auto& area = parameterSpecs[ParameterIndex::filterCutoff].control.area;
        return juce::String (coordinate == 0 ? area.x + area.width / 2 : area.y + area.height / 2);
    }
}

// A double-click on a knob takes it back to its default. However the host's
// blocks fall between its presses, and when a MIDI controller moves the knob
// the player holds, the host hears one begin and one end for each gesture it
// hears of, and every value inside one.
TEST_F (ClapControllerFixture, TheHostHearsEachGestureOnceHoweverTheBlocksFallBetweenThePresses)
{
    // What the player does, how many times the editor then asks the host to
    // flush (a press begins a gesture, a release ends it, a double-click is
    // a gesture of its own with its move), and the block the host renders after it.
    struct Step
    {
        juce::StringArray mouse;
        int flushes;
        std::vector<TimedEvent> block = {};
    };
    struct Row
    {
        const char* what;
        std::vector<Step> steps;
        bool endsAtTheDefault;
    };
    const Row rows[] {
        { "a double-click inside one block", { { { "click", "--repeat", "2", "--delay", "60", "1" }, 7 } }, true },
        { "a double-click with a block after each press and release",
          { { { "mousedown", "1" }, 1 }, { { "mouseup", "1" }, 1 }, { { "mousedown", "1" }, 1 }, { { "mouseup", "1" }, 4 } }, true },
        { "a double-click with a block after each click", { { { "click", "1" }, 2 }, { { "click", "1" }, 5 } }, true },
        { "a controller moving the knob the player holds",
          { { { "mousedown", "1" }, 1, { controller (10, 74, 20), controller (20, 74, 60), controller (30, 74, 70) } },
            { { "mouseup", "1" }, 1 } }, false },
    };

    HostWindowOnScreen onScreen;
    ASSERT_TRUE (onScreen.start (1500, 1000)) << onScreen.screen.failure;
    TestHost timerHost (true);
    ClapInstance instance (timerHost);
    ASSERT_TRUE (instance.isValid());
    instance.play();
    ASSERT_TRUE (onScreen.openEditor (instance, timerHost));
    onScreen.xdotool (instance, { "mousemove", cutoffKnobCentre (0), cutoffKnobCentre (1) });

    for (const auto& row : rows)
    {
        // No press of the row before counts as one of this row's clicks.
        juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 100);
        instance.render (blockSize, { parameter (0, ParameterIDs::filterCutoff, 0.3) });
        onScreen.settle (instance);
        instance.told.told.clear();
        for (const auto& step : row.steps)
        {
            onScreen.xdotoolUntilFlushed (instance, timerHost, step.mouse, step.flushes);
            instance.render (blockSize, step.block);
        }
        onScreen.settle (instance);
        instance.render (blockSize);

        const auto& told = instance.told.told;
        EXPECT_EQ (gestureFaults (told), std::vector<std::string> {}) << row.what;
        const auto cutoff = (clap_id) indexOf (ParameterIDs::filterCutoff);
        EXPECT_TRUE (std::all_of (told.begin(), told.end(), [&] (const auto& event) { return event.id == cutoff; })) << row.what;
        if (! row.endsAtTheDefault)
            continue;
        ASSERT_FALSE (told.empty()) << row.what;
        const auto lastValue = std::find_if (told.rbegin(), told.rend(), [] (const auto& event) { return event.type == CLAP_EVENT_PARAM_VALUE; });
        ASSERT_NE (lastValue, told.rend()) << row.what;
        EXPECT_NEAR (lastValue->value, 0.8, 1.0e-6) << row.what << ": back to the default";
        EXPECT_NEAR (instance.value (ParameterIDs::filterCutoff), 0.8, 1.0e-6) << row.what;
    }
    instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI)->destroy (instance.plugin);
}

namespace
{
    struct ClapEditorZoomFixture : ClapFixture
    {
        // The zoom is a stored setting that later editors would open at. Removing it here and not
        // at the end of the test means it also happens when an assertion ends the test early.
        void TearDown() override { UserSettings().remove ("editorZoom"); }
    };
}

// The editor opens at the zoom the player chose last, times the host's scale;
// a size the host offers settles on the step that fits it; a zoom the player
// chooses in the editor asks the host for the new size, and is kept.
TEST_F (ClapEditorZoomFixture, TheEditorOpensAtThePlayersZoomAndAsksTheHostForTheSizeOfANewOne)
{
    ASSERT_TRUE (UserSettings().set ("editorZoom", "150"));
    HostWindowOnScreen onScreen;
    ASSERT_TRUE (onScreen.start (1600, 1100)) << onScreen.screen.failure;

    TestHost timerHost (true);
    ClapInstance instance (timerHost);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    const auto size = [&]
    {
        uint32_t width = 0, height = 0;
        EXPECT_TRUE (gui->get_size (instance.plugin, &width, &height));
        return juce::Rectangle<int> ((int) width, (int) height);
    };
    EXPECT_EQ (size(), juce::Rectangle<int> (1125, 750)) << "the 150 % chosen before";

    ASSERT_TRUE (gui->set_scale (instance.plugin, 2.0));
    EXPECT_EQ (size(), juce::Rectangle<int> (2250, 1500)) << "times the host's scale";
    ASSERT_TRUE (gui->set_scale (instance.plugin, 1.0));

    uint32_t width = 1000, height = 700;
    ASSERT_TRUE (gui->adjust_size (instance.plugin, &width, &height));
    EXPECT_EQ (juce::Rectangle<int> ((int) width, (int) height), juce::Rectangle<int> (938, 625)) << "the 125 % step fits best";
    EXPECT_TRUE (gui->set_size (instance.plugin, width, height));
    EXPECT_EQ (size(), juce::Rectangle<int> (938, 625));
    EXPECT_FALSE (gui->set_size (instance.plugin, 1000, 700)) << "no step is that size";
    EXPECT_EQ (size(), juce::Rectangle<int> (938, 625));
    EXPECT_TRUE (timerHost.resizesAsked.empty()) << "a size the host set is not asked for";
    EXPECT_EQ (storedEditorZoom(), "150") << "the host's sizes are not the player's choice";

    const auto window = onScreen.clapWindow();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (gui->show (instance.plugin));
    onScreen.timerId = timerHost.timerPeriods.begin()->first;
    const auto xdotool = [&] (const juce::StringArray& arguments) { onScreen.xdotool (instance, arguments); };
    onScreen.settle (instance);

    // Over the maker's name on the panel, clear of every control.
    const auto bareSpot = (juce::Point<float> (180.0f, 135.0f) * 1.25f).roundToInt();
    xdotool ({ "mousemove", juce::String (bareSpot.x), juce::String (bareSpot.y), "click", "1" });
    xdotool ({ "key", "ctrl+minus" });
    EXPECT_EQ (timerHost.resizesAsked, (std::vector<juce::Rectangle<int>> { { 750, 500 } })) << "Ctrl - in the editor: 100 %";
    EXPECT_EQ (size(), juce::Rectangle<int> (750, 500));
    EXPECT_EQ (storedEditorZoom(), "100");

    gui->destroy (instance.plugin);
}

// A host sizes its window to what adjust_size answers: the largest zoom step
// inside the size it offers, at its scale, or the smallest step when none fits;
// set_size shows that step, and is true only when it is the size offered.
TEST_F (ClapEditorZoomFixture, AdjustSizeOffersTheLargestStepInsideTheSizeOffered)
{
    HostWindowOnScreen onScreen;
    ASSERT_TRUE (onScreen.start (800, 600)) << onScreen.screen.failure;
    TestHost timerHost (true);
    ClapInstance instance (timerHost);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));

    struct Row
    {
        double scale;
        juce::Rectangle<int> offered, adjusted;
    };
    const Row rows[] {
        { 1.0, { 751, 499 }, { 563, 375 } },   // a pixel short of 100 %: 75 %
        { 1.0, { 750, 500 }, { 750, 500 } },
        { 1.0, { 1124, 800 }, { 938, 625 } },  // a pixel narrow of 150 %: 125 %
        { 1.0, { 5000, 5000 }, { 1500, 1000 } },
        { 1.0, { 100, 100 }, { 563, 375 } },   // nothing fits: the smallest step
        { 1.0, { 0, 0 }, { 563, 375 } },
        { 2.0, { 1500, 999 }, { 1125, 750 } }, // 75 % at the host's scale 2
        { 2.0, { 1500, 1000 }, { 1500, 1000 } },
    };
    const auto text = [] (juce::Rectangle<int> size) { return std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight()); };
    for (const auto& row : rows)
    {
        ASSERT_TRUE (gui->set_scale (instance.plugin, row.scale));
        auto width = (uint32_t) row.offered.getWidth(), height = (uint32_t) row.offered.getHeight();
        ASSERT_TRUE (gui->adjust_size (instance.plugin, &width, &height));
        EXPECT_EQ (juce::Rectangle<int> ((int) width, (int) height), row.adjusted) << text (row.offered) << " at " << row.scale;

        EXPECT_EQ (gui->set_size (instance.plugin, (uint32_t) row.offered.getWidth(), (uint32_t) row.offered.getHeight()),
                   row.offered == row.adjusted) << text (row.offered);
        uint32_t shownWidth = 0, shownHeight = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &shownWidth, &shownHeight));
        EXPECT_EQ (juce::Rectangle<int> ((int) shownWidth, (int) shownHeight), row.adjusted) << "set_size " << text (row.offered);
    }
    gui->destroy (instance.plugin);
}

// A learn armed from a knob's menu ends with the editor: the next controller
// to arrive (an expression pedal, CC 11) takes nothing, and nothing is kept
// as the player's map. An instance the host destroys with its editor open and
// a learn armed calls the learn off while it still has its controllers.
TEST_F (ClapControllerFixture, ALearnArmedInTheEditorEndsWhenTheEditorCloses)
{
    HostWindowOnScreen onScreen;
    ASSERT_TRUE (onScreen.start (1500, 1000)) << onScreen.screen.failure;
    const auto playersSettings = settings.file().loadFileAsString();
    TestHost timerHost (true);
    {
        ClapInstance instance (timerHost);
        ASSERT_TRUE (instance.isValid());
        const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        instance.play();
        ASSERT_TRUE (onScreen.openEditor (instance, timerHost));
        onScreen.settle (instance);
        onScreen.learnForTheCutoff (instance);
        gui->destroy (instance.plugin);

        instance.render (blockSize, { controller (10, 11, 20), controller (20, 11, 127), controller (30, 11, 0) });
        EXPECT_NEAR (instance.value (ParameterIDs::filterCutoff), 0.8, 1.0e-6);
        EXPECT_TRUE (instance.told.told.empty());
        EXPECT_EQ (timerHost.callbackRequests, 0) << "no learn to keep";
        instance.plugin->on_main_thread (instance.plugin);
        EXPECT_EQ (timerHost.dirtyMarks, 0);
        EXPECT_EQ (controllersInChunk (instance.save()), ControllerMap::defaults().toText());

        ASSERT_TRUE (onScreen.openEditor (instance, timerHost));
        onScreen.settle (instance);
        onScreen.learnForTheCutoff (instance);
    }
    EXPECT_EQ (settings.file().loadFileAsString(), playersSettings) << "the player's map is as it was";
}

//==============================================================================
// In time with the host's song, told in each block's transport and in
// transport events at their frames.
namespace
{
    std::vector<TimedEvent> sweptNoteInTime()
    {
        std::vector<TimedEvent> events;
        for (const auto& [id, value] : sweptInTime)
            events.push_back (parameter (0, id.toRawUTF8(), value));
        events.push_back (note (CLAP_EVENT_NOTE_ON, 0, sweptNote));
        return events;
    }

    class ClapInTime : public ClapFixture, public ::testing::WithParamInterface<SongCase> {};
}

TEST_P (ClapInTime, TheSweepRepeatsOnceAQuarterOfTheSong)
{
    const auto& row = GetParam();
    auto instance = playing();
    instance->song = HostSong { row.beatsPerMinute, 0.0, row.playing };
    const auto out = instance->render (5.0, sweptNoteInTime());
    EXPECT_NEAR (sweepPeriod (out, 0.5, row.expectedSeconds), row.expectedSeconds, 0.01 * row.expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P (Clap, ClapInTime,
                          ::testing::ValuesIn (songCases), SongCaseName());

TEST_F (ClapFixture, ATransportEventInsideABlockChangesTheSweepFromItsFrame)
{
    auto instance = playing();
    instance->song = HostSong { 120.0 };
    const auto fast = instance->render (3.0, sweptNoteInTime());

    constexpr int changeFrame = 100;
    HostSong slower = *instance->song;
    slower.advance (changeFrame);
    slower.beatsPerMinute = 80.0;
    instance->render (blockSize, { transportAt (changeFrame, slower) });
    slower.advance (blockSize - changeFrame);
    instance->song = slower;
    const auto slow = instance->render (5.0);

    EXPECT_NEAR (sweepPeriod (fast, 0.5, 0.5), 0.5, 0.005);
    EXPECT_NEAR (sweepPeriod (slow, 0.2, 0.75), 0.75, 0.0075);
}

// Chaos in time: every leap of its pitch jumps starts where a sixteenth of the
// host's song begins, within the pulse's cycle that holds it.
TEST_F (ClapFixture, ChaosInTimeLeapsOnTheSongsSixteenths)
{
    auto instance = playing();
    const HostSong start { 132.0, 0.37 };
    instance->song = start;
    std::vector<TimedEvent> events;
    for (const auto& [id, value] : chaosInTime)
        events.push_back (parameter (0, id.toRawUTF8(), value));
    events.push_back (note (CLAP_EVENT_NOTE_ON, 0, chaosNote));
    const auto out = instance->render (40.0, events);

    const auto leaps = pitchLeaps (out);
    EXPECT_GE (leaps.size(), 3u);
    for (const auto& leap : leaps)
        EXPECT_TRUE (holdsASixteenth (leap, start)) << "a leap between samples " << leap.first << " and " << leap.second;
}

// The new controls in the CLAP's editor, under a real pointer: the legato
// lever on the panel, and the MPE tick box in the settings that SET opens,
// each heard by the host as a gesture around its value.
TEST_F (ClapControllerFixture, TheEditorsLeversAndSettingsReachTheHostAsGestures)
{
    HostWindowOnScreen onScreen;
    ASSERT_TRUE (onScreen.start (1500, 1000)) << onScreen.screen.failure;
    TestHost timerHost (true);
    ClapInstance instance (timerHost);
    ASSERT_TRUE (instance.isValid());
    instance.play();
    ASSERT_TRUE (onScreen.openEditor (instance, timerHost));
    onScreen.settle (instance);

    const auto click = [&] (juce::Point<int> at)
    {
        onScreen.xdotool (instance, { "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
        instance.render (blockSize);
    };
    const auto centreOf = [] (size_t parameter)
    {
        const auto& area = parameterSpecs[parameter].control.area;
        return juce::Point<int> (area.x + area.width / 2, area.y + area.height / 2);
    };
    const juce::Point<int> settingsButton { 645, 204 };

    struct Row { const char* what; std::vector<juce::Point<int>> clicks; const char* id; };
    const Row rows[] {
        { "the legato lever", { centreOf (ParameterIndex::legato) }, ParameterIDs::legato },
        { "the MPE tick box in the settings", { settingsButton, centreOf (ParameterIndex::mpe) }, ParameterIDs::mpe },
    };
    for (const auto& row : rows)
    {
        instance.told.told.clear();
        for (const auto& at : row.clicks)
            click (at);
        onScreen.settle (instance);
        instance.render (blockSize);

        const auto& told = instance.told.told;
        EXPECT_EQ (gestureFaults (told), std::vector<std::string> {}) << row.what;
        const auto id = (clap_id) indexOf (row.id);
        ASSERT_FALSE (told.empty()) << row.what << " told the host nothing";
        EXPECT_TRUE (std::all_of (told.begin(), told.end(), [&] (const auto& event) { return event.id == id; })) << row.what;
        EXPECT_EQ (instance.value (row.id), 1.0) << row.what;
    }
    instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI)->destroy (instance.plugin);
}
