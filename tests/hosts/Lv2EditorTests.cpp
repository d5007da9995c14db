// The LV2 editor as a host shows it: inside a window of the host's on a
// display (Xvfb), driven by the host's idle calls, and reaching the plug-in
// only through what it writes to the plug-in's ports (with the host's touch
// around a drag) and what the host hands it from them.

#include "HostTestSupport.h"
#include "Lv2Urids.h"
#include "Parameters/ParameterTable.h"

#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

// JUCE's copy of the LV2 headers, found first here, has parentheses GCC warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop

// X11 after JUCE: its macros (KeyPress and others) would break JUCE's headers.
#include "HostProcesses.h"
#include "WindowPixels.h"

#include <dlfcn.h>

using namespace HostTest;

namespace
{
    constexpr uint32_t inPort = 2, outPort = 3, firstParameterPort = 7;
    const juce::Rectangle<int> cutoffKnob { 381, 128, 35, 35 }, signalLamp { 630, 85, 30, 30 },
        bareBackground { 110, 105, 140, 60 };   // the maker and the name printed on the panel
    const juce::Point<int> cutoffKnobCentre { 398, 145 }, middleCKey { 420, 340 }, firstPad { 131, 240 },
        releaseSliderHandle { 580, 204 };

    juce::String pluginUri (const char* name) { return juce::String (CRUMBOTRON_LV2_URI) + ":" + name; }

