// The stand-alone app as a user runs it: on a display (Xvfb), playing into a
// JACK server (the dummy back-end, so no sound card is needed), keeping its
// sound in its settings file from one start to the next.

#include "HostTestSupport.h"

// X11 after JUCE: its macros (KeyPress and others) would break JUCE's headers.
#include "HostProcesses.h"
#include "WindowPixels.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <unistd.h>

using namespace HostTest;

namespace
{
    constexpr int editorWidth = 750, editorHeight = 500;

    // On the pictured keyboard, the lower half of the white key of middle C.
    const juce::Point<int> middleCKey { 420, 340 };
    const juce::Rectangle<int> signalLamp { 630, 85, 30, 30 };

    // Where the window says that no audio device is open, and its button.
    const juce::Rectangle<int> noAudioNotice { 90, 452, 570, 38 };
    const juce::Point<int> audioSettingsButton { 580, 471 };

    // The lamp as the panel shows it: the panel picture alone, or with the lit
    // lamp's picture over it.
    juce::Image lampPicture (bool lit)
    {
        auto picture = sourcePicture ("background.png").getClippedImage (signalLamp).createCopy();
        if (lit)
        {
            juce::Graphics g (picture);
            g.drawImageAt (sourcePicture ("lamp_lit.png"), 0, 0);
        }
        return picture;
    }

    juce::String outputOf (const juce::StringArray& command, const juce::StringPairArray& environment)
    {
        const auto file = juce::File::createTempFile ("out");
        {
            juce::StringArray shell { "sh", "-c", command.joinIntoString (" ") + " > " + file.getFullPathName().quoted() + " 2>&1" };
            Process process (shell, environment);
            process.waitForExit (30);
        }
        const auto text = file.loadFileAsString();
        file.deleteFile();
        return text;
    }

