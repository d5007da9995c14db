// The CLAP plug-in: the engine behind CLAP's note port and stereo output, the
// nine parameters of the table moved by the host and by MIDI controllers, the
// same state chunk as the VST3's, and the panel embedded in the host's window. One binary, like every CLAP; JUCE's
// GUI starts only when the host asks for the editor.

#include "ClapEditor.h"
#include "ClapInstrument.h"
#include "ParameterHandOver.h"
#include "SavedSound.h"

#include "Controllers/ControllerResponder.h"
#include "Controllers/UserControllerDefaults.h"
#include "EditorEvents/EditorEventQueue.h"
#include "Engine/CrumbotronEngine.h"
#include "Engine/MidiBytes.h"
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
#include <memory>

namespace
{
    const char* const features[] = { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                     CLAP_PLUGIN_FEATURE_MONO, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        CRUMBOTRON_CLAP_ID,
        "Crumbotron",
        CRUMBOTRON_VENDOR,
        CRUMBOTRON_URL,
        "",
        "",
        CRUMBOTRON_VERSION,
        "A monophonic lo-fi synthesizer",
        const_cast<const char**> (features)
    };

#if defined (_WIN32)
    const char* const windowApi = CLAP_WINDOW_API_WIN32;
    void* nativeWindowOf (const clap_window_t& window) { return window.win32; }
#else
    const char* const windowApi = CLAP_WINDOW_API_X11;
    void* nativeWindowOf (const clap_window_t& window) { return reinterpret_cast<void*> ((uintptr_t) window.x11); }
#endif

    // Room for 900 short messages, reserved when an instance is made. A block
    // that brings more is played in parts, each as long as its messages fill this.
    constexpr int midiBufferBytes = 8192;
    // How often the host's timer runs the editor's messages: its timers and
    // repaints, which ask for about 30 frames a second.
    constexpr uint32_t editorTimerMs = 30;

    uint8_t midiChannelOf (int16_t channel) { return (uint8_t) (channel >= 0 ? channel & 0x0f : 0); }

    void copyText (char* destination, uint32_t size, const char* text)
    {
        if (size == 0)
            return;
        std::strncpy (destination, text, size - 1);
        destination[size - 1] = 0;
    }