    uint32_t portOf (const char* id)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (juce::String (parameters[i].id) == id)
                return firstParameterPort + (uint32_t) i;
        ADD_FAILURE() << "no parameter " << id;
        return 0;
    }

    // What the editor wrote to one of the plug-in's ports.
    struct Written
    {
        uint32_t port, protocol;
        std::vector<uint8_t> bytes;

        const LV2_Atom* atom() const { return reinterpret_cast<const LV2_Atom*> (bytes.data()); }
    };

    // What the editor told the host's touch feature: a port grabbed or let go.
    struct Touch
    {
        uint32_t port;
        bool grabbed;
        size_t writesBefore;   // how many writes the editor had made by then

        bool operator== (const Touch& other) const { return port == other.port && grabbed == other.grabbed; }
    };

    void PrintTo (const Touch& touch, std::ostream* out) { *out << (touch.grabbed ? "grabbed " : "let go ") << touch.port; }

    // One display and one host window for the whole suite: JUCE inside the
    // editor binary keeps its connection to the display from the first
    // editor to the last.
    struct Lv2EditorFixture : ::testing::Test
    {
        static inline VirtualDisplay* screen = nullptr;
        static inline Window hostWindow = 0;
        static inline const LV2UI_Descriptor* descriptor = nullptr;

        static void SetUpTestSuite()
        {
            screen = new VirtualDisplay();
            if (! screen->start())
                return;
            setenv ("DISPLAY", screen->name.toRawUTF8(), 1);

            auto* display = screen->display;
            hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1500, 1000, 0, 0, 0);
            XMapWindow (display, hostWindow);
            XSync (display, False);

            // Never closed: JUCE's statics in it live until the process ends, as in a host.
            if (auto* library = dlopen (CRUMBOTRON_LV2_EDITOR, RTLD_NOW | RTLD_LOCAL))
                if (auto* entry = (const LV2UI_Descriptor* (*) (uint32_t)) dlsym (library, "lv2ui_descriptor"))
                    descriptor = entry (0);
        }

        static void TearDownTestSuite()
        {
            if (screen != nullptr && screen->display != nullptr && hostWindow != 0)
                XDestroyWindow (screen->display, hostWindow);
            delete screen;
            screen = nullptr;
        }

        UridMap urids;
        std::vector<Written> written;
        std::vector<Touch> touches;
        LV2UI_Handle editor = nullptr;
        LV2UI_Widget widget = nullptr;
        const LV2UI_Idle_Interface* idleInterface = nullptr;
        LV2UI_Touch touchFeature { this, [] (LV2UI_Feature_Handle host, uint32_t port, bool grabbed) {
            auto* self = static_cast<Lv2EditorFixture*> (host);
            self->touches.push_back ({ port, grabbed, self->written.size() });
        } };
        // The sizes the editor asked the host's window for.
        std::vector<juce::Rectangle<int>> sizesAsked;
        LV2UI_Resize resizeFeature { this, [] (LV2UI_Feature_Handle host, int width, int height) {
            static_cast<Lv2EditorFixture*> (host)->sizesAsked.push_back ({ width, height });
            return 0;
        } };

        static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            const auto* bytes = static_cast<const uint8_t*> (buffer);
            static_cast<Lv2EditorFixture*> (controller)->written.push_back ({ port, protocol, { bytes, bytes + size } });
        }

        void SetUp() override
        {
            ASSERT_NE (screen->display, nullptr) << screen->failure;
            ASSERT_NE (descriptor, nullptr) << "no lv2ui_descriptor in " << CRUMBOTRON_LV2_EDITOR << ": " << dlerror();
            open (1.0f);
        }

        // Opens the editor as a host does, telling it the host's scale factor.
        void open (float scaleFactor)
        {
            if (editor != nullptr)
                close();
            const LV2_Options_Option options[] {
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scaleFactor },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
            };
            const LV2_Feature map { LV2_URID__map, &urids.mapFeature }, parent { LV2_UI__parent, (void*) hostWindow },
                idle { LV2_UI__idleInterface, nullptr }, touch { LV2_UI__touch, &touchFeature },
                optionsFeature { LV2_OPTIONS__options, (void*) options }, resize { LV2_UI__resize, &resizeFeature };
            const LV2_Feature* features[] = { &map, &parent, &idle, &touch, &optionsFeature, &resize, nullptr };
            editor = descriptor->instantiate (descriptor, CRUMBOTRON_LV2_URI, "", write, this, &widget, features);
            ASSERT_NE (editor, nullptr);
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            ASSERT_NE (idleInterface, nullptr);
            settle();
        }

        void close()
        {
            descriptor->cleanup (editor);
            editor = nullptr;
            settle();
        }

        void TearDown() override
        {
            if (editor != nullptr)
                close();
            userSettingsFile().deleteFile();
        }

        juce::Rectangle<int> editorWindowSize()
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (screen->display, (Window) (uintptr_t) widget, &attributes);
            return { attributes.width, attributes.height };
        }

        // The size the editor's window gives window managers and embedding hosts.
        juce::Rectangle<int> sizeHinted()
        {
            XSizeHints hints {};
            long supplied = 0;
            XGetWMNormalHints (screen->display, (Window) (uintptr_t) widget, &hints, &supplied);
            return (hints.flags & (USSize | PSize)) != 0 ? juce::Rectangle<int> (hints.width, hints.height) : juce::Rectangle<int>();
        }

        // The host's idle calls for a while, and the X server catching up.
        void settle()
        {
            for (int i = 0; i < 25; ++i)
            {
                if (editor != nullptr)
                    idleInterface->idle (editor);
                XSync (screen->display, False);
                juce::Thread::sleep (4);
            }
        }

        // A control port's value, as the host hands it to the editor.
        void tellValue (const char* id, float value)
        {
            descriptor->port_event (editor, portOf (id), sizeof (float), 0, &value);
            settle();
        }

        // What the host hands the editor from the plug-in's "out" port.
        void tellVoice (int note, bool active)
        {
            std::array<uint8_t, 256> buffer {};
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, buffer.data(), buffer.size());
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, urids.map (pluginUri ("Voice").toRawUTF8()));
            lv2_atom_forge_key (&forge, urids.map (pluginUri ("voiceNote").toRawUTF8()));
            lv2_atom_forge_int (&forge, note);
            lv2_atom_forge_key (&forge, urids.map (pluginUri ("voiceActive").toRawUTF8()));
            lv2_atom_forge_bool (&forge, active);
            lv2_atom_forge_pop (&forge, &frame);
            const auto* atom = reinterpret_cast<const LV2_Atom*> (buffer.data());
            descriptor->port_event (editor, outPort, (uint32_t) lv2_atom_total_size (atom), urids.map (LV2_ATOM__eventTransfer), atom);
            settle();
        }

        // A MIDI controller's move, as the plug-in reports it on its "out" port.
        void tellControllerMove (int parameter, float value)
        {
            std::array<uint8_t, 256> buffer {};
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, buffer.data(), buffer.size());
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, urids.map (pluginUri ("ControllerMove").toRawUTF8()));
            lv2_atom_forge_key (&forge, urids.map (pluginUri ("controllerParameter").toRawUTF8()));
            lv2_atom_forge_int (&forge, parameter);
            lv2_atom_forge_key (&forge, urids.map (pluginUri ("controllerValue").toRawUTF8()));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &frame);
            const auto* atom = reinterpret_cast<const LV2_Atom*> (buffer.data());
            descriptor->port_event (editor, outPort, (uint32_t) lv2_atom_total_size (atom), urids.map (LV2_ATOM__eventTransfer), atom);
            settle();
        }

        juce::Image capture (juce::Rectangle<int> area) { return windowPixels (screen->display, hostWindow, area); }

        std::vector<uint8_t> pixels (juce::Rectangle<int> area)
        {
            const auto image = capture (area);
            std::vector<uint8_t> bytes;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto colour = image.getPixelAt (x, y);
                    bytes.insert (bytes.end(), { colour.getRed(), colour.getGreen(), colour.getBlue() });
                }
            return bytes;
        }

        void xdotool (const juce::StringArray& arguments)
        {
            juce::StringArray command { "xdotool" };
            command.addArray (arguments);
            juce::StringPairArray environment;
            environment.set ("DISPLAY", screen->name);
            Process tool (command, environment);
            ASSERT_EQ (tool.waitForExit (30), std::optional<int> (0)) << "xdotool (Debian: xdotool) " << arguments.joinIntoString (" ");
            settle();
        }

        void clickAt (juce::Point<int> at)
        {
            xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "mousedown", "1" });
            xdotool ({ "mouseup", "1" });
        }

        void pressAt (juce::Point<int> at) { xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "mousedown", "1" }); }
        void dragTo (juce::Point<int> at) { xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) }); }
        void letGo() { xdotool ({ "mouseup", "1" }); }

        // The objects of one type the editor wrote on the "in" port, each as the number under a key (or 0 without one).
        std::vector<int> objectsWritten (const juce::String& type, const char* key = nullptr)
        {
            std::vector<int> numbers;
            for (const auto& message : written)
            {
                const auto* atom = message.atom();
                if (message.port != inPort || atom->type != urids.map (LV2_ATOM__Object))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
                if (object->body.otype != urids.map (type.toRawUTF8()))
                    continue;
                const LV2_Atom* value = nullptr;
                if (key != nullptr)
                    lv2_atom_object_get (object, urids.map (pluginUri (key).toRawUTF8()), &value, 0);
                numbers.push_back (value != nullptr && value->type == urids.map (LV2_ATOM__Int)
                                       ? reinterpret_cast<const LV2_Atom_Int*> (value)->body : 0);
            }
            return numbers;
        }

        // The values the editor wrote to one parameter's control port, in order.
        std::vector<float> valuesWrittenFor (const char* id)
        {
            std::vector<float> values;
            for (const auto& message : written)
                if (message.port == portOf (id) && message.protocol == 0 && message.bytes.size() == sizeof (float))
                    values.push_back (*reinterpret_cast<const float*> (message.bytes.data()));
            return values;
        }

        std::vector<std::vector<uint8_t>> midiWritten()
        {
            std::vector<std::vector<uint8_t>> messages;
            for (const auto& message : written)
                if (message.port == inPort && message.atom()->type == urids.map (LV2_MIDI__MidiEvent))
                    messages.emplace_back (message.bytes.begin() + sizeof (LV2_Atom), message.bytes.end());
            return messages;
        }
    };
}