    std::optional<long> windowPid (Display* display, Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::optional<long> pid;
        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                &type, &format, &count, &remaining, &data) == Success
            && data != nullptr && count == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        if (data != nullptr)
            XFree (data);
        return pid;
    }

    // The window of a process with the given title, or 0. The process is
    // checked because a window of an app that has just quit may linger.
    Window findWindow (Display* display, Window parent, const char* title, pid_t owner)
    {
        Window root = 0, ancestor = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &ancestor, &children, &count) == 0)
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XTextProperty name {};
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                if (juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems) == title
                    && windowPid (display, children[i]) == (long) owner)
                    found = children[i];
                XFree (name.value);
            }
            if (found == 0)
                found = findWindow (display, children[i], title, owner);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    // What the window's close button does: the window manager's polite request.
    void askToClose (Display* display, Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    double levelOf (const std::vector<float>& samples)
    {
        double sum = 0.0;
        for (const auto sample : samples)
            sum += (double) sample * sample;
        return samples.empty() ? 0.0 : std::sqrt (sum / (double) samples.size());
    }

    // A JACK client of the test's own beside the app: one that sends a note-on
    // to the app's MIDI input at a chosen frame of a cycle, and one that keeps
    // what the app's left output plays, frame by frame from its first cycle,
    // so the note's start can be found on the server's own clock.
    class JackClient
    {
    public:
        JackClient (const char* name, const juce::String& server)
            : client (jack_client_open (name, (jack_options_t) (JackNoStartServer | JackServerName), nullptr, server.toRawUTF8()))
        {
        }
        ~JackClient()
        {
            if (client != nullptr)
                jack_client_close (client);
        }

        bool isOpen() const { return client != nullptr; }

        bool connect (const juce::String& from, const juce::String& to)
        {
            return jack_connect (client, from.toRawUTF8(), to.toRawUTF8()) == 0;
        }

    protected:
        jack_client_t* client;
    };

    class NoteSender : public JackClient
    {
    public:
        explicit NoteSender (const juce::String& server) : JackClient ("crumbotron-test-sender", server)
        {
            if (! isOpen())
                return;
            port = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
            jack_set_process_callback (client, process, this);
            jack_activate (client);
        }

        // Sends a note-on in the next cycle but one, at this frame of it.
        void sendNoteOn (int note, jack_nframes_t frameInCycle)
        {
            noteToSend = note;
            frame = frameInCycle;
            sent.store (false);
            cyclesToWait.store (2);
        }

        // The server's frame at which the note was sent, once it has been.
        std::optional<jack_nframes_t> sentAt() const
        {
            return sent.load() ? std::optional<jack_nframes_t> (sentFrame.load()) : std::nullopt;
        }

        const char* portName() const { return "crumbotron-test-sender:out"; }

    private:
        static int process (jack_nframes_t frames, void* self)
        {
            auto& sender = *static_cast<NoteSender*> (self);
            auto* buffer = jack_port_get_buffer (sender.port, frames);
            jack_midi_clear_buffer (buffer);
            if (sender.cyclesToWait.load() > 0 && sender.cyclesToWait.fetch_sub (1) == 1)
            {
                const jack_midi_data_t noteOn[] { 0x90, (jack_midi_data_t) sender.noteToSend, 100 };
                jack_midi_event_write (buffer, sender.frame, noteOn, sizeof (noteOn));
                sender.sentFrame.store (jack_last_frame_time (sender.client) + sender.frame);
                sender.sent.store (true);
            }
            return 0;
        }

        jack_port_t* port = nullptr;
        int noteToSend = 0;
        jack_nframes_t frame = 0;
        std::atomic<int> cyclesToWait { 0 };
        std::atomic<jack_nframes_t> sentFrame { 0 };
        std::atomic<bool> sent { false };
    };

    class OutputRecorder : public JackClient
    {
    public:
        OutputRecorder (const juce::String& server, int capacity)
            : JackClient ("crumbotron-test-recorder", server), samples ((size_t) capacity)
        {
            if (! isOpen())
                return;
            port = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_set_process_callback (client, process, this);
            jack_activate (client);
        }

        ~OutputRecorder()
        {
            if (isOpen())
                jack_deactivate (client);
        }

        const char* portName() const { return "crumbotron-test-recorder:in"; }

        bool isFull() const { return recorded.load() == samples.size(); }

        // The first frame over the threshold on the server's clock, if any.
        std::optional<jack_nframes_t> firstFrameOver (float threshold) const
        {
            for (size_t i = 0; i < recorded.load(); ++i)
                if (std::abs (samples[i]) > threshold)
                    return firstFrame + (jack_nframes_t) i;
            return std::nullopt;
        }

        std::vector<float> everything() const { return from (firstFrame); }

        std::vector<float> from (jack_nframes_t frame) const
        {
            const auto begin = (size_t) (frame - firstFrame);
            return { samples.begin() + (std::ptrdiff_t) std::min (begin, recorded.load()),
                     samples.begin() + (std::ptrdiff_t) recorded.load() };
        }

    private:
        static int process (jack_nframes_t frames, void* self)
        {
            auto& recorder = *static_cast<OutputRecorder*> (self);
            const auto* in = static_cast<const float*> (jack_port_get_buffer (recorder.port, frames));
            auto done = recorder.recorded.load();
            if (done == 0)
                recorder.firstFrame = jack_last_frame_time (recorder.client);
            const auto count = std::min ((size_t) frames, recorder.samples.size() - done);
            std::copy (in, in + count, recorder.samples.begin() + (std::ptrdiff_t) done);
            recorder.recorded.store (done + count);
            return 0;
        }

        jack_port_t* port = nullptr;
        std::vector<float> samples;
        jack_nframes_t firstFrame = 0;
        std::atomic<size_t> recorded { 0 };
    };

    // A display, a JACK server and a home of its own for each run, so that
    // nothing on the machine is touched and nothing on it gets in the way.
    struct StandaloneFixture : ::testing::Test
    {
        virtual bool startsJack() const { return true; }

        juce::TemporaryFile scratch;
        juce::File home = scratch.getFile();
        juce::File settingsFile = home.getChildFile (".config/Crumbotron.settings");
        juce::String display;
        juce::String jackServer = "crumbotron-test-" + juce::String (getpid());
        VirtualDisplay screen;
        std::unique_ptr<Process> jack;
        Display* xDisplay = nullptr;

        juce::StringPairArray environment() const
        {
            juce::StringPairArray variables;
            variables.set ("HOME", home.getFullPathName());
            variables.set ("DISPLAY", display);
            variables.set ("JACK_DEFAULT_SERVER", jackServer);
            variables.set ("JACK_NO_AUDIO_RESERVATION", "1");
            variables.set ("JACK_NO_START_SERVER", "1");
            return variables;
        }

        juce::StringArray jackPorts() const { return juce::StringArray::fromLines (outputOf ({ "jack_lsp" }, environment())); }

        void SetUp() override
        {
            home.getChildFile (".config").createDirectory();

            ASSERT_TRUE (screen.start()) << screen.failure;
            display = screen.name;
            xDisplay = screen.display;
            // JUCE only listens for the close request when its atoms already
            // exist as it starts; a window manager would have made them.
            XInternAtom (xDisplay, "WM_PROTOCOLS", False);
            XInternAtom (xDisplay, "WM_DELETE_WINDOW", False);

            if (! startsJack())
                return;
            jack = std::make_unique<Process> (juce::StringArray { "jackd", "--no-realtime", "-n", jackServer, "-d", "dummy", "-r", "48000", "-p", "512" },
                                              environment());
            ASSERT_TRUE (jack->started()) << "jackd (Debian: jackd2) is needed";
            ASSERT_TRUE (waitFor ([this] { return jackPorts().contains ("system:playback_1") || ! jack->isRunning(); }));
            ASSERT_TRUE (jack->isRunning()) << "jackd did not start";
        }

        void TearDown() override
        {
            jack.reset();
            screen.stop();
            home.deleteRecursively();
        }

        // Settings as the app keeps them: the audio device and, when given, a sound.
        void writeSettings (const std::optional<Values>& sound)
        {
            juce::PropertiesFile::Options options;
            options.applicationName = "Crumbotron";
            options.filenameSuffix = ".settings";
            options.folderName = home.getChildFile (".config").getFullPathName();
            juce::PropertiesFile settings (settingsFile, options);

            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "JACK");
            setup.setAttribute ("audioOutputDeviceName", "system");
            setup.setAttribute ("audioInputDeviceName", "");
            setup.setAttribute ("audioDeviceRate", 48000);
            setup.setAttribute ("audioDeviceBufSize", 512);
            settings.setValue ("audioSetup", &setup);
            if (sound)
                settings.setValue ("filterState", chunkWith (*sound).toBase64Encoding());
            ASSERT_TRUE (settings.save());
        }

        Values savedSound() const
        {
            juce::PropertiesFile::Options options;
            juce::PropertiesFile settings (settingsFile, options);
            juce::MemoryBlock chunk;
            chunk.fromBase64Encoding (settings.getValue ("filterState"));
            return valuesInChunk (chunk);
        }

        struct RunningApp
        {
            std::unique_ptr<Process> process;
            Window window = 0;
        };

        // Started, its window shown and, with a server, its outputs on JACK.
        RunningApp startApp()
        {
            RunningApp app;
            app.process = std::make_unique<Process> (juce::StringArray { CRUMBOTRON_STANDALONE_APP }, environment());
            EXPECT_TRUE (waitFor ([&] {
                app.window = findWindow (xDisplay, DefaultRootWindow (xDisplay), "Crumbotron", app.process->id());
                return app.window != 0 || ! app.process->isRunning();
            })) << "no window appeared";
            if (jack != nullptr)
            {
                EXPECT_TRUE (waitFor ([&] {
                    return jackPorts().contains ("Crumbotron:out_2") || ! app.process->isRunning();
                })) << "no JACK outputs appeared:\n" << jackPorts().joinIntoString ("\n");
            }
            EXPECT_TRUE (app.process->isRunning()) << "the app ended by itself";
            return app;
        }

        void xdotool (const juce::StringArray& arguments)
        {
            juce::StringArray command { "xdotool" };
            command.addArray (arguments);
            Process tool (command, environment());
            EXPECT_EQ (tool.waitForExit (30), std::optional<int> (0)) << "xdotool " << arguments.joinIntoString (" ");
        }

        // The window holds the stock title bar above the 750 x 500 editor and
        // an equal border on the other three sides.
        juce::Point<int> editorOrigin (Window window)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (xDisplay, window, &attributes);
            const int border = (attributes.width - editorWidth) / 2;
            return { border, attributes.height - editorHeight - border };
        }

        void pressAt (Window window, juce::Point<int> inEditor)
        {
            const auto at = editorOrigin (window) + inEditor;
            xdotool ({ "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x), juce::String (at.y),
                       "mousedown", "1" });
        }

        void release() { xdotool ({ "mouseup", "1" }); }

        // Only the window that has the keyboard hears the keys, as with a window manager.
        void giveKeyboardTo (Window window)
        {
            XSetInputFocus (xDisplay, window, RevertToParent, CurrentTime);
            XFlush (xDisplay);
            juce::Thread::sleep (300);
        }

        void keyDown (const char* key) { xdotool ({ "keydown", key }); }
        void keyUp (const char* key) { xdotool ({ "keyup", key }); }

        void typeKeys (const juce::StringArray& keys)
        {
            juce::StringArray arguments { "key", "--delay", "100" };
            arguments.addArray (keys);
            xdotool (arguments);
        }

        void click (Window window, juce::Point<int> inEditor)
        {
            pressAt (window, inEditor);
            release();
        }

        // Whether the window shows the no-audio notice over the wood of the picture.
        bool showsNoAudioNotice (Window window)
        {
            const auto onScreen = windowPixels (xDisplay, window, noAudioNotice + editorOrigin (window));
            return largestDifference (onScreen, sourcePicture ("background.png").getClippedImage (noAudioNotice)) > 2;
        }

        juce::Image lampOnScreen (Window window)
        {
            return windowPixels (xDisplay, window, signalLamp + editorOrigin (window));
        }

        // A request that JUCE's X11 reader has already pulled off the socket
        // waits for the next event from the server, so the pointer moves over
        // the window while the app is asked again, as a user's hand would.
        void quit (RunningApp& app)
        {
            std::optional<int> exitStatus;
            for (int attempt = 0; attempt < startupSeconds && ! exitStatus; ++attempt)
            {
                askToClose (xDisplay, app.window);
                XWarpPointer (xDisplay, None, app.window, 0, 0, 0, 0, 10 + attempt % 2, 10);
                XFlush (xDisplay);
                exitStatus = app.process->waitForExit (1);
            }
            EXPECT_EQ (exitStatus, std::optional<int> (0)) << "the app did not quit when asked";
        }

        // What the app's left output plays from now on for a while, and
        // what is done meanwhile.
        std::vector<float> listen (double seconds, const std::function<void()>& meanwhile = [] {})
        {
            OutputRecorder recorder (jackServer, (int) (seconds * sampleRate));
            EXPECT_TRUE (recorder.isOpen() && recorder.connect ("Crumbotron:out_1", recorder.portName()));
            meanwhile();
            EXPECT_TRUE (waitFor ([&] { return recorder.isFull(); }, 10)) << "the recorder heard the app";
            return recorder.everything();
        }

        // A window of the test's own to take the keyboard from the app's.
        Window otherWindow()
        {
            const auto window = XCreateSimpleWindow (xDisplay, DefaultRootWindow (xDisplay), 0, 0, 100, 100, 0, 0, 0);
            XMapWindow (xDisplay, window);
            XSync (xDisplay, False);
            juce::Thread::sleep (300);
            return window;
        }

        // What the app's outputs carry for a while, as jack_rec records it.
        juce::AudioBuffer<float> record (int seconds)
        {
            const auto file = home.getChildFile ("recorded.wav");
            Process recorder ({ "jack_rec", "-f", file.getFullPathName(), "-d", juce::String (seconds),
                                "Crumbotron:out_1", "Crumbotron:out_2" },
                              environment());
            EXPECT_TRUE (recorder.waitForExit (seconds + startupSeconds).has_value()) << "jack_rec did not finish";

            return readWav (file);
        }
    };
}

