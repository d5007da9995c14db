// The LV2 editor as a host shows it: inside a window of the host's on a
// display (Xvfb), driven by the host's idle calls, and reaching the plug-in
// only through what it writes to the plug-in's ports and what the host
// hands it from them.

#include "HostTestSupport.h"
#include "Lv2Urids.h"

#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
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

#include <X11/Xutil.h>

#include <dlfcn.h>

using namespace HostTest;

namespace
{
    constexpr uint32_t inPort = 2, outPort = 3;
    const juce::Rectangle<int> cutoffKnob { 381, 128, 35, 35 }, signalLamp { 630, 85, 30, 30 };
    const juce::Point<int> cutoffKnobCentre { 398, 145 }, middleCKey { 420, 340 }, firstPad { 131, 240 },
        releaseSliderHandle { 580, 204 };

    juce::String pluginUri (const char* name) { return juce::String (CRUMBOTRON_LV2_URI) + ":" + name; }

    // What the editor wrote to the plug-in's "in" port, one atom per write.
    struct Written
    {
        uint32_t port, protocol;
        std::vector<uint8_t> bytes;

        const LV2_Atom* atom() const { return reinterpret_cast<const LV2_Atom*> (bytes.data()); }
    };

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
            hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 750, 500, 0, 0, 0);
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
        LV2UI_Handle editor = nullptr;
        LV2UI_Widget widget = nullptr;
        const LV2UI_Idle_Interface* idleInterface = nullptr;

        static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            const auto* bytes = static_cast<const uint8_t*> (buffer);
            static_cast<Lv2EditorFixture*> (controller)->written.push_back ({ port, protocol, { bytes, bytes + size } });
        }

        void SetUp() override
        {
            ASSERT_NE (screen->display, nullptr) << screen->failure;
            ASSERT_NE (descriptor, nullptr) << "no lv2ui_descriptor in " << CRUMBOTRON_LV2_EDITOR << ": " << dlerror();

            const LV2_Feature map { LV2_URID__map, &urids.mapFeature }, parent { LV2_UI__parent, (void*) hostWindow },
                idle { LV2_UI__idleInterface, nullptr };
            const LV2_Feature* features[] = { &map, &parent, &idle, nullptr };
            editor = descriptor->instantiate (descriptor, CRUMBOTRON_LV2_URI, "", write, this, &widget, features);
            ASSERT_NE (editor, nullptr);
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            ASSERT_NE (idleInterface, nullptr);
            settle();
        }

        void TearDown() override
        {
            if (editor != nullptr)
                descriptor->cleanup (editor);
            settle();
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

        // What the host hands the editor from the plug-in's "out" port.
        void tell (const std::function<void (LV2_Atom_Forge&)>& forgeObject)
        {
            std::array<uint8_t, 256> buffer {};
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, buffer.data(), buffer.size());
            forgeObject (forge);
            const auto* atom = reinterpret_cast<const LV2_Atom*> (buffer.data());
            descriptor->port_event (editor, outPort, (uint32_t) lv2_atom_total_size (atom), urids.map (LV2_ATOM__eventTransfer), atom);
            settle();
        }

        void tellValue (const char* id, float value)
        {
            tell ([&] (LV2_Atom_Forge& forge) {
                LV2_Atom_Forge_Frame frame;
                lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids.map (pluginUri (id).toRawUTF8()));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &frame);
            });
        }

        void tellVoice (int note, bool active)
        {
            tell ([&] (LV2_Atom_Forge& forge) {
                LV2_Atom_Forge_Frame frame;
                lv2_atom_forge_object (&forge, &frame, 0, urids.map (pluginUri ("Voice").toRawUTF8()));
                lv2_atom_forge_key (&forge, urids.map (pluginUri ("voiceNote").toRawUTF8()));
                lv2_atom_forge_int (&forge, note);
                lv2_atom_forge_key (&forge, urids.map (pluginUri ("voiceActive").toRawUTF8()));
                lv2_atom_forge_bool (&forge, active);
                lv2_atom_forge_pop (&forge, &frame);
            });
        }

        std::vector<uint8_t> pixels (juce::Rectangle<int> area)
        {
            XImage* image = XGetImage (screen->display, hostWindow, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                       (unsigned) area.getHeight(), AllPlanes, ZPixmap);
            std::vector<uint8_t> copy;
            if (image != nullptr)
            {
                copy.assign (image->data, image->data + image->bytes_per_line * image->height);
                XDestroyImage (image);
            }
            return copy;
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

        // The objects of one type the editor wrote, each as its key's number, in order.
        std::vector<float> numbersWritten (const juce::String& type, const juce::String& key)
        {
            std::vector<float> numbers;
            for (const auto& message : written)
            {
                const auto* atom = message.atom();
                if (message.port != inPort || atom->type != urids.map (LV2_ATOM__Object))
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
                if (object->body.otype != urids.map (type.toRawUTF8()))
                    continue;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, urids.map (key.toRawUTF8()), &value, 0);
                if (value != nullptr && value->type == urids.map (LV2_ATOM__Float))
                    numbers.push_back (reinterpret_cast<const LV2_Atom_Float*> (value)->body);
                else if (value != nullptr && value->type == urids.map (LV2_ATOM__Int))
                    numbers.push_back ((float) reinterpret_cast<const LV2_Atom_Int*> (value)->body);
            }
            return numbers;
        }

        // The value of each patch:Set the editor wrote for one parameter.
        std::vector<float> valuesWrittenFor (const char* id)
        {
            std::vector<float> values;
            for (const auto& message : written)
            {
                const auto* atom = message.atom();
                if (message.port != inPort || atom->type != urids.map (LV2_ATOM__Object)
                    || reinterpret_cast<const LV2_Atom_Object*> (atom)->body.otype != urids.map (LV2_PATCH__Set))
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (reinterpret_cast<const LV2_Atom_Object*> (atom), urids.map (LV2_PATCH__property), &property,
                                     urids.map (LV2_PATCH__value), &value, 0);
                if (property != nullptr && value != nullptr
                    && reinterpret_cast<const LV2_Atom_URID*> (property)->body == urids.map (pluginUri (id).toRawUTF8()))
                    values.push_back (reinterpret_cast<const LV2_Atom_Float*> (value)->body);
            }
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

TEST_F (Lv2EditorFixture, OpensInTheHostsWindowAndAsksThePluginForEverything)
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

    ASSERT_FALSE (written.empty());
    const auto& first = written.front();
    EXPECT_EQ (first.port, inPort);
    EXPECT_EQ (first.protocol, urids.map (LV2_ATOM__eventTransfer));
    ASSERT_EQ (first.atom()->type, urids.map (LV2_ATOM__Object));
    EXPECT_EQ (reinterpret_cast<const LV2_Atom_Object*> (first.atom())->body.otype, urids.map (LV2_PATCH__Get));
}