TEST_F (Lv2EditorFixture, OpensInTheHostsWindowAndAsksThePluginForItsVoice)
{
    ASSERT_NE (widget, nullptr);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_NE (XQueryTree (screen->display, (Window) (uintptr_t) widget, &root, &parent, &children, &count), 0);
    if (children != nullptr)
        XFree (children);
    EXPECT_EQ (parent, hostWindow);
    XWindowAttributes attributes {};
    XGetWindowAttributes (screen->display, (Window) (uintptr_t) widget, &attributes);
    EXPECT_EQ (attributes.width, 750);
    EXPECT_EQ (attributes.height, 500);

    ASSERT_EQ (written.size(), 1u) << "nothing but the question for the voice";
    const auto& first = written.front();
    EXPECT_EQ (first.port, inPort);
    EXPECT_EQ (first.protocol, urids.map (LV2_ATOM__eventTransfer));
    ASSERT_EQ (first.atom()->type, urids.map (LV2_ATOM__Object));
    EXPECT_EQ (reinterpret_cast<const LV2_Atom_Object*> (first.atom())->body.otype, urids.map (LV2_PATCH__Get));
}

// The plug-in cannot write its own ports: a MIDI controller's move it reports
// is written by the editor, inside the host's touch, so the host keeps it and
// records it as the player's; a move it cannot use is not written.
TEST_F (Lv2EditorFixture, AControllersMoveIsWrittenToItsPortInsideTouchAndTurnsTheKnob)
{
    tellValue ("filterCutoff", 0.2f);
    written.clear();
    touches.clear();
    const auto before = pixels (cutoffKnob);
    const auto port = portOf ("filterCutoff");

    tellControllerMove ((int) ParameterIndex::filterCutoff, 0.9f);
    const auto cutoffs = valuesWrittenFor ("filterCutoff");
    ASSERT_EQ (cutoffs.size(), 1u);
    EXPECT_NEAR (cutoffs[0], 0.9f, 1e-6f);
    EXPECT_EQ (touches, (std::vector<Touch> { { port, true, 0 }, { port, false, 1 } }));
    EXPECT_NE (pixels (cutoffKnob), before) << "the knob shows the controller's value";

    written.clear();
    tellControllerMove ((int) parameterSpecs.size(), 0.5f);
    tellControllerMove (-1, 0.5f);
    EXPECT_TRUE (written.empty()) << "no such parameter";
}