    class ClapPlugin
    {
    public:
        explicit ClapPlugin (const clap_host_t* hostToUse)
            : host (hostToUse),
              controllers (UserControllerDefaults::read (UserSettings())),
              instrument (parameters, editorEvents, engine, controllers, [this] { askHostToFlush(); },
                          [this] { keepControllers(); })
        {
            plugin.desc = &descriptor;
            plugin.plugin_data = this;
            plugin.init = [] (const clap_plugin_t* p) { return self (p)->init(); };
            plugin.destroy = [] (const clap_plugin_t* p) { delete self (p); };
            plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) { return self (p)->activate (rate, maxFrames); };
            plugin.deactivate = [] (const clap_plugin_t* p) { self (p)->deactivate(); };
            plugin.start_processing = [] (const clap_plugin_t* p) { return self (p)->startProcessing(); };
            plugin.stop_processing = [] (const clap_plugin_t* p) { self (p)->stopProcessing(); };
            plugin.reset = [] (const clap_plugin_t* p) { self (p)->reset(); };
            plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p)->process (*process); };
            plugin.get_extension = [] (const clap_plugin_t*, const char* id) { return extension (id); };
            plugin.on_main_thread = [] (const clap_plugin_t* p) { self (p)->keepLearntControllers(); };

            midi.ensureSize (midiBufferBytes);
            loadEmbeddedRecordings (engine);
        }

        // A host that destroys an instance with its editor open still gets its timer back.
        ~ClapPlugin()
        {
            if (editor != nullptr)
                destroyEditor();
        }

        ClapPlugin (const ClapPlugin&) = delete;
        ClapPlugin& operator= (const ClapPlugin&) = delete;

        clap_plugin_t plugin {};

        static ClapPlugin* self (const clap_plugin_t* p) { return static_cast<ClapPlugin*> (p->plugin_data); }

        //==============================================================================
        // The life of an instance.
        bool init()
        {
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
            if (! (rate > 0.0))
                return false;
            engine.prepare (rate, (int) std::clamp<uint32_t> (maxFrames, 1, 1u << 20));
            takeMainThreadChanges (nullptr);
            active = true;
            return true;
        }

        void deactivate()
        {
            expectMainThread();
            engine.reset();
            active = false;
        }

        bool startProcessing()
        {
            expectAudioThread();
            return active;
        }

        // A note held when the host stops does not sound on when it starts again.
        void stopProcessing()
        {
            expectAudioThread();
            engine.reset();
        }

        void reset()
        {
            expectAudioThread();
            engine.reset();
            midi.clear();
        }

        //==============================================================================
        // Playing.
        clap_process_status process (const clap_process_t& block)
        {
            expectAudioThread();
            if (! active)
                return CLAP_PROCESS_ERROR;

            connectOutputs (block);
            beginBlock ((int) block.frames_count);
            takeMainThreadChanges (block.out_events);
            editorEvents.playInto (engine);
            engine.params = EngineParams::from (values);

            readEvents (block.in_events, block.out_events, true);
            renderUpTo (blockLength);
            return CLAP_PROCESS_CONTINUE;
        }

        // Parameter changes while the host is not processing: applied at once,
        // and the player's changes told to the host.
        void flush (const clap_input_events_t* in, const clap_output_events_t* out)
        {
            takeMainThreadChanges (out);
            if (in != nullptr)
                readEvents (in, out, false);
        }

    private:
        void connectOutputs (const clap_process_t& block)
        {
            outputs[0] = outputs[1] = nullptr;
            if (block.audio_outputs_count < 1 || block.audio_outputs == nullptr)
                return;
            const auto& port = block.audio_outputs[0];
            if (port.data32 == nullptr || port.channel_count < 1)
                return;
            outputs[0] = port.data32[0];
            outputs[1] = port.channel_count >= 2 ? port.data32[1] : nullptr;
            block.audio_outputs[0].constant_mask = 0;
        }

        void beginBlock (int numFrames)
        {
            midi.clear();
            blockLength = numFrames;
            renderedFrames = 0;
        }

        // The events come in time order. A parameter takes effect on its own
        // frame: the block is played up to there with the old value first.
        void readEvents (const clap_input_events_t* in, const clap_output_events_t* out, bool playing)
        {
            const auto count = in->size (in);
            for (uint32_t i = 0; i < count; ++i)
            {
                const auto* header = in->get (in, i);
                if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
                    continue;
                const int frame = playing ? (int) std::clamp<int64_t> (header->time, renderedFrames, blockLength) : 0;

                if (header->type == CLAP_EVENT_PARAM_VALUE)
                {
                    if (playing)
                        renderUpTo (frame);
                    const auto& change = *reinterpret_cast<const clap_event_param_value_t*> (header);
                    applyHostValue (change.param_id, change.value);
                }
                else if (playing)
                {
                    readNoteEvent (*header, frame, out);
                }
            }
        }

        void readNoteEvent (const clap_event_header_t& header, int frame, const clap_output_events_t* out)
        {
            if (header.type == CLAP_EVENT_MIDI)
            {
                const auto& message = reinterpret_cast<const clap_event_midi_t&> (header);
                if ((message.data[0] & 0xf0) == 0xb0)
                    respondToController (message.data[1], message.data[2], frame, out);
                addMidi (message.data, 3, frame);
                return;
            }
            if (header.type != CLAP_EVENT_NOTE_ON && header.type != CLAP_EVENT_NOTE_OFF && header.type != CLAP_EVENT_NOTE_CHOKE)
                return;

            const auto& note = reinterpret_cast<const clap_event_note_t&> (header);
            const auto channel = midiChannelOf (note.channel);
            if (header.type == CLAP_EVENT_NOTE_CHOKE)
            {
                // The voice stops at once when the note it plays, or every note, is choked.
                renderUpTo (frame);
                if (note.key < 0 || note.key == engine.getCurrentNote())
                    addMidi (std::array<uint8_t, 3> { (uint8_t) (0xb0 | channel), 120, 0 }.data(), 3, frame);
                return;
            }
            if (note.key < 0 || note.key > 127)
                return;

            const auto key = (uint8_t) note.key;
            if (header.type == CLAP_EVENT_NOTE_ON)
            {
                const auto velocity = (uint8_t) std::clamp ((int) std::lround (note.velocity * 127.0), 1, 127);
                addMidi (std::array<uint8_t, 3> { (uint8_t) (0x90 | channel), key, velocity }.data(), 3, frame);
            }
            else
            {
                addMidi (std::array<uint8_t, 3> { (uint8_t) (0x80 | channel), key, 0 }.data(), 3, frame);
            }
        }

        // Only whole channel messages are kept (see MidiBytes.h). When the
        // buffer has no room for one more, the block is played up to this
        // message's frame and the buffer emptied, rather than grown here.
        void addMidi (const uint8_t* bytes, int size, int frame)
        {
            const int length = MidiBytes::wholeChannelMessageLength (bytes, size);
            if (length == 0)
                return;
            const auto bytesNeeded = (int) (sizeof (int32_t) + sizeof (uint16_t)) + length;
            if (midi.data.size() + bytesNeeded > midiBufferBytes)
                renderUpTo (frame);
            midi.addEvent (bytes, length, frame - renderedFrames);
        }

        void renderUpTo (int frame)
        {
            const int numSamples = frame - renderedFrames;
            if (outputs[0] != nullptr && (numSamples > 0 || ! midi.isEmpty()))
            {
                // A host may hand both channels the same buffer.
                const bool stereo = outputs[1] != nullptr && outputs[1] != outputs[0];
                float* channels[2] = { outputs[0], stereo ? outputs[1] : nullptr };
                juce::AudioBuffer<float> buffer (channels, stereo ? 2 : 1, renderedFrames, numSamples);
                engine.renderBlock (buffer, midi);
            }
            renderedFrames = frame;
            midi.clear();
        }

        // A controller's move sounds from its own frame, and the host hears of
        // it there, bracketed as a gesture of its own, so it records the move
        // as it records a knob's. The responder compares with the values
        // playing, so a move by the host, the editor or a restored state has
        // to be caught again.
        void respondToController (int controller, int value, int frame, const clap_output_events_t* out)
        {
            const auto move = controllers.respond (controller, value, values);
            askMainThreadToKeepALearntMap();
            if (! move)
                return;

            renderUpTo (frame);
            values[move->parameter] = move->value;
            parameters.showHostValue (move->parameter, move->value);
            engine.params = EngineParams::from (values);
            if (out == nullptr)
                return;
            const auto time = (uint32_t) frame;
            tellHostOfGesture (*out, move->parameter, CLAP_EVENT_PARAM_GESTURE_BEGIN, time);
            tellHostOfValue (*out, move->parameter, time);
            tellHostOfGesture (*out, move->parameter, CLAP_EVENT_PARAM_GESTURE_END, time);
        }

        void askMainThreadToKeepALearntMap()
        {
            const auto learnt = controllers.mapChangeCount();
            if (learnt == learntToldOf)
                return;
            learntToldOf = learnt;
            if (host->request_callback != nullptr)
                host->request_callback (host);
        }

        // A value outside its range is clamped and a NaN keeps the last good
        // value, so nothing a host sends can reach the engine unplayable.
        void applyHostValue (clap_id id, double value)
        {
            const auto parameter = parameterWithClapId (id);
            if (! parameter)
                return;
            if (const auto legal = legalValue (parameterSpecs[*parameter], value))
            {
                values[*parameter] = *legal;
                parameters.showHostValue (*parameter, *legal);
                engine.params = EngineParams::from (values);
            }
        }

        // What the editor or a restored state changed: the values the block
        // plays, and the player's gestures and moves for the host to record.
        void takeMainThreadChanges (const clap_output_events_t* out)
        {
            const auto changes = parameters.take();
            if (! changes.any())
                return;
            for (size_t i = 0; i < parameterSpecs.size(); ++i)
            {
                const auto bit = ParameterHandOver::bit (i);
                if (((changes.moved | changes.quiet) & bit) != 0)
                    values[i] = parameters.value (i);
                if (out == nullptr)
                    continue;
                if ((changes.begun & bit) != 0)
                    tellHostOfGesture (*out, i, CLAP_EVENT_PARAM_GESTURE_BEGIN);
                if ((changes.moved & bit) != 0)
                    tellHostOfValue (*out, i);
                if ((changes.ended & bit) != 0)
                    tellHostOfGesture (*out, i, CLAP_EVENT_PARAM_GESTURE_END);
            }
            engine.params = EngineParams::from (values);
        }

        static clap_event_header_t headerFor (uint16_t type, uint32_t size, uint32_t time)
        {
            return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        }

        void tellHostOfGesture (const clap_output_events_t& out, size_t parameter, uint16_t type, uint32_t time = 0)
        {
            clap_event_param_gesture_t gesture { headerFor (type, sizeof (clap_event_param_gesture_t), time), parameterSpecs[parameter].clapId };
            out.try_push (&out, &gesture.header);
        }

        void tellHostOfValue (const clap_output_events_t& out, size_t parameter, uint32_t time = 0)
        {
            clap_event_param_value_t change {};
            change.header = headerFor (CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value_t), time);
            change.param_id = parameterSpecs[parameter].clapId;
            change.note_id = -1;
            change.port_index = change.channel = change.key = -1;
            change.value = values[parameter];
            out.try_push (&out, &change.header);
        }

        void askHostToFlush()
        {
            if (hostParams != nullptr && hostParams->request_flush != nullptr)
                hostParams->request_flush (host);
        }

    public:
        //==============================================================================
        // Parameters: the table's rows in host order, each under its own CLAP id.
        static bool parameterInfo (uint32_t index, clap_param_info_t& info)
        {
            if (index >= parameterSpecs.size())
                return false;
            const auto& spec = parameterSpecs[index];
            info = {};
            info.id = spec.clapId;
            info.flags = CLAP_PARAM_IS_AUTOMATABLE | (spec.isSwitch() ? (uint32_t) CLAP_PARAM_IS_STEPPED : 0u);
            copyText (info.name, sizeof (info.name), spec.name);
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
            value = parameters.value (*parameter);
            return true;
        }

        static bool valueToText (clap_id id, double value, char* display, uint32_t size)
        {
            const auto parameter = parameterWithClapId (id);
            if (! parameter || display == nullptr)
                return false;
            copyText (display, size, ParameterText::of (parameterSpecs[*parameter], (float) value).toRawUTF8());
            return true;
        }

        static bool textToValue (clap_id id, const char* display, double& value)
        {
            const auto parameter = parameterWithClapId (id);
            if (! parameter || display == nullptr)
                return false;
            const auto& spec = parameterSpecs[*parameter];
            const auto legal = legalValue (spec, ParameterText::valueOf (spec, juce::String::fromUTF8 (display)));
            if (! legal)
                return false;
            value = *legal;
            return true;
        }

        //==============================================================================
        // State.
        bool saveState (const clap_ostream_t& stream) const
        {
            expectMainThread();
            const auto chunk = savedSound.save (parameters.values(), controllers.map());
            const auto* bytes = static_cast<const char*> (chunk.getData());
            size_t written = 0;
            while (written < chunk.getSize())
            {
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
            juce::MemoryBlock chunk;
            std::array<char, 4096> piece {};
            for (;;)
            {
                const auto count = stream.read (&stream, piece.data(), piece.size());
                if (count < 0)
                    return false;
                if (count == 0)
                    break;
                chunk.append (piece.data(), (size_t) count);
                if (chunk.getSize() > StateDocument::largestFileBytes)
                    return false;
            }

            const auto restored = savedSound.load (chunk.getData(), chunk.getSize(), parameters.values());
            if (! restored)
                return false;
            parameters.setAllQuietly (restored->values);
            if (restored->controllers)
                controllers.useMap (*restored->controllers);
            if (hostParams != nullptr && hostParams->rescan != nullptr)
                hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
            askHostToFlush();
            return true;
        }

        //==============================================================================
        // The editor.
        static bool isWindowApiSupported (const char* api, bool floating)
        {
            return ! floating && api != nullptr && std::strcmp (api, windowApi) == 0;
        }

        bool createEditor (const char* api, bool floating)
        {
            expectMainThread();
            if (! isWindowApiSupported (api, floating) || editor != nullptr)
                return false;
#if ! defined (_WIN32)
            // Without the host's timer, nothing would run JUCE's messages: the panel would never paint.
            if (hostTimers == nullptr || ! hostTimers->register_timer (host, editorTimerMs, &timerId))
                return false;
#else
            if (hostTimers != nullptr && ! hostTimers->register_timer (host, editorTimerMs, &timerId))
                timerId = CLAP_INVALID_ID;
#endif
            editor = std::make_unique<ClapEditor> (instrument, [this] (uint32_t width, uint32_t height) { askHostToResize (width, height); });
            editor->setScale (editorScale);
            return true;
        }

        void destroyEditor()
        {
            expectMainThread();
            if (timerId != CLAP_INVALID_ID && hostTimers != nullptr)
                hostTimers->unregister_timer (host, timerId);
            timerId = CLAP_INVALID_ID;
            editor.reset();
        }

        bool setEditorScale (double scale)
        {
            if (! std::isfinite (scale) || scale <= 0.0)
                return false;
            editorScale = scale;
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
            return editor != nullptr && editor->setSize (width, height);
        }

        // A zoom the player chose in the editor: the host's window follows it.
        void askHostToResize (uint32_t width, uint32_t height)
        {
            if (hostGui != nullptr && hostGui->request_resize != nullptr)
                hostGui->request_resize (host, width, height);
        }

        bool embedEditor (const clap_window_t* window)
        {
            expectMainThread();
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
            if (editor != nullptr && id == timerId)
                ClapEditor::pumpMessages();
        }

        //==============================================================================
        // The controllers' map: every change the player makes is kept for the
        // next instance, and the host's session is marked as changed.
        void keepLearntControllers()
        {
            expectMainThread();
            if (const auto learnt = controllers.mapChangeCount(); learnt != learntKept)
            {
                learntKept = learnt;
                keepControllers();
            }
        }

        void keepControllers()
        {
            UserControllerDefaults::keep (UserSettings(), controllers.map());
            if (hostState != nullptr && hostState->mark_dirty != nullptr)
                hostState->mark_dirty (host);
        }

    private:
        template <typename Extension>
        const Extension* hostExtension (const char* id) const
        {
            return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
        }

        // Checked where the host can tell, in debug builds only.
        void expectMainThread() const
        {
            assert (threadCheck == nullptr || threadCheck->is_main_thread (host));
        }

        void expectAudioThread() const
        {
            assert (threadCheck == nullptr || threadCheck->is_audio_thread (host));
        }

        static const void* extension (const char* id);

        const clap_host_t* host;
        const clap_host_thread_check_t* threadCheck = nullptr;
        const clap_host_params_t* hostParams = nullptr;
        const clap_host_timer_support_t* hostTimers = nullptr;
        const clap_host_state_t* hostState = nullptr;
        const clap_host_gui_t* hostGui = nullptr;

        // The audio thread's (and, while inactive, the main thread's): what the engine plays.
        CrumbotronEngine engine;
        ParameterValues values = defaultParameterValues();
        juce::MidiBuffer midi;   // this part of the block's messages, placed from its start
        float* outputs[2] {};
        int blockLength = 0;
        int renderedFrames = 0;
        bool active = false;
        uint32_t learntToldOf = 0;   // the last of the responder's learns the main thread was asked to keep

        // Shared between the threads, each without waiting for the other.
        ParameterHandOver parameters;
        EditorEventQueue editorEvents;
        ControllerResponder controllers;

        // The main thread's.
        SavedSound savedSound;
        ClapInstrument instrument;
        std::unique_ptr<ClapEditor> editor;
        double editorScale = 1.0;
        uint32_t learntKept = 0;
        clap_id timerId = CLAP_INVALID_ID;
    };

    //==============================================================================
    const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 0 : 1; },
        [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            if (isInput || index != 0 || info == nullptr)
                return false;
            *info = {};
            info->id = 0;
            copyText (info->name, sizeof (info->name), "Output");
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            info->channel_count = 2;
            info->port_type = CLAP_PORT_STEREO;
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
            info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
            info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
            copyText (info->name, sizeof (info->name), "Notes");
            return true;
        }
    };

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

    const clap_plugin_latency_t latency { [] (const clap_plugin_t*) -> uint32_t { return 0; } };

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
        const std::pair<const char*, const void*> extensions[] = {
            { CLAP_EXT_AUDIO_PORTS, &audioPorts }, { CLAP_EXT_NOTE_PORTS, &notePorts }, { CLAP_EXT_PARAMS, &params },
            { CLAP_EXT_STATE, &state }, { CLAP_EXT_LATENCY, &latency }, { CLAP_EXT_GUI, &gui },
            { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        };
        for (const auto& [name, table] : extensions)
            if (std::strcmp (id, name) == 0)
                return table;
        return nullptr;
    }

    //==============================================================================
    const clap_plugin_factory_t factory {
        [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
        {
            if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
                || ! clap_version_is_compatible (host->clap_version))
                return nullptr;
            return &(new ClapPlugin (host))->plugin;
        }
    };
}

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; }
};
