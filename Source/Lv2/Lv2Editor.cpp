// The LV2 editor: the instrument's panel in the host's window, over the
// plug-in's ports (PortInstrument). It holds no processor and no engine: it
// shows what the host reports and writes what the player moves, so it works
// in any host that runs LV2 UIs, in the host's process or out of it.

#include "Lv2Protocol.h"
#include "PortInstrument.h"

#include "Editor/EditorZoom.h"
#include "Editor/ZoomedPanel.h"
#include "HostWindows/HostDrivenMessages.h"
#include "HostWindows/JuceForAnEditor.h"
#include "HostWindows/OwnXErrorsIgnored.h"
#include "Presets/PresetManager.h"

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>

namespace
{
    using namespace Lv2Protocol;

    // The host's scale factor (ui:scaleFactor), when it gives one.
    float scaleFactorFrom (const LV2_Options_Option* options, LV2_URID_Map& map)
    {
        const auto key = map.map (map.handle, LV2_UI__scaleFactor);
        const auto floatType = map.map (map.handle, LV2_ATOM__Float);
        for (auto* option = options; option != nullptr && option->key != 0; ++option)
            if (option->key == key && option->type == floatType && option->size == sizeof (float) && option->value != nullptr)
                if (const auto scale = *static_cast<const float*> (option->value); std::isfinite (scale) && scale > 0.0f)
                    return scale;
        return 1.0f;
    }

    class Lv2EditorWindow : private JuceForAnEditor,
                            private juce::Component
    {
    public:
        Lv2EditorWindow (PortInstrument::Lv2Host host, LV2UI_Widget parent, const LV2UI_Resize* resize, float scale)
            : instrument (host), hostResize (resize)
        {
            addAndMakeVisible (zoomedPanel);
            setOpaque (true);
            zoomedPanel.onSizeChanged = [this] { followZoom(); };
            zoomedPanel.setHostScale (scale);
            followZoom();
            addToDesktop (0, parent);
            setVisible (true);
            instrument.askForVoice();
        }

        LV2UI_Widget widget() { return (LV2UI_Widget) getWindowHandle(); }

        void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            instrument.portEvent (port, size, format, buffer);
        }

        // The host's idle call: the panel's timers and repaints run here.
        void idle() { HostDrivenMessages::dispatchPending(); }

        // A host asking for another size gets the zoom step that fits it best.
        void resizeTo (int width, int height)
        {
            zoomedPanel.showZoom (EditorZoom::stepFitting (width, height, zoomedPanel.getHostScale()));
        }

    private:
        // The window takes the panel's size (JUCE sets the X window's size and
        // its size hints), and a host that can be asked is asked to follow.
        void followZoom()
        {
            setSize (zoomedPanel.getWidth(), zoomedPanel.getHeight());
            if (hostResize != nullptr && hostResize->ui_resize != nullptr)
                hostResize->ui_resize (hostResize->handle, getWidth(), getHeight());
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        PortInstrument instrument;
        const LV2UI_Resize* hostResize;
        PresetManager presets;
        ZoomedPanel zoomedPanel { instrument, &presets };
    };

    Lv2EditorWindow* window (LV2UI_Handle handle) { return static_cast<Lv2EditorWindow*> (handle); }

    // Every call of the host's that has JUCE touch the display keeps X
    // errors about the editor's windows from ending the host.
    const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle ui)
    {
        const OwnXErrorsIgnored ignored;
        window (ui)->idle();
        return 0;
    } };

    const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
    {
        const OwnXErrorsIgnored ignored;
        window (ui)->resizeTo (width, height);
        return 0;
    } };

    const LV2UI_Descriptor descriptor {
        nullptr,   // set when the descriptor is first asked for: the URI is built at run time
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (featureData (features, LV2_URID__map)));
            auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
            const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
            const auto* touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
            const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
            if (map == nullptr || parent == nullptr || write == nullptr)
                return nullptr;

            const OwnXErrorsIgnored ignored;
            auto* created = new Lv2EditorWindow ({ write, controller, touch, *map }, parent, resize, scaleFactorFrom (options, *map));
            *widget = created->widget();
            return created;
        },
        // A host may have destroyed its window, and the editor's with it, already.
        [] (LV2UI_Handle ui)
        {
            const OwnXErrorsIgnored ignored;
            delete window (ui);
        },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            window (ui)->portEvent (port, size, format, buffer);
        },
        [] (const char* uri) -> const void*
        {
            if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
                return &idleInterface;
            if (std::strcmp (uri, LV2_UI__resize) == 0)
                return &resizeInterface;
            return nullptr;
        }
    };
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const auto uri = uriOf ("UI");
    static const LV2UI_Descriptor withUri = [] { auto d = descriptor; d.URI = uri.c_str(); return d; }();
    return index == 0 ? &withUri : nullptr;
}
