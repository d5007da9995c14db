// The CLAP plug-in: a translator between CLAP and the instrument core. Its
// note, MIDI and parameter events become the core's, each on its frame; the
// core's controller moves go back to the host as gestures on theirs; the
// state is the core's sound state, the VST3's chunk; and the panel is
// embedded in the host's window. One binary, like every CLAP; JUCE's GUI
// starts only when the host asks for the editor.

#include "ClapEditor.h"
#include "ClapInstrument.h"
#include "HeldNotes.h"
#include "ParameterHandOver.h"

#include "Controllers/UserControllerDefaults.h"
#include "Core/InstrumentCore.h"
#include "Core/SoundState.h"
#include "Parameters/ParameterText.h"
#include "Recordings/EmbeddedRecordings.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
    // "mono" and "stereo" are the audio channels in CLAP's features, and the
    // one output is stereo: that the voice is monophonic, the description says.
    const char* const features[] = { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                     CLAP_PLUGIN_FEATURE_STEREO, nullptr };

    // The fields are positional, in the order of clap_plugin_descriptor_t, and nearly all are
    // strings, so swapping two would compile and mislabel them. Every instance points to this one
    // object, and the factory compares the id a host asks for with the one here.
    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        CRUMBOTRON_CLAP_ID,
        "Crumbotron",
        CRUMBOTRON_VENDOR,
        CRUMBOTRON_URL,
        "",
        "",
        CRUMBOTRON_VERSION,
        "A monophonic lo-fi synthesizer: one voice, playing the last note played",
        const_cast<const char**> (features)
    };

#if defined (_WIN32)
    const char* const windowApi = CLAP_WINDOW_API_WIN32;
    void* nativeWindowOf (const clap_window_t& window) { return window.win32; }
#else
    const char* const windowApi = CLAP_WINDOW_API_X11;
    // An X11 window is named by an integer, so it is widened to a pointer's size and carried in
    // the pointer itself; the result is an id, not an address to read from.
    void* nativeWindowOf (const clap_window_t& window) { return reinterpret_cast<void*> ((uintptr_t) window.x11); }