// The host's touch on a port is grabbed and let go in turn: a double-click
// (two presses, then the move to the default), and a controller's move the
// plug-in reports while the player holds the knob, which adds no touch of its
// own to the player's: the host keeps the port grabbed until the knob is let go.
TEST_F (Lv2EditorFixture, TouchIsGrabbedAndLetGoInTurnWhateverMovesTheHeldKnob)
{
    const auto port = portOf ("filterCutoff");
    const auto centre = [] (int x, int y) { return juce::StringArray { "mousemove", juce::String (x), juce::String (y) }; };
    const auto grabbedThenLetGo = [&] (size_t gestures)
    {
        std::vector<Touch> inTurn;
        for (size_t i = 0; i < gestures; ++i)
            inTurn.insert (inTurn.end(), { { port, true, 0 }, { port, false, 0 } });
        return inTurn;
    };

    tellValue ("filterCutoff", 0.3f);
    written.clear();
    touches.clear();
    xdotool (centre (cutoffKnobCentre.x, cutoffKnobCentre.y));
    xdotool ({ "click", "--repeat", "2", "--delay", "60", "1" });
    EXPECT_EQ (touches, grabbedThenLetGo (3)) << "two presses and the double-click's move";
    ASSERT_FALSE (valuesWrittenFor ("filterCutoff").empty());
    EXPECT_NEAR (valuesWrittenFor ("filterCutoff").back(), 0.8f, 1e-6f) << "back to the default";

    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 100);   // the next press is no third click
    touches.clear();
    pressAt (cutoffKnobCentre);
    dragTo (cutoffKnobCentre.translated (0, -20));
    tellControllerMove ((int) ParameterIndex::filterCutoff, 0.2f);
    dragTo (cutoffKnobCentre.translated (0, -40));
    EXPECT_EQ (touches, (std::vector<Touch> { { port, true, 0 } })) << "held all along";
    letGo();
    EXPECT_EQ (touches, grabbedThenLetGo (1));
}