TEST_F (StandaloneFixture, PlaysIntoJackAndKeepsItsSoundFromOneStartToTheNext)
{
    // A pulse at concert pitch, so a key's note can be heard for what it is.
    const Values chosen { { "masterTune", 0.0f }, { "pulseWidth", 0.3f }, { "filterCutoff", 0.6f },
                          { "resonance", 0.2f }, { "lfoRate", 0.05f }, { "glitchAmount", 0.0f },
                          { "release", 0.75f }, { "waveSelect", 0.0f }, { "chaosMode", 0.0f } };
    writeSettings (chosen);

    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    const auto before = record (1);
    ASSERT_EQ (before.getNumChannels(), 2);
    ASSERT_GE (before.getNumSamples(), (int) (0.5 * sampleRate)) << "the app's outputs deliver frames";
    EXPECT_EQ (before.getMagnitude (0, before.getNumSamples()), 0.0f) << "silent before the first note";
    EXPECT_LE (largestDifference (lampOnScreen (app.window), lampPicture (false)), 2) << "the SIGNAL lamp is dark";
    EXPECT_FALSE (showsNoAudioNotice (app.window)) << "playing into JACK, the window has nothing to warn of";

    pressAt (app.window, middleCKey);
    const auto recorded = record (2);
    EXPECT_LE (largestDifference (lampOnScreen (app.window), lampPicture (true)), 2) << "the lamp is lit while the key sounds";
    release();
    ASSERT_EQ (recorded.getNumChannels(), 2);
    ASSERT_GE (recorded.getNumSamples(), (int) sampleRate);
    const auto* left = recorded.getReadPointer (0);
    const std::vector<float> held (left + (int) (0.2 * sampleRate), left + recorded.getNumSamples());
    EXPECT_GT (recorded.getRMSLevel (0, (int) (0.2 * sampleRate), (int) held.size()), 0.05f) << "the key sounds";
    EXPECT_NEAR (semitonesBetween (frequencyOf (held, 0, sampleRate), noteFrequency (60)), 0.0, 0.3);
    quit (app);
    expectValues (savedSound(), chosen);

    // The sound came back at the second start only if the app restored it:
    // it saves what it holds when it quits.
    app = startApp();
    ASSERT_NE (app.window, 0u);
    quit (app);
    expectValues (savedSound(), chosen);
}

