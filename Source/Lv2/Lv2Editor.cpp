// The LV2 editor: the instrument's own editor in the host's window. The
// plug-in binary has no GUI, so the editor runs on a processor of its own
// that mirrors the plug-in's: every knob move goes to the plug-in as a
// patch:Set, every value the plug-in reports comes back into the mirror, and
// keys, pads and the release slider's crackle travel as events on the
// plug-in's "in" port. It works in any host that runs LV2 UIs, in-process or
// not, because nothing but the host's ports connects the two.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2Protocol.h"

#include "Processor/PluginProcessor.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    using namespace Lv2Protocol;

    // JUCE runs, with its message loop driven by the host's idle calls, from
    // before the window's first part is made until after its last is gone.
    struct JuceForAnEditor
    {
        juce::ScopedJuceInitialiser_GUI juceRunning;
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> eventLoop;
    };

    class Lv2EditorWindow : private JuceForAnEditor,
                            private juce::Component,
                            private juce::AudioProcessorParameter::Listener
    {
    public:
        Lv2EditorWindow (LV2UI_Write_Function writeFunction, LV2UI_Controller host, LV2UI_Widget parent,
                         LV2_URID_Map& map, const LV2UI_Resize* resize)
            : write (writeFunction), controller (host), urids (map), hostResize (resize)
        {
            lv2_atom_forge_init (&forge, &map);

            for (auto* parameter : processor.getParameters())
                parameter->addListener (this);

            editor.reset (processor.createEditorIfNeeded());
            setSize (editor->getWidth(), editor->getHeight());
            addAndMakeVisible (*editor);
            setOpaque (true);
            addToDesktop (0, parent);
            setVisible (true);
            if (hostResize != nullptr && hostResize->ui_resize != nullptr)
                hostResize->ui_resize (hostResize->handle, getWidth(), getHeight());

            askForEverything();
        }

        ~Lv2EditorWindow() override
        {
            for (auto* parameter : processor.getParameters())
                parameter->removeListener (this);
            editor = nullptr;
        }

        LV2UI_Widget widget() { return (LV2UI_Widget) getWindowHandle(); }

        void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            if (port != eventsOut || format != urids.atomEventTransfer || size < sizeof (LV2_Atom))
                return;
            const auto* atom = static_cast<const LV2_Atom*> (buffer);
            if (sizeof (LV2_Atom) + atom->size > size)
                return;

            if (const auto* set = objectOfType (atom, urids.patchSet, urids))
                showParameter (set);
            else if (const auto* voice = objectOfType (atom, urids.voice, urids))
                showVoice (voice);
        }

        // The host's idle call: the editor's own events, then what the
        // keyboard, the pads and the release slider did since the last one.
        void idle()
        {
            eventLoop->processPendingEvents();
            sendKeyboardEvents();
            sendCrackle();
        }

    private:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        void parameterValueChanged (int index, float normalisedValue) override
        {
            if (showingPluginValue || ! juce::isPositiveAndBelow (index, (int) parameterSpecs.size()))
                return;
            const auto* parameter = processor.getParameters()[index];
            const auto plain = dynamic_cast<const juce::RangedAudioParameter&> (*parameter).convertFrom0to1 (normalisedValue);
            sendPatchSet (urids.parameters[(size_t) index], plain);
        }

        void parameterGestureChanged (int, bool) override {}

        void showParameter (const LV2_Atom_Object* set)
        {
            const auto change = parameterSetBy (set, urids);
            if (! change)
                return;
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) change->index]);
            const juce::ScopedValueSetter<bool> fromPlugin (showingPluginValue, true);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (change->value));
        }

        void showVoice (const LV2_Atom_Object* voice)
        {
            const auto note = numberAt (voice, urids.voiceNote, urids);
            const auto active = numberAt (voice, urids.voiceActive, urids);
            if (note && active && std::isfinite (*note))
                processor.engine.showVoice ((int) std::clamp (*note, -1.0, 127.0), *active != 0.0);
        }

        void sendKeyboardEvents()
        {
            processor.engine.takePostedEvents ([this] (const EditorEventQueue::Event& event)
            {
                if (event.isSampleTrigger())
                    sendObject (urids.padHit, urids.padSlot, [&] { return lv2_atom_forge_int (&forge, event.slot); });
                else
                    sendMidi (event.bytes.data(), event.numBytes);
            });
        }

        void sendCrackle()
        {
            const auto level = processor.engine.crackleLevel.exchange (0.0f, std::memory_order_relaxed);
            if (level > 0.0f)
                sendObject (urids.crackle, urids.crackleLevel, [&] { return lv2_atom_forge_float (&forge, level); });
        }

        void askForEverything()
        {
            startMessage();
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, urids.patchGet);
            lv2_atom_forge_pop (&forge, &frame);
            sendMessage();
        }

        void sendPatchSet (LV2_URID property, float value)
        {
            startMessage();
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, urids.patchSet);
            lv2_atom_forge_key (&forge, urids.patchProperty);
            lv2_atom_forge_urid (&forge, property);
            lv2_atom_forge_key (&forge, urids.patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &frame);
            sendMessage();
        }

        template <typename WriteValue>
        void sendObject (LV2_URID type, LV2_URID key, WriteValue&& writeValue)
        {
            startMessage();
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, type);
            lv2_atom_forge_key (&forge, key);
            writeValue();
            lv2_atom_forge_pop (&forge, &frame);
            sendMessage();
        }

        void sendMidi (const uint8_t* bytes, uint32_t numBytes)
        {
            startMessage();
            lv2_atom_forge_atom (&forge, numBytes, urids.midiEvent);
            lv2_atom_forge_write (&forge, bytes, numBytes);
            sendMessage();
        }

        void startMessage() { lv2_atom_forge_set_buffer (&forge, message.data(), message.size()); }

        void sendMessage()
        {
            const auto* atom = reinterpret_cast<const LV2_Atom*> (message.data());
            write (controller, eventsIn, (uint32_t) lv2_atom_total_size (atom), urids.atomEventTransfer, atom);
        }

        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        Urids urids;
        const LV2UI_Resize* hostResize;
        LV2_Atom_Forge forge {};
        alignas (8) std::array<uint8_t, 128> message {};

        GrittleAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool showingPluginValue = false;
    };

    Lv2EditorWindow* window (LV2UI_Handle handle) { return static_cast<Lv2EditorWindow*> (handle); }

    const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle ui) { window (ui)->idle(); return 0; } };

    const LV2UI_Descriptor descriptor {
        nullptr,   // set when the descriptor is first asked for: the URI is built at run time
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (featureData (features, LV2_URID__map)));
            auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
            const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
            if (map == nullptr || parent == nullptr || write == nullptr)
                return nullptr;

            auto* created = new Lv2EditorWindow (write, controller, parent, *map, resize);
            *widget = created->widget();
            return created;
        },
        [] (LV2UI_Handle ui) { delete window (ui); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            window (ui)->portEvent (port, size, format, buffer);
        },
        [] (const char* uri) -> const void*
        {
            return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        }
    };
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const auto uri = uriOf ("UI");
    static const LV2UI_Descriptor withUri = [] { auto d = descriptor; d.URI = uri.c_str(); return d; }();
    return index == 0 ? &withUri : nullptr;
}