// A learn armed from a knob's menu waits only while the editor is there to
// show it: the editor tells the plug-in every second that it still waits,
// and calls the learn off as it closes. One that armed nothing says nothing.
TEST_F (Lv2EditorFixture, ALearnArmedFromTheMenuIsKeptUpWhileOpenAndCalledOffOnClosing)
{
    close();
    EXPECT_TRUE (objectsWritten (pluginUri ("CancelLearning")).empty()) << "no learn was armed";
    open (1.0f);

    written.clear();
    xdotool ({ "mousemove", juce::String (cutoffKnobCentre.x), juce::String (cutoffKnobCentre.y), "click", "3" });
    xdotool ({ "key", "Down", "Return" });
    const auto cutoff = (int) ParameterIndex::filterCutoff;
    ASSERT_EQ (objectsWritten (pluginUri ("LearnController"), "controllerParameter"), std::vector<int> { cutoff });

    for (int i = 0; i < 35; ++i)
        settle();   // some three and a half seconds of the host's idle calls
    const auto kept = objectsWritten (pluginUri ("KeepLearning"), "controllerParameter");
    EXPECT_GE (kept.size(), 2u);
    EXPECT_TRUE (std::all_of (kept.begin(), kept.end(), [&] (int parameter) { return parameter == cutoff; }));
    EXPECT_TRUE (objectsWritten (pluginUri ("CancelLearning")).empty()) << "not while the editor is open";

    close();
    EXPECT_EQ (objectsWritten (pluginUri ("CancelLearning")).size(), 1u);
}

// The values the host reports for the ports turn the knobs, the voice lights
// the lamp, and nothing the host said is written back to it.
TEST_F (Lv2EditorFixture, ShowsTheValuesTheHostReports)
{
    written.clear();
    tellValue ("filterCutoff", 0.0f);
    const auto closed = pixels (cutoffKnob);
    tellValue ("filterCutoff", 1.0f);
    const auto open = pixels (cutoffKnob);
    ASSERT_FALSE (closed.empty());
    EXPECT_NE (closed, open) << "the cutoff knob turns";
    tellValue ("filterCutoff", 0.0f);
    EXPECT_EQ (pixels (cutoffKnob), closed) << "and back";

    tellVoice (-1, false);
    const auto dark = pixels (signalLamp);
    tellVoice (60, true);
    const auto lit = pixels (signalLamp);
    EXPECT_NE (dark, lit) << "the lamp lights while the voice sounds";

    EXPECT_TRUE (written.empty()) << "what the host said went back to it";
    EXPECT_TRUE (touches.empty());
}