// No server and no sound card: the keys would light and nothing would sound.
struct StandaloneWithoutAudioFixture : StandaloneFixture
{
    bool startsJack() const override { return false; }
};

TEST_F (StandaloneWithoutAudioFixture, SaysThatNoAudioDeviceIsOpenAndOpensTheAudioSettings)
{
    writeSettings (std::nullopt);

    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    // A window not drawn yet differs from the picture everywhere.
    ASSERT_TRUE (waitFor ([&] { return largestDifference (lampOnScreen (app.window), lampPicture (false)) <= 2; }))
        << "the panel is drawn";
    EXPECT_TRUE (waitFor ([&] { return showsNoAudioNotice (app.window); })) << "the window says nothing is heard";

    click (app.window, audioSettingsButton);
    EXPECT_TRUE (waitFor ([&] {
        return findWindow (xDisplay, DefaultRootWindow (xDisplay), "Audio/MIDI Settings", app.process->id()) != 0;
    })) << "the button opens the audio settings";
    quit (app);
}

// Ctrl + over the panel grows the window around the editor, the notice on the
// wood below the panel grows with it, the background's menu picks a step, and
// the next start opens at the last one.
TEST_F (StandaloneWithoutAudioFixture, CtrlPlusAndTheMenuGrowTheWindowAndTheNextStartOpensAsLarge)
{
    writeSettings (std::nullopt);
    const auto windowSize = [this] (Window window) {
        XWindowAttributes attributes {};
        XGetWindowAttributes (xDisplay, window, &attributes);
        return juce::Rectangle<int> (attributes.width, attributes.height);
    };

    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return largestDifference (lampOnScreen (app.window), lampPicture (false)) <= 2; }))
        << "the panel is drawn";
    const auto unzoomed = windowSize (app.window);

    const juce::Point<int> bareSpot { 180, 135 };   // the maker's name on the panel
    click (app.window, bareSpot);
    xdotool ({ "key", "ctrl+plus" });
    const juce::Rectangle<int> grown { unzoomed.getWidth() + 938 - editorWidth, unzoomed.getHeight() + 625 - editorHeight };
    EXPECT_TRUE (waitFor ([&] { return windowSize (app.window) == grown; }))
        << "at 125 % the window holds a 938 x 625 editor; it is " << windowSize (app.window).toString();
    EXPECT_EQ (storedEditorZoom (home.getChildFile (".config")), "125");

    // Right of where the notice ends at 100 %, the notice at 125 % covers the wood.
    const int border = (grown.getWidth() - 938) / 2;
    const juce::Point<int> editorAt { border, grown.getHeight() - 625 - border };
    const juce::Rectangle<int> beyondTheUnzoomedNotice { 700, 575, 100, 30 };
    const auto wood = sourcePicture ("background_2x.png").rescaled (938, 625);
    EXPECT_TRUE (waitFor ([&] {
        return largestDifference (windowPixels (xDisplay, app.window, beyondTheUnzoomedNotice + editorAt),
                                  wood.getClippedImage (beyondTheUnzoomedNotice)) > 40;
    })) << "the notice grows with the panel";

    // The background's menu, walked with the keys JUCE's menus answer: Zoom, then its fourth step.
    xdotool ({ "mousemove", "--window", juce::String ((juce::int64) app.window), juce::String (editorAt.x + 225),
               juce::String (editorAt.y + 169), "click", "3" });
    juce::Thread::sleep (500);
    xdotool ({ "key", "--delay", "200", "Down", "Right", "Down", "Down", "Down", "Return" });
    const juce::Rectangle<int> larger { unzoomed.getWidth() + 1125 - editorWidth, unzoomed.getHeight() + 750 - editorHeight };
    EXPECT_TRUE (waitFor ([&] { return windowSize (app.window) == larger; }))
        << "150 % from the menu; the window is " << windowSize (app.window).toString();
    EXPECT_EQ (storedEditorZoom (home.getChildFile (".config")), "150");
    quit (app);

    app = startApp();
    ASSERT_NE (app.window, 0u);
    EXPECT_TRUE (waitFor ([&] { return windowSize (app.window) == larger; })) << "opens at 150 % again";
    quit (app);
}