#endif

    // How often the host's timer runs the editor's messages: its timers and
    // repaints, which ask for about 30 frames a second.
    constexpr uint32_t editorTimerMs = 30;

    // A note event's MIDI channel, or -1 for any; a note begun on any plays on the first.
    int channelNamed (int16_t channel) { return channel >= 0 ? channel & 0x0f : -1; }

    // The event a header begins, when it is as long as one.
    template <typename Event>
    const Event* eventAt (const clap_event_header_t& header)
    {
        // The cast relies on each CLAP event beginning with its header. A shorter event gives null
        // and its caller skips it; a longer one is still read by the front part known here.
        return header.size >= sizeof (Event) ? reinterpret_cast<const Event*> (&header) : nullptr;
    }

    // Cuts a text to the buffer. strncpy writes no terminator when the text fills its limit, so
    // the last byte is set by hand: "Output" into 4 bytes copies 3 characters and ends as "Out".
    void copyText (char* destination, uint32_t size, const char* text)
    {
        // With a size of 0, size - 1 would wrap to 4294967295 and the copy would run past the
        // buffer.
        if (size == 0)
            return;
        std::strncpy (destination, text, size - 1);
        destination[size - 1] = 0;
    }

    // One instance as the host holds it. Host calls arrive through the C struct and are turned
    // into core events or editor calls; what the core has to report comes back through
    // CoreListener. The fields are grouped by the thread that owns them, and the parameter
    // hand-over carries values and gestures between the two.
    class ClapPlugin : private CoreListener
    {
    public:
        // The core starts from the controller map kept in the user's settings, the one
        // controllersChanged writes. The two callbacks reach the host through extension pointers
        // that are null until init, so a request made before then goes nowhere.
        explicit ClapPlugin (const clap_host_t* hostToUse)
            : host (hostToUse),
              core (UserControllerDefaults::read (UserSettings())),
              instrument (core, sound, parameters, [this] { askHostToFlush(); }, [this] { markSessionChanged(); })
        {
            // Lambdas without captures convert to the plain function pointers the C struct needs,
            // so each finds its object through plugin_data.
            plugin.desc = &descriptor;
            plugin.plugin_data = this;
            plugin.init = [] (const clap_plugin_t* p) { return self (p)->init(); };
            // Matches the factory's new: the host ends the instance by this call, and the struct
            // it called through goes with it, being a member of the object.
            plugin.destroy = [] (const clap_plugin_t* p) { delete self (p); };
            // The host's smallest block size is dropped; the core is prepared for the largest
            // alone.
            plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return self (p)->activate (rate, maxFrames); };
            plugin.deactivate = [] (const clap_plugin_t* p) { self (p)->deactivate(); };
            plugin.start_processing = [] (const clap_plugin_t* p) { return self (p)->startProcessing(); };
            plugin.stop_processing = [] (const clap_plugin_t* p) { self (p)->stopProcessing(); };
            plugin.reset = [] (const clap_plugin_t* p) { self (p)->reset(); };
            plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p)->process (*process); };
            plugin.get_extension = [] (const clap_plugin_t*, const char* id) { return extension (id); };
            // Answers the callback that controllersLearnt requests from the audio thread.
            plugin.on_main_thread = [] (const clap_plugin_t* p) { self (p)->instrument.keepLearntControllers(); };

            loadEmbeddedRecordings (core.engine);
        }

        // A host that destroys an instance with its editor open still gets its
        // timer back, and the editor closes while the core it plays is there.
        ~ClapPlugin() override
        {
            if (editor != nullptr)
                destroyEditor();
        }

        // plugin_data and the callbacks hold this object's address, so a copy's struct would lead
        // the host back to the original.
        ClapPlugin (const ClapPlugin&) = delete;
        ClapPlugin& operator= (const ClapPlugin&) = delete;

        // The host is given the address of this member, so the object has to stay where it was
        // made until destroy.
        clap_plugin_t plugin {};

        static ClapPlugin* self (const clap_plugin_t* p) { return static_cast<ClapPlugin*> (p->plugin_data); }

        //==============================================================================
        // The life of an instance.
        bool init()
        {
            // CLAP lets a plug-in query its host from init on, not in the factory's create call,
            // so this cannot move to the constructor. A pointer stays null when the host lacks the
            // extension, and each use tests for that.
            threadCheck = hostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
            hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
            hostTimers = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
            hostState = hostExtension<clap_host_state_t> (CLAP_EXT_STATE);
            hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
            return true;
        }

        // Hosts make instances to scan and build sessions, and activate only
        // what is about to play: the recordings are made ready for the rate here.
        bool activate (double rate, uint32_t maxFrames)
        {
            expectMainThread();
            // Written as a negation to refuse NaN too: NaN > 0 is false, while a test for rate <=
            // 0 would let it pass.
            if (! (rate > 0.0))
                return false;
            // The size is capped at 1048576 frames before the cast, as a host that names
            // 4294967295 would otherwise give a negative int.
            core.prepare (rate, (int) std::min<uint32_t> (maxFrames, 1u << 20));
            // The core takes what the hand-over shows, so values changed while the instance was
            // inactive are in place before the first block.
            playShownValues();
            active = true;
            return true;
        }

        void deactivate()
        {
            // CLAP has the host stop processing before it deactivates, so the main thread may
            // touch the core and the held notes here.
            expectMainThread();
            letGoOfEverything();
            active = false;
        }

        bool startProcessing()
        {
            expectAudioThread();
            // Processing is refused until activate has prepared the core.
            return active;
        }

        // A note held when the host stops does not sound on when it starts again.
        void stopProcessing()
        {
            expectAudioThread();
            letGoOfEverything();
        }

        void reset()
        {
            expectAudioThread();
            letGoOfEverything();
        }

        //==============================================================================
        // Playing. A block without outputs is played all the same, so a note
        // let go in it does not hang.
        clap_process_status process (const clap_process_t& block)
        {
            expectAudioThread();
            // The output is left unwritten here; the error status tells the host to discard it.
            if (! active)
                return CLAP_PROCESS_ERROR;

            // This comes before beginBlock, as the values are set between blocks. The events it
            // pushes carry time 0, so they also stand ahead of those the block adds, which keeps
            // the host's list in time order.
            takeMainThreadChanges (block.out_events);
            const auto [left, right] = outputsOf (block);
            // controllerMoved takes a non-null pointer to mean that a block is rendering and its
            // list can be written to. It is therefore set before the core gets its listener and
            // cleared once the block has ended.
            hostEvents = block.out_events;
            core.beginBlock (left, right, (int) std::min<uint32_t> (block.frames_count, std::numeric_limits<int>::max()), this);
            // The block's own transport is played on frame 0, ahead of the events, so a transport
            // event later in the block replaces it from its frame on. A host without a transport
            // passes null, and the core is told nothing.
            if (block.transport != nullptr)
                core.play (CoreEvent::transport (0, songOf (*block.transport)));
            if (block.in_events != nullptr)
                playEvents (*block.in_events, true);
            core.endBlock();
            hostEvents = nullptr;
            // The host is asked to go on calling after each block that was played, even with no
            // note held; the plug-in does not ask to sleep.
            return CLAP_PROCESS_CONTINUE;
        }

        // Parameter changes while the host is not processing: applied at once,
        // and the player's changes told to the host.
        void flush (const clap_input_events_t* in, const clap_output_events_t* out)
        {
            // CLAP calls flush on the audio thread while the plug-in is active and on the main
            // thread otherwise, but not alongside process. That is why no thread is asserted here
            // and the core can be set directly. The player's changes go first, so a host value for
            // the same parameter in the same call is applied last.
            takeMainThreadChanges (out);
            if (in != nullptr)
                playEvents (*in, false);
        }

    private:
        // A null left means the block has nowhere to write; a null right alone means the port has
        // one channel.
        struct Outputs
        {
            float* left = nullptr;
            float* right = nullptr;
        };

        static Outputs outputsOf (const clap_process_t& block)
        {
            if (block.audio_outputs_count < 1 || block.audio_outputs == nullptr)
                return {};
            auto& port = block.audio_outputs[0];
            // Only 32-bit buffers are looked for, as the port's flags offer no 64-bit ones.
            if (port.data32 == nullptr || port.channel_count < 1)
                return {};
            // A set bit tells the host that a channel holds one value for the whole block, so it
            // may read just the first sample. The bits are cleared because the samples vary, and
            // port is a reference so that the write reaches the host's own struct.
            port.constant_mask = 0;
            return { port.data32[0], port.channel_count >= 2 ? port.data32[1] : nullptr };
        }

        void letGoOfEverything()
        {
            // The two are cleared together: notes left in the list after the core has let go would
            // still be matched by a later note-off, choke or expression.
            core.reset();
            heldNotes.forgetAll();
        }

        // The events come in time order, each played on its own frame; a
        // flush brings parameter values alone, while no block renders.
        void playEvents (const clap_input_events_t& in, bool inBlock)
        {
            const auto count = in.size (&in);
            for (uint32_t i = 0; i < count; ++i)
            {
                const auto* header = in.get (&in, i);
                // Type numbers have meaning only within their space, so an event from another
                // space could pass for a note if it reached the switch. Outside a block, all but
                // parameter values are dropped here.
                if (header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID
                    && (inBlock || header->type == CLAP_EVENT_PARAM_VALUE))
                    play (*header, (int) std::min<uint32_t> (header->time, std::numeric_limits<int>::max()), inBlock);
            }
        }

        void play (const clap_event_header_t& header, int frame, bool inBlock)
        {
            // Each case acts only if the event is as long as its type, and types not listed are
            // ignored. Every case but the first plays at a frame and assumes a rendering block,
            // which playEvents ensures.
            switch (header.type)
            {
                case CLAP_EVENT_PARAM_VALUE:
                    if (const auto* change = eventAt<clap_event_param_value_t> (header))
                        takeHostValue (*change, frame, inBlock);
                    break;
                case CLAP_EVENT_MIDI:
                    // Raw MIDI goes straight to the core and is not entered in heldNotes, so the
                    // CLAP events that look notes up there find only notes begun as CLAP events.
                    if (const auto* message = eventAt<clap_event_midi_t> (header))
                        core.play (CoreEvent::midi (frame, message->data, 3));
                    break;
                case CLAP_EVENT_NOTE_ON:
                    if (const auto* note = eventAt<clap_event_note_t> (header))
                        beginNote (*note, frame);
                    break;
                case CLAP_EVENT_NOTE_OFF:
                    if (const auto* note = eventAt<clap_event_note_t> (header))
                        endNotes (*note, frame);
                    break;
                case CLAP_EVENT_NOTE_CHOKE:
                    if (const auto* note = eventAt<clap_event_note_t> (header))
                        chokeNotes (*note, frame);
                    break;
                case CLAP_EVENT_TRANSPORT:
                    if (const auto* transport = eventAt<clap_event_transport_t> (header))
                        core.play (CoreEvent::transport (frame, songOf (*transport)));
                    break;
                case CLAP_EVENT_NOTE_EXPRESSION:
                    if (const auto* expression = eventAt<clap_event_note_expression_t> (header))
                        expressNotes (*expression, frame);
                    break;
                default:
                    break;
            }
        }

        // A tempo the host does not name keeps the last one; a position it
        // does not name, or a transport that stands, leaves the song running on.
        static SongTransport songOf (const clap_event_transport_t& transport)
        {
            // CLAP sends beat times as fixed-point integers, with CLAP_BEATTIME_FACTOR (2 to the
            // power 31) to a beat: a time of 3221225472 is 1.5 beats.
            const auto beats = [] (clap_beattime time) { return (double) time / (double) CLAP_BEATTIME_FACTOR; };
            SongTransport song;
            // Without its flag the tempo field has no meaning, so 0 is passed in its place as the
            // sign for none.
            song.beatsPerMinute = (transport.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 ? transport.tempo : 0.0;
            song.playing = (transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0
                        && (transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
            // The positions are copied whether or not the host has a beats timeline; playing is
            // false when it has none, so it must be looked at before they are used.
            song.quarters = beats (transport.song_pos_beats);
            song.barStartQuarters = beats (transport.bar_start);
            return song;
        }

        void takeHostValue (const clap_event_param_value_t& change, int frame, bool inBlock)
        {
            // The host names a parameter by its CLAP id, which is turned into a table row here; an
            // id that no row has is ignored.
            const auto parameter = parameterWithClapId (change.param_id);
            if (! parameter)
                return;
            // In a block the change travels as an event and keeps its frame. Between blocks there
            // is no frame to wait for, so the value is set at once.
            if (inBlock)
                core.play (CoreEvent::parameterValue (frame, *parameter, change.value));
            else
                core.setValueBetweenBlocks (*parameter, change.value);
            // The shown value is read back from the core, not taken from the event, so the editor
            // follows what the core holds if the two differ. Nothing is sent to the host, which
            // made the change itself.
            parameters.showHostValue (*parameter, core.values()[*parameter]);
        }

        void beginNote (const clap_event_note_t& note, int frame)
        {
            // A key of -1 is CLAP's wildcard, which can end notes but cannot begin one.
            if (note.key < 0 || note.key > 127)
                return;
            const auto channel = std::max (0, channelNamed (note.channel));
            // CLAP's velocity of 0 to 1 becomes 1 to 127: 0.5 gives 63.5, which rounds to 64. The
            // floor is 1 because a MIDI note-on with velocity 0 means a note-off.
            const auto velocity = (uint8_t) std::clamp ((int) std::lround (note.velocity * 127.0), 1, 127);
            // MIDI has no note ids, so the id is kept here with its channel and key; later events
            // that name the note by id are turned back into a key through this list.
            heldNotes.begin (channel, note.key, note.note_id);
            // The low four bits of the status byte carry the channel: channel 2, counted from 0,
            // gives 0x92.
            core.play (CoreEvent::midi (frame, (uint8_t) (0x90 | channel), (uint8_t) note.key, velocity));
        }

        void endNotes (const clap_event_note_t& note, int frame)
        {
            // Id, channel and key may each be a wildcard, so one event can end several notes or
            // none. Each match comes back with its real channel and key, which gives the core an
            // exact note-off. The event's release velocity is not passed on.
            heldNotes.endEach (note.note_id, channelNamed (note.channel), note.key, [&] (int channel, int key)
            {
                core.play (CoreEvent::midi (frame, (uint8_t) (0x80 | channel), (uint8_t) key, 0));
            });
        }

        void chokeNotes (const clap_event_note_t& note, int frame)
        {
            heldNotes.endEach (note.note_id, channelNamed (note.channel), note.key, [&] (int, int key)
            {
                // MIDI has no message that chokes a single note, so this goes as an event of the
                // core's own, which names the key without the channel.
                core.play (CoreEvent::noteChoke (frame, key));
            });
        }

        // Tuning and pressure reach the held notes they name; the voice hears
        // those of the note it plays. The rest have nothing to move.
        void expressNotes (const clap_event_note_expression_t& expression, int frame)
        {
            // Just two kinds pass this test, which lets the choice below treat whatever is not
            // tuning as pressure. A third kind needs a change in both places.
            if (expression.expression_id != CLAP_NOTE_EXPRESSION_TUNING && expression.expression_id != CLAP_NOTE_EXPRESSION_PRESSURE)
                return;
            heldNotes.forEach (expression.note_id, channelNamed (expression.channel), expression.key, [&] (int, int key)
            {
                // The values go on unscaled: CLAP gives tuning in semitones, so 0.5 is a quarter
                // tone up, and pressure from 0 to 1.
                core.play (expression.expression_id == CLAP_NOTE_EXPRESSION_TUNING ? CoreEvent::noteTuning (frame, key, expression.value)
                                                                                 : CoreEvent::notePressure (frame, key, expression.value));
            });
        }

        // A controller's move sounds from its own frame, and the host hears of
        // it there, bracketed as a gesture of its own, so it records the move
        // as it records a knob's; inside the player's gesture when the
        // player holds the knob, as a host takes no second begin.
        void controllerMoved (size_t parameter, float value, int frame) override
        {
            // The editor is shown the move in any case, while the host can be told only through
            // the event list of a rendering block.
            parameters.showHostValue (parameter, value);
            if (hostEvents == nullptr)
                return;
            const auto time = (uint32_t) frame;
            // Decided once, before anything is pushed, so the begin and the end always come as a
            // pair. All the events carry the same time, so their order in the list is what puts
            // the value inside the gesture.
            const bool ownGesture = ! parameters.hostHoldsGesture (parameter);
            if (ownGesture)
                tellHostOfGesture (*hostEvents, parameter, CLAP_EVENT_PARAM_GESTURE_BEGIN, time);
            tellHostOfValue (*hostEvents, parameter, value, time);
            if (ownGesture)
                tellHostOfGesture (*hostEvents, parameter, CLAP_EVENT_PARAM_GESTURE_END, time);
        }

        // The new map is kept from the main thread (on_main_thread).
        void controllersLearnt() override
        {
            // The learn is found while the audio thread renders, and writing settings there could
            // stall the sound. request_callback may be called from any thread, and the host
            // answers it later on the main thread.
            if (host->request_callback != nullptr)
                host->request_callback (host);
        }

        // What the editor or a restored state changed, taken while no block
        // renders: the values the core plays, and the player's gestures and
        // moves for the host to record. With no host to hear them, the values
        // are played and the rest waits for one.
        void takeMainThreadChanges (const clap_output_events_t* out)
        {
            if (out == nullptr)
            {
                // take is not called on this path: it would collect the player's gestures with no
                // list to put them in. They stay in the hand-over for the next call that brings
                // one.
                playShownValues();
                return;
            }
            // Each field of the result is a mask with one bit per parameter, so a block in which
            // nothing changed costs one take and one test.
            const auto changes = parameters.take();
            if (! changes.any())
                return;
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                const auto bit = ParameterHandOver::bit (i);
                // Quiet changes, such as a restored state's, reach the core here but are not told
                // to the host: the value event further down asks for moved alone.
                if (((changes.moved | changes.quiet) & bit) != 0)
                    core.setValueBetweenBlocks (i, parameters.value (i));
                // The order of these four steps lets one pass tell a whole sequence. If the player
                // lets go of a knob, takes it again and moves it between two blocks, endedFirst,
                // begun and moved are set, and the host gets end, begin, value. Opening the new
                // gesture before closing the old one would give it two begins in a row.
                if ((changes.endedFirst & bit) != 0)
                    tellHostOfGesture (*out, i, CLAP_EVENT_PARAM_GESTURE_END);
                if ((changes.begun & bit) != 0)
                    tellHostOfGesture (*out, i, CLAP_EVENT_PARAM_GESTURE_BEGIN);
                // Read back after the core was set above, so the host records the value that
                // plays.
                if ((changes.moved & bit) != 0)
                    tellHostOfValue (*out, i, core.values()[i]);
                if ((changes.ended & bit) != 0)
                    tellHostOfGesture (*out, i, CLAP_EVENT_PARAM_GESTURE_END);
            }
        }

        void playShownValues()
        {
            // Each row is set, changed or not, and no change is marked as taken, so this can be
            // repeated without losing anything meant for the host.
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
                core.setValueBetweenBlocks (i, parameters.value (i));
        }

        static clap_event_header_t headerFor (uint16_t type, uint32_t size, uint32_t time)
        {
            // Positional, in the order of clap_event_header_t: size, time, space, type, flags. The
            // size must be that of the whole event, not of the header, as it tells the host how
            // much to copy.
            return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        }

        static void tellHostOfGesture (const clap_output_events_t& out, size_t parameter, uint16_t type, uint32_t time = 0)
        {
            clap_event_param_gesture_t gesture { headerFor (type, sizeof (clap_event_param_gesture_t), time), parameterSpecs[parameter].clapId };
            // The event is a local variable, which is enough because try_push copies it before
            // returning.
            out.try_push (&out, &gesture.header);
        }

        static void tellHostOfValue (const clap_output_events_t& out, size_t parameter, double value, uint32_t time = 0)
        {
            clap_event_param_value_t change {};
            change.header = headerFor (CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value_t), time);
            change.param_id = parameterSpecs[parameter].clapId;
            // With -1 here and in the three fields below, the value applies to the parameter as a
            // whole and not to one note, port, channel or key.
            change.note_id = -1;
            change.port_index = change.channel = change.key = -1;
            change.value = value;
            out.try_push (&out, &change.header);
        }

        void askHostToFlush()
        {
            // CLAP forbids this request on the audio thread; it is made from the editor's changes
            // and from loadState. A host that is processing may answer with its next process call
            // in place of a flush.
            if (hostParams != nullptr && hostParams->request_flush != nullptr)
                hostParams->request_flush (host);
        }

        void markSessionChanged()
        {
            // A main-thread call in CLAP, which is why a learnt map comes here by way of
            // on_main_thread and not straight from controllersLearnt.
            if (hostState != nullptr && hostState->mark_dirty != nullptr)
                hostState->mark_dirty (host);
        }

    public:
        //==============================================================================
        // Parameters: the table's rows in host order, each under its own CLAP id.
        static bool parameterInfo (uint32_t index, clap_param_info_t& info)
        {
            if (index >= parameterSpecs.size())
                return false;
            // The index is only a row's place in the table, while the host saves automation under
            // the id. Rows can be reordered, but a changed id would cut existing sessions off from
            // their parameter.
            const auto& spec = parameterSpecs[index];
            info = {};
            info.id = spec.clapId;
            info.flags = CLAP_PARAM_IS_AUTOMATABLE | (spec.isStepped() ? (uint32_t) CLAP_PARAM_IS_STEPPED : 0u);
            copyText (info.name, sizeof (info.name), spec.name);
            // The range is in the parameter's own units, not 0 to 1, and values cross to and from
            // the host on that same scale.
            info.min_value = spec.minimum;
            info.max_value = spec.maximum;
            info.default_value = spec.defaultValue;
            return true;
        }

        bool parameterValue (clap_id id, double& value) const
        {
            expectMainThread();
            const auto parameter = parameterWithClapId (id);
            if (! parameter)
                return false;
            // Read from the hand-over, not the core, as the core's values belong to the audio
            // thread while the plug-in is active.
            value = parameters.value (*parameter);
            return true;
        }

        static bool valueToText (clap_id id, double value, char* display, uint32_t size)
        {
            const auto parameter = parameterWithClapId (id);
            if (! parameter || display == nullptr)
                return false;
            // toRawUTF8 points into the string's own memory, so the text is copied within the same
            // expression, before a temporary string could be destroyed.
            copyText (display, size, ParameterText::of (parameterSpecs[*parameter], (float) value).toRawUTF8());
            return true;
        }

        static bool textToValue (clap_id id, const char* display, double& value)
        {
            const auto parameter = parameterWithClapId (id);
            if (! parameter || display == nullptr)
                return false;
            const auto& spec = parameterSpecs[*parameter];
            const auto typed = ParameterText::valueOf (spec, juce::String::fromUTF8 (display));
            // Text that cannot be read as a value leaves the host's variable untouched.
            if (! typed)
                return false;
            value = *typed;
            return true;
        }

        //==============================================================================
        // State.
        bool saveState (const clap_ostream_t& stream) const
        {
            expectMainThread();
            const auto controllers = core.controllers.map();
            // The values saved are those the hand-over shows, so a move the audio thread has not
            // yet taken is saved too.
            const auto chunk = sound.save (parameters.values(), &controllers);
            const auto* bytes = static_cast<const char*> (chunk.getData());
            size_t written = 0;
            while (written < chunk.getSize())
            {
                // A host may take fewer bytes than it is offered, so the next write starts where
                // this one stopped: of 5000 bytes, a host that takes 4096 is offered the other
                // 904. An answer of 0 counts as a failure, or the loop could run for ever.
                const auto count = stream.write (&stream, bytes + written, chunk.getSize() - written);
                if (count <= 0)
                    return false;
                written += (size_t) count;
            }
            return true;
        }

        bool loadState (const clap_istream_t& stream)
        {
            expectMainThread();
            // The stream is gathered whole before anything is applied, so a read that fails
            // halfway leaves the sound as it was.
            juce::MemoryBlock chunk;
            std::array<char, 4096> piece {};
            for (;;)
            {
                const auto count = stream.read (&stream, piece.data(), piece.size());
                if (count < 0)
                    return false;
                // Zero marks the end of the stream, while a short piece does not, so reading goes
                // on until a read brings nothing.
                if (count == 0)
                    break;
                chunk.append (piece.data(), (size_t) count);
                // Tested after each piece, so a stream without end is given up at most 4096 bytes
                // past the limit.
                if (chunk.getSize() > StateDocument::largestFileBytes)
                    return false;
            }

            const auto restored = sound.load (chunk.getData(), chunk.getSize());
            // A chunk that cannot be restored leaves the parameters and the controller map as they
            // are.
            if (! restored)
                return false;
            // The host asked for the load, so it knows the values may have
            // changed and reads them itself: a rescan is for changes the host
            // did not ask for. Told of one now, a host that sets its own saved
            // values after the state (Qtractor) would take the values it is
            // about to set for the player's changes.
            parameters.setAllQuietly (restored->values);
            // A state may come without a controller map, and the map in use then stays.
            if (restored->controllers)
                core.controllers.useMap (*restored->controllers);
            // The restored values wait in the hand-over; the flush gets them into the core even
            // when the host is not processing.
            askHostToFlush();
            return true;
        }

        //==============================================================================
        // The editor.
        static bool isWindowApiSupported (const char* api, bool floating)
        {
            // The text is compared, not the pointer, as the host may pass a string of its own.
            // Floating windows are refused because the panel is always placed in a parent.
            return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0;
        }

        bool createEditor (const char* api, bool floating)
        {
            expectMainThread();
            // A second editor is refused while one is open: its timer would overwrite timerId, and
            // the first timer could no longer be given back.
            if (! isWindowApiSupported (api, floating) || editor != nullptr)
                return false;
#if ! defined (_WIN32)
            // Without the host's timer, nothing would run JUCE's messages: the panel would never paint.
            if (hostTimers == nullptr || ! hostTimers->register_timer (host, editorTimerMs, &timerId))
                return false;
#else
            // Here the timer is optional, so a refusal does not stop the editor. The id is cleared
            // so that destroyEditor does not return a timer that was not registered.
            if (hostTimers != nullptr && ! hostTimers->register_timer (host, editorTimerMs, &timerId))
                timerId = CLAP_INVALID_ID;
#endif
            editor = std::make_unique<ClapEditor> (instrument, [this] (uint32_t width, uint32_t height) { askHostToResize (width, height); });
            // The host may name its scale before the editor exists; the one kept by
            // setEditorScale, or 1, is applied now.
            editor->setScale (editorScale);
            return true;
        }

        void destroyEditor()
        {
            expectMainThread();
            // The timer goes before the editor, so no tick is due for a panel that is being taken
            // down.
            if (timerId != CLAP_INVALID_ID && hostTimers != nullptr)
                hostTimers->unregister_timer (host, timerId);
            // Cleared so that a second call does not return the same timer twice; with no editor
            // and no timer, the whole method does nothing.
            timerId = CLAP_INVALID_ID;
            editor.reset();
        }

        bool setEditorScale (double scale)
        {
            // Tested before the scale is stored, as a stored value also serves editors created
            // later.
            if (! std::isfinite (scale) || scale <= 0.0)
                return false;
            editorScale = scale;
            // Without an editor the scale counts as accepted, since it is kept for the next one.
            return editor == nullptr || editor->setScale (scale);
        }

        bool editorSize (uint32_t& width, uint32_t& height) const
        {
            if (editor == nullptr)
                return false;
            width = editor->width();
            height = editor->height();
            return true;
        }

        // The sizes the editor takes are the zoom's steps, which keep the panel's 3:2.
        static bool resizeHints (clap_gui_resize_hints_t& hints)
        {
            // The hints let a host hold a drag to the right shape; the exact size still comes from
            // adjustEditorSize, as not every 3:2 size is a zoom step.
            hints.can_resize_horizontally = true;
            hints.can_resize_vertically = true;
            hints.preserve_aspect_ratio = true;
            hints.aspect_ratio_width = 3;
            hints.aspect_ratio_height = 2;
            return true;
        }

        bool adjustEditorSize (uint32_t& width, uint32_t& height) const
        {
            if (editor == nullptr)
                return false;
            editor->adjustSize (width, height);
            return true;
        }

        bool setEditorSize (uint32_t width, uint32_t height)
        {
            expectMainThread();
            // True only when the size is exactly a step's size. A host that first passes its size
            // through adjustEditorSize gets one that fits.
            return editor != nullptr && editor->setSize (width, height);
        }

        // A zoom the player chose in the editor: the host's window follows it.
        void askHostToResize (uint32_t width, uint32_t height)
        {
            // ClapEditor holds its callback back while the host sets a size or scale, so a resize
            // by the host does not come round as a new request.
            if (hostGui != nullptr && hostGui->request_resize != nullptr)
                hostGui->request_resize (host, width, height);
        }

        bool embedEditor (const clap_window_t* window)
        {
            expectMainThread();
            // The order of the tests matters: the window is read only once it is known not to be
            // null, and its handle only once the api matches, as the api says which member of the
            // union is filled.
            return editor != nullptr && window != nullptr && isWindowApiSupported (window->api, false)
                   && editor->embedInto (nativeWindowOf (*window));
        }

        bool showEditor (bool visible)
        {
            if (editor == nullptr)
                return false;
            editor->setVisible (visible);
            return true;
        }

        void onTimer (clap_id id)
        {
            // A tick that arrives after the editor has closed finds none, and a timer with another
            // id is not the editor's. Outside Linux, pumpMessages does nothing.
            if (editor != nullptr && id == timerId)
                ClapEditor::pumpMessages();
        }

    private:
        template <typename Extension>
        const Extension* hostExtension (const char* id) const
        {
            // The cast trusts the caller: nothing ties the type to the id, so the two must be
            // matched by hand at each use.
            return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
        }

        // Checked where the host can tell, in debug builds only.
        void expectMainThread() const
        {
            // The assert disappears when NDEBUG is defined, so nothing the program depends on may
            // be done inside it.
            assert (threadCheck == nullptr || threadCheck->is_main_thread (host));
        }

        void expectAudioThread() const
        {
            assert (threadCheck == nullptr || threadCheck->is_audio_thread (host));
        }

        // Defined below the extension tables, as it needs their addresses while they in turn call
        // this class's methods.
        static const void* extension (const char* id);

        // Not tested for null, as the factory refuses to make an instance without a host.
        const clap_host_t* host;
        const clap_host_thread_check_t* threadCheck = nullptr;
        const clap_host_params_t* hostParams = nullptr;
        const clap_host_timer_support_t* hostTimers = nullptr;
        const clap_host_state_t* hostState = nullptr;
        const clap_host_gui_t* hostGui = nullptr;

        // The instrument: its engine and values are the audio thread's (and,
        // while inactive, the main thread's), its controllers' learning and
        // editor queue shared between the threads, each without waiting.
        InstrumentCore core;
        // A plain bool is enough, since CLAP has the host activate and deactivate only while no
        // process call runs.
        bool active = false;

        // The audio thread's.
        HeldNotes heldNotes;
        const clap_output_events_t* hostEvents = nullptr;   // the block's, while it renders

        // Shared between the threads, each without waiting for the other.
        ParameterHandOver parameters;

        // The main thread's.
        SoundState sound;
        // Declared after the core, the hand-over and the sound state, which it holds by reference,
        // and before the editor that plays it. Members are destroyed in reverse order, so each
        // goes before what it depends on.
        ClapInstrument instrument;
        std::unique_ptr<ClapEditor> editor;
        // Kept apart from the editor so that one closed and opened again gets the same scale.
        double editorScale = 1.0;
        clap_id timerId = CLAP_INVALID_ID;
    };

    //==============================================================================
    const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 0 : 1; },
        [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            // The tests mirror the count above: one output, no inputs.
            if (isInput || index != 0 || info == nullptr)
                return false;
            *info = {};
            info->id = 0;
            copyText (info->name, sizeof (info->name), "Output");
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            info->channel_count = 2;
            info->port_type = CLAP_PORT_STEREO;
            // With no input port, there is none whose buffer the output could share.
            info->in_place_pair = CLAP_INVALID_ID;
            return true;
        }
    };

    const clap_plugin_note_ports_t notePorts {
        [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
        [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info)
        {
            if (! isInput || index != 0 || info == nullptr)
                return false;
            *info = {};
            info->id = 0;
            // Both kinds are taken, as play has a case for each. CLAP's own is preferred because
            // it carries the note ids and per-note expressions that raw MIDI lacks.
            info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
            info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
            copyText (info->name, sizeof (info->name), "Notes");
            return true;
        }
    };

    // The entries are positional, in the order of clap_plugin_params_t. Null structs and values
    // are turned away in these lambdas so the methods can take references; text pointers are
    // tested in the methods themselves.
    const clap_plugin_params_t params {
        [] (const clap_plugin_t*) -> uint32_t { return (uint32_t) parameterSpecs.size(); },
        [] (const clap_plugin_t*, uint32_t index, clap_param_info_t* info) { return info != nullptr && ClapPlugin::parameterInfo (index, *info); },
        [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && ClapPlugin::self (p)->parameterValue (id, *value); },
        [] (const clap_plugin_t*, clap_id id, double value, char* display, uint32_t size) { return ClapPlugin::valueToText (id, value, display, size); },
        [] (const clap_plugin_t*, clap_id id, const char* display, double* value) { return value != nullptr && ClapPlugin::textToValue (id, display, *value); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { ClapPlugin::self (p)->flush (in, out); }
    };

    const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && ClapPlugin::self (p)->saveState (*stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && ClapPlugin::self (p)->loadState (*stream); }
    };

    // No delay for the host to compensate, as events sound from their own frames.
    const clap_plugin_latency_t latency { [] (const clap_plugin_t*) -> uint32_t { return 0; } };

    // Positional, in the order of clap_plugin_gui_t. The two entries that do nothing,
    // set_transient and suggest_title, are for floating windows, which isWindowApiSupported
    // refuses.
    const clap_plugin_gui_t gui {
        [] (const clap_plugin_t*, const char* api, bool floating) { return ClapPlugin::isWindowApiSupported (api, floating); },
        [] (const clap_plugin_t*, const char** api, bool* floating)
        {
            if (api == nullptr || floating == nullptr)
                return false;
            *api = windowApi;
            *floating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool floating) { return ClapPlugin::self (p)->createEditor (api, floating); },
        [] (const clap_plugin_t* p) { ClapPlugin::self (p)->destroyEditor(); },
        [] (const clap_plugin_t* p, double scale) { return ClapPlugin::self (p)->setEditorScale (scale); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            return width != nullptr && height != nullptr && ClapPlugin::self (p)->editorSize (*width, *height);
        },
        [] (const clap_plugin_t*) { return true; },
        [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints) { return hints != nullptr && ClapPlugin::resizeHints (*hints); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            return width != nullptr && height != nullptr && ClapPlugin::self (p)->adjustEditorSize (*width, *height);
        },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height) { return ClapPlugin::self (p)->setEditorSize (width, height); },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return ClapPlugin::self (p)->embedEditor (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return ClapPlugin::self (p)->showEditor (true); },
        [] (const clap_plugin_t* p) { return ClapPlugin::self (p)->showEditor (false); }
    };

    const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* p, clap_id id) { ClapPlugin::self (p)->onTimer (id); }
    };

    const void* ClapPlugin::extension (const char* id)
    {
        if (id == nullptr)
            return nullptr;
        // The tables hold no state of an instance, so all instances share them; each function gets
        // its plug-in as an argument. A new extension needs its table added to this list, or hosts
        // will not find it.
        const std::pair<const char*, const void*> extensions[] = {
            { CLAP_EXT_AUDIO_PORTS, &audioPorts }, { CLAP_EXT_NOTE_PORTS, &notePorts }, { CLAP_EXT_PARAMS, &params },
            { CLAP_EXT_STATE, &state }, { CLAP_EXT_LATENCY, &latency }, { CLAP_EXT_GUI, &gui },
            { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        };
        for (const auto& [name, table] : extensions)
            if (std::strcmp (id, name) == 0)
                return table;
        // Null is CLAP's way of saying that an extension is not supported.
        return nullptr;
    }

    //==============================================================================
    const clap_plugin_factory_t factory {
        [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
        {
            // The version is tested before anything is made, as an incompatible host could not be
            // relied on to read the structs in the same way.
            if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
                || ! clap_version_is_compatible (host->clap_version))
                return nullptr;
            // The host gets the address of the struct inside the object and gives it back through
            // destroy, which deletes the whole. It calls init next, so no host extension has been
            // looked up yet.
            return &(new ClapPlugin (host))->plugin;
        }
    };
}

// The one symbol a host looks up by name in the binary, so it must be exported and keep its
// unmangled name. Nothing is set up for the library as a whole, so init only agrees and deinit is
// empty; the last entry gives the factory for its own id and null for others.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; }
};