// A drag writes the port, inside the host's touch, so the host records it as
// automation; what the host echoes or plays back meanwhile never fights it.
TEST_F (Lv2EditorFixture, AKnobDragWritesItsPortInsideTouchAndIgnoresEchoes)
{
    tellValue ("filterCutoff", 0.5f);
    written.clear();
    const auto port = portOf ("filterCutoff");

    pressAt (cutoffKnobCentre);
    dragTo (cutoffKnobCentre.translated (0, -30));
    const auto held = pixels (cutoffKnob);
    tellValue ("filterCutoff", 0.0f);
    EXPECT_EQ (pixels (cutoffKnob), held) << "a value reported during the drag does not move the knob";
    dragTo (cutoffKnobCentre.translated (0, -60));
    letGo();

    const auto cutoffs = valuesWrittenFor ("filterCutoff");
    ASSERT_GE (cutoffs.size(), 2u) << "a knob drag writes the new values";
    EXPECT_TRUE (std::is_sorted (cutoffs.begin(), cutoffs.end())) << "dragged up, it only opens: the echo of 0 went unheard";
    EXPECT_NEAR (cutoffs.back(), 0.5f + 60.0f / 250.0f, 0.02f);

    ASSERT_EQ (touches, (std::vector<Touch> { { port, true, 0 }, { port, false, 0 } }));
    EXPECT_EQ (touches.front().writesBefore, 0u) << "touched before the first write";
    EXPECT_EQ (touches.back().writesBefore, written.size()) << "let go after the last";

    const auto dragged = pixels (cutoffKnob);
    tellValue ("filterCutoff", 0.0f);
    EXPECT_NE (pixels (cutoffKnob), dragged) << "once let go, the knob shows the host's value again";
}

TEST_F (Lv2EditorFixture, KeysPadsAndTheSliderReachThePlugin)
{
    written.clear();
    clickAt (middleCKey);
    const auto notes = midiWritten();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0], (std::vector<uint8_t> { 0x90, 60, 102 }));
    EXPECT_TRUE ((notes[1][0] & 0xf0) == 0x80 || notes[1][2] == 0) << "and let go";
    EXPECT_EQ (notes[1][1], 60);

    clickAt (firstPad);
    EXPECT_EQ (objectsWritten (pluginUri ("PadHit"), "padNumber"), std::vector<int> { 0 });

    clickAt (releaseSliderHandle);
    EXPECT_FALSE (objectsWritten (pluginUri ("Crackle")).empty()) << "touching the release slider crackles";
    const auto release = portOf ("release");
    ASSERT_GE (touches.size(), 2u);
    EXPECT_EQ (touches.front(), (Touch { release, true, 0 })) << "touching the slider is a gesture on its port";
    EXPECT_EQ (touches.back(), (Touch { release, false, 0 }));
}

// At the host's scale factor 2, or asked by the host for twice the size, the
// editor is twice the size and draws the pictures made at twice the size,
// not the panel's enlarged.
TEST_F (Lv2EditorFixture, DrawsTheDoublePicturesAtTwiceTheSize)
{
    const auto panelPicture = sourcePicture ("background.png"), doublePicture = sourcePicture ("background_2x.png");
    ASSERT_TRUE (panelPicture.isValid() && doublePicture.isValid());
    EXPECT_LE (largestDifference (capture (bareBackground), panelPicture.getClippedImage (bareBackground)), 2) << "at scale 1";

    struct Way { const char* name; std::function<void (Lv2EditorFixture&)> doubleTheSize; };
    const Way ways[] {
        { "the host's scale factor 2", [] (Lv2EditorFixture& f) { f.open (2.0f); } },
        { "the host asking for 1500 x 1000", [] (Lv2EditorFixture& f) {
              f.open (1.0f);
              const auto* resize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
              ASSERT_NE (resize, nullptr);
              EXPECT_EQ (resize->ui_resize (f.editor, 1500, 1000), 0);
              f.settle();
          } },
    };
    const auto doubled = bareBackground * 2;
    for (const auto& way : ways)
    {
        way.doubleTheSize (*this);
        XWindowAttributes attributes {};
        XGetWindowAttributes (screen->display, (Window) (uintptr_t) widget, &attributes);
        EXPECT_EQ (attributes.width, 1500) << way.name;
        EXPECT_EQ (attributes.height, 1000) << way.name;

        const auto atTwo = capture (doubled);
        EXPECT_LE (largestDifference (atTwo, doublePicture.getClippedImage (doubled)), 2) << way.name;
        EXPECT_GT (largestDifference (atTwo, panelPicture.rescaled (1500, 1000).getClippedImage (doubled)), 16)
            << way.name << ": not the panel picture enlarged";
    }
}