// A pulse at concert pitch that ends the moment its key is let go, so a note
// can be told by its pitch and a hanging one by its sound.
const Values shortPulse { { "masterTune", 0.0f }, { "pulseWidth", 0.3f }, { "filterCutoff", 0.6f },
                          { "resonance", 0.2f }, { "lfoRate", 0.05f }, { "glitchAmount", 0.0f },
                          { "release", 0.0f }, { "waveSelect", 0.0f }, { "chaosMode", 0.0f } };

// JACK's own MIDI reaches the app through a port on its client, beside its
// outputs, and a note sounds from the very frame of the cycle it was sent at,
// as the server counts frames: not at the cycle's start, nor a cycle late;
// and so it goes on once Options > Reset has made the instrument anew.
TEST_F (StandaloneFixture, PlaysAJackMidiNoteFromItsFrameInTheCycle)
{
    writeSettings (shortPulse);
    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("Crumbotron:midi_in"); }))
        << "no MIDI input among the app's ports:\n" << jackPorts().joinIntoString ("\n");
    EXPECT_TRUE (outputOf ({ "jack_lsp", "-t", "Crumbotron:midi_in" }, environment()).contains ("midi"));

    NoteSender sender (jackServer);
    ASSERT_TRUE (sender.isOpen());
    ASSERT_TRUE (sender.connect (sender.portName(), "Crumbotron:midi_in"));

    const auto playNote = [&] (int note) {
        SCOPED_TRACE ("note " + std::to_string (note));
        OutputRecorder recorder (jackServer, (int) sampleRate);
        ASSERT_TRUE (recorder.isOpen() && recorder.connect ("Crumbotron:out_1", recorder.portName()));
        constexpr jack_nframes_t frameInCycle = 300;   // of the server's 512
        sender.sendNoteOn (note, frameInCycle);
        ASSERT_TRUE (waitFor ([&] { return recorder.isFull(); }, 10)) << "the recorder heard a second of the app";
        const auto sentAt = sender.sentAt();
        ASSERT_TRUE (sentAt.has_value()) << "the note was sent";

        // The instrument is silent to the bit before its first note.
        const auto startsAt = recorder.firstFrameOver (0.0f);
        ASSERT_TRUE (startsAt.has_value()) << "the note sounds";
        EXPECT_EQ ((long) *startsAt - (long) *sentAt, 0L) << "frames from the note-on to its first sound";
        EXPECT_NEAR (semitonesBetween (frequencyOf (recorder.from (*startsAt + 2400), 0, sampleRate), noteFrequency (note)),
                     0.0, 0.3);
    };
    playNote (69);

    // The Options button on the title bar, then its last item (Up wraps
    // round to it, whether the pointer lit the first one or none).
    xdotool ({ "mousemove", "--window", juce::String ((juce::int64) app.window), "30", "12", "click", "1" });
    juce::Thread::sleep (500);
    typeKeys ({ "Up", "Return" });
    ASSERT_TRUE (waitFor ([&] { return levelOf (listen (0.1)) == 0.0; }, 10)) << "the instrument made anew is silent";
    playNote (64);
    quit (app);
}