// Values the plug-in reports turn the knobs, the voice lights the lamp, and
// nothing the plug-in said is sent back to it.
TEST_F (Lv2EditorFixture, ShowsWhatThePluginReports)
{
    written.clear();
    tellValue ("filterCutoff", 0.0f);
    const auto closed = pixels (cutoffKnob);
    tellValue ("filterCutoff", 1.0f);
    const auto open = pixels (cutoffKnob);
    ASSERT_FALSE (closed.empty());
    EXPECT_NE (closed, open) << "the cutoff knob turns";

    tellVoice (-1, false);
    const auto dark = pixels (signalLamp);
    tellVoice (60, true);
    const auto lit = pixels (signalLamp);
    EXPECT_NE (dark, lit) << "the lamp lights while the voice sounds";

    EXPECT_TRUE (written.empty()) << "what the plug-in said went back to it";
}

TEST_F (Lv2EditorFixture, KnobsKeysPadsAndTheSliderReachThePlugin)
{
    tellValue ("filterCutoff", 0.5f);
    written.clear();

    xdotool ({ "mousemove", juce::String (cutoffKnobCentre.x), juce::String (cutoffKnobCentre.y), "mousedown", "1" });
    xdotool ({ "mousemove", juce::String (cutoffKnobCentre.x), juce::String (cutoffKnobCentre.y - 60) });
    xdotool ({ "mouseup", "1" });
    const auto cutoffs = valuesWrittenFor ("filterCutoff");
    ASSERT_FALSE (cutoffs.empty()) << "a knob drag sends the new value";
    EXPECT_GT (cutoffs.back(), 0.5f) << "dragged up, it opens";

    clickAt (middleCKey);
    const auto notes = midiWritten();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].size(), 3u);
    EXPECT_EQ (notes[0][0] & 0xf0, 0x90);
    EXPECT_EQ (notes[0][1], 60);
    EXPECT_GT (notes[0][2], 0);
    EXPECT_TRUE ((notes[1][0] & 0xf0) == 0x80 || notes[1][2] == 0) << "and let go";
    EXPECT_EQ (notes[1][1], 60);

    clickAt (firstPad);
    EXPECT_EQ (numbersWritten (pluginUri ("PadHit"), pluginUri ("padSlot")), std::vector<float> { 0.0f });

    clickAt (releaseSliderHandle);
    const auto crackles = numbersWritten (pluginUri ("Crackle"), pluginUri ("crackleLevel"));
    ASSERT_FALSE (crackles.empty()) << "touching the release slider crackles";
    EXPECT_GT (crackles.front(), 0.0f);
}