// The player's zoom, chosen with the keys over the editor: the window, its
// size hints and the host's window follow, the same place on the picture
// reaches the same control, the host's scale factor multiplies the zoom, and
// the choice is what the next editor opens at.
TEST_F (Lv2EditorFixture, ZoomsWithCtrlPlusAndTheHostsScaleMultipliesIt)
{
    const juce::Point<int> bareSpot = bareBackground.getCentre();
    clickAt (bareSpot);
    sizesAsked.clear();
    xdotool ({ "key", "ctrl+plus" });

    const juce::Rectangle<int> atZoom125 { 938, 625 };
    EXPECT_EQ (editorWindowSize(), atZoom125);
    EXPECT_EQ (sizeHinted(), atZoom125);
    ASSERT_FALSE (sizesAsked.empty()) << "the host's ui:resize is told";
    EXPECT_EQ (sizesAsked.back(), atZoom125);
    EXPECT_EQ (storedEditorZoom(), "125");

    tellValue ("filterCutoff", 0.5f);
    written.clear();
    const auto knobAt = (cutoffKnobCentre.toFloat() * 1.25f).roundToInt();
    pressAt (knobAt);
    dragTo (knobAt.translated (0, -40));
    letGo();
    const auto cutoffs = valuesWrittenFor ("filterCutoff");
    ASSERT_FALSE (cutoffs.empty()) << "the cutoff knob lies where the picture shows it";
    EXPECT_GT (cutoffs.back(), 0.55f);

    open (2.0f);
    EXPECT_EQ (editorWindowSize(), juce::Rectangle<int> (1875, 1250)) << "125 % at the host's scale 2";
    clickAt ((bareSpot.toFloat() * 2.5f).roundToInt());
    xdotool ({ "key", "ctrl+0" });
    EXPECT_EQ (editorWindowSize(), juce::Rectangle<int> (1500, 1000)) << "100 % at the host's scale 2";
    EXPECT_EQ (storedEditorZoom(), "100");
}

// The glide row's lever and knob write their ports under a real pointer, and
// so do the settings the "SET" button opens, which Escape closes again.
TEST_F (Lv2EditorFixture, TheGlideRowAndTheSettingsWriteTheirPorts)
{
    const auto centreOf = [] (size_t parameter)
    {
        const auto& area = parameterSpecs[parameter].control.area;
        return juce::Point<int> (area.x + area.width / 2, area.y + area.height / 2);
    };
    const juce::Point<int> settingsButton { 645, 204 };
    written.clear();

    clickAt (centreOf (ParameterIndex::glide));
    EXPECT_EQ (valuesWrittenFor (ParameterIDs::glide), std::vector<float> { 1.0f });

    pressAt (centreOf (ParameterIndex::glideTime));
    dragTo (centreOf (ParameterIndex::glideTime).translated (0, -50));
    letGo();
    const auto times = valuesWrittenFor (ParameterIDs::glideTime);
    ASSERT_FALSE (times.empty()) << "a drag on the glide time knob wrote nothing";
    EXPECT_NEAR (times.back(), parameterSpecs[ParameterIndex::glideTime].defaultValue + 50.0f / 250.0f, 0.02f);

    clickAt (settingsButton);
    clickAt (centreOf (ParameterIndex::mpe));
    EXPECT_EQ (valuesWrittenFor (ParameterIDs::mpe), std::vector<float> { 1.0f }) << "SET opened the settings, and MPE's tick box wrote its port";

    xdotool ({ "key", "Escape" });
    clickAt (centreOf (ParameterIndex::mpe));
    EXPECT_EQ (valuesWrittenFor (ParameterIDs::mpe).size(), 1u) << "once Escape closed the settings, their place took no click";
}