namespace
{
    // The pitch of a held note once its first fifth of a second has passed.
    double semitonesFrom (const std::vector<float>& samples, int note)
    {
        return semitonesBetween (frequencyOf (samples, (size_t) (0.2 * sampleRate), sampleRate), noteFrequency (note));
    }

    std::vector<float> lastQuarterSecondOf (const std::vector<float>& samples)
    {
        const auto quarter = std::min (samples.size(), (size_t) (0.25 * sampleRate));
        return { samples.end() - (std::ptrdiff_t) quarter, samples.end() };
    }

    // Once a note has sounded, the worn circuit keeps a faint hiss (about
    // 0.001 RMS); a note hanging on is a hundred times louder.
    constexpr double quiet = 0.003;

    const juce::Point<int> bareSpot { 180, 135 };   // the maker's name on the panel
    const juce::Rectangle<int> presetNameBox { 590, 10, 100, 22 };
}

// The letters play as on the web page: the home row from C, the row above for
// the sharps, Z and X an octave down and up, the digits the voice pads.
TEST_F (StandaloneFixture, ComputerKeysPlayTheNotesAndPadsTheWebPagePlays)
{
    writeSettings (shortPulse);
    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return largestDifference (lampOnScreen (app.window), lampPicture (false)) <= 2; }))
        << "the panel is drawn";
    click (app.window, bareSpot);

    struct Case
    {
        juce::StringArray keysBefore;
        const char* key;
        int note;
    };
    const Case cases[] {
        { {}, "a", 60 },
        { {}, "e", 63 },
        { {}, "k", 72 },
        { { "x" }, "d", 76 },
        { { "z", "z" }, "semicolon", 64 },
    };
    for (const auto& [keysBefore, key, note] : cases)
    {
        SCOPED_TRACE (juce::String ("after ") + keysBefore.joinIntoString (" ") + ", " + key);
        if (! keysBefore.isEmpty())
            typeKeys (keysBefore);
        keyDown (key);
        const auto held = listen (0.6);
        keyUp (key);
        EXPECT_GT (levelOf (held), 0.05) << "the key sounds";
        EXPECT_NEAR (semitonesFrom (held, note), 0.0, 0.3) << "note " << note;
        EXPECT_LT (levelOf (lastQuarterSecondOf (listen (0.5))), quiet) << "the note ends with its key";
    }

    const auto hit = listen (0.5, [&] { typeKeys ({ "2" }); });
    EXPECT_GT (*std::max_element (hit.begin(), hit.end()), 0.05f) << "the digit hits its pad";
    quit (app);
}

// A key held as another window takes the keyboard is let go there, where the
// app never hears it; and what is typed into the preset's name stays a name.
TEST_F (StandaloneFixture, ComputerKeysEndTheirNotesWhenTheWindowLosesTheKeyboardAndStayTextInTheNameBox)
{
    writeSettings (shortPulse);
    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return largestDifference (lampOnScreen (app.window), lampPicture (false)) <= 2; }))
        << "the panel is drawn";
    click (app.window, bareSpot);

    keyDown ("a");
    EXPECT_GT (levelOf (listen (0.3)), 0.05) << "the held key sounds";
    const auto other = otherWindow();
    giveKeyboardTo (other);
    EXPECT_LT (levelOf (lastQuarterSecondOf (listen (0.5))), quiet) << "the note ends as the keyboard leaves";
    keyUp ("a");
    XDestroyWindow (xDisplay, other);
    XSync (xDisplay, False);

    const auto nameBoxBefore = windowPixels (xDisplay, app.window, presetNameBox + editorOrigin (app.window));
    click (app.window, presetNameBox.getCentre());
    juce::Thread::sleep (300);
    const auto typing = listen (1.0, [&] { typeKeys ({ "a", "s", "d", "f" }); });
    EXPECT_LT (levelOf (typing), quiet) << "letters typed into the name box play nothing";
    EXPECT_TRUE (waitFor ([&] {
        return largestDifference (windowPixels (xDisplay, app.window, presetNameBox + editorOrigin (app.window)), nameBoxBefore) > 40;
    }, 5)) << "the name box shows what was typed";

    typeKeys ({ "Escape" });
    click (app.window, bareSpot);
    keyDown ("a");
    EXPECT_GT (levelOf (listen (0.3)), 0.05) << "back on the panel, the letters play again";
    keyUp ("a");
    quit (app);
}

namespace
{
    // The tempo field on the title bar, right of the Options button.
    const juce::Point<int> tempoField { 118, 13 };

    // A held note of the swept sound sent from JACK, and how long its sweep
    // then takes to come round.
    double heldSweepPeriod (StandaloneFixture& fixture, NoteSender& sender, double expectedSeconds)
    {
        sender.sendNoteOn (sweptNote, 0);
        return sweepPeriod (fixture.listen (3.0), 0.5, expectedSeconds);
    }
}

// With LFO Sync on at a quarter note the sweep comes round once a beat of the
// tempo typed into the title bar, and again at the next start, which keeps it.
TEST_F (StandaloneFixture, TheSweepFollowsTheTempoTypedOnTheTitleBarFromOneStartToTheNext)
{
    writeSettings (sweptInTime);
    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("Crumbotron:midi_in"); }));
    NoteSender sender (jackServer);
    ASSERT_TRUE (sender.isOpen() && sender.connect (sender.portName(), "Crumbotron:midi_in"));

    xdotool ({ "mousemove", "--window", juce::String ((juce::int64) app.window), juce::String (tempoField.x),
               juce::String (tempoField.y), "click", "1" });
    juce::Thread::sleep (300);
    typeKeys ({ "1", "5", "0", "Return" });
    constexpr double beatAt150 = 60.0 / 150.0;
    EXPECT_NEAR (heldSweepPeriod (*this, sender, beatAt150), beatAt150, 0.01 * beatAt150);
    quit (app);

    app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("Crumbotron:midi_in"); }));
    ASSERT_TRUE (sender.connect (sender.portName(), "Crumbotron:midi_in"));
    EXPECT_NEAR (heldSweepPeriod (*this, sender, beatAt150), beatAt150, 0.01 * beatAt150) << "the next start keeps the tempo";
    quit (app);
}

namespace
{
    // A JACK timebase master of the test's own: a song in 4/4 at its tempo,
    // its bars, beats and ticks counted from the transport's frame, rolling.
    class TimebaseMaster : public JackClient
    {
    public:
        TimebaseMaster (const juce::String& server, double tempo)
            : JackClient ("crumbotron-test-timebase", server), beatsPerMinute (tempo)
        {
            if (! isOpen())
                return;
            jack_set_timebase_callback (client, 0, tell, this);
            jack_activate (client);
            jack_transport_start (client);
        }

        ~TimebaseMaster()
        {
            if (! isOpen())
                return;
            jack_transport_stop (client);
            jack_release_timebase (client);
            jack_deactivate (client);
        }

    private:
        static void tell (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* self)
        {
            const auto tempo = static_cast<TimebaseMaster*> (self)->beatsPerMinute;
            const double beats = (double) position->frame / position->frame_rate * tempo / 60.0;
            const double ticksPerBeat = 1920.0;
            position->valid = JackPositionBBT;
            position->bar = (int32_t) std::floor (beats / 4.0) + 1;
            position->beat = (int32_t) std::fmod (std::floor (beats), 4.0) + 1;
            position->tick = (int32_t) ((beats - std::floor (beats)) * ticksPerBeat);
            position->bar_start_tick = (position->bar - 1) * 4.0 * ticksPerBeat;
            position->beats_per_bar = 4.0f;
            position->beat_type = 4.0f;
            position->ticks_per_beat = ticksPerBeat;
            position->beats_per_minute = tempo;
        }

        double beatsPerMinute;
    };
}

// A timebase master on the JACK server sets the song in place of the title
// bar's tempo; once it has gone the app's own tempo plays again.
TEST_F (StandaloneFixture, TheSweepFollowsAJackTimebaseMasterWhileThereIsOne)
{
    writeSettings (sweptInTime);
    auto app = startApp();
    ASSERT_NE (app.window, 0u);
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("Crumbotron:midi_in"); }));
    NoteSender sender (jackServer);
    ASSERT_TRUE (sender.isOpen() && sender.connect (sender.portName(), "Crumbotron:midi_in"));

    constexpr double beatAt100 = 60.0 / 100.0, beatAt120 = 60.0 / 120.0;
    {
        TimebaseMaster master (jackServer, 100.0);
        ASSERT_TRUE (master.isOpen());
        EXPECT_NEAR (heldSweepPeriod (*this, sender, beatAt100), beatAt100, 0.01 * beatAt100);
    }
    EXPECT_NEAR (heldSweepPeriod (*this, sender, beatAt120), beatAt120, 0.01 * beatAt120) << "with the master gone";
    quit (app);
}
